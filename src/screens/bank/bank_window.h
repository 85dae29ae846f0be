#pragma once

#include "core/import/bank_matching.h"
#include "core/oversight/month_close.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ui {

class DateEntry;
class Dialogs;

// What the user decided for one line of the review.
struct LineChoice {
    enum class Action { Pending, Confirm, Ignore };
    Action action = Action::Pending;
    // The payments the line becomes: the proposal's, or those of the user's own choice.
    QVector<core::import::Allocation> allocations;
    bool chosen = false; // the user put it on a contract and month of their own
};

// The lines of a statement with their proposals and the user's decisions; program texts in the
// interface language, the bank's texts as they are.
class BankReviewModel : public QAbstractTableModel {
public:
    enum Column {
        Date,
        Amount,
        Payer,
        Description,
        Kind,
        Contract,
        Months,
        Reason,
        Decision,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;
    void set_review(std::shared_ptr<const core::import::BankStatement> statement,
                    std::shared_ptr<const core::import::StatementReview> review,
                    const QVector<LineChoice>* choices);
    void line_changed(int row);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const core::import::BankStatement> m_statement;
    std::shared_ptr<const core::import::StatementReview> m_review;
    const QVector<LineChoice>* m_choices = nullptr;
};

// The review of a bank statement: reads the file (a known layout, a remembered mapping, or a
// mapping the user sets), shows every credit with its proposal, colour and reason, lets the
// user confirm, choose another contract and month, or ignore each line, and writes the
// confirmed ones as payments in one transaction. Nothing is written before "Καταχώρηση".
class BankReviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit BankReviewWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    void choose_file();
    // Reads and proposes `path`; false (with the message shown) when it was not read.
    bool load_file(const QString& path);
    // Reads the file waiting for a mapping with `mapping`, remembering it for its headings.
    bool load_mapped(const core::import::ColumnMapping& mapping);

    // The selected line's decisions.
    void confirm_selected();
    void ignore_selected();
    // Puts the selected line on the chosen contract and month.
    void choose_for_selected();
    void confirm_all_exact();
    // Writes every confirmed line; returns the number of payments written.
    int record_confirmed();
    void open_month_close();

    const core::import::StatementReview* review() const { return m_review.get(); }
    const QVector<LineChoice>& choices() const { return m_choices; }
    QTableView* table() const { return m_table; }
    QComboBox* contract_combo() const { return m_contract; }
    QLineEdit* month_field() const { return m_month; }
    QLabel* summary() const { return m_summary; }

    // Asks the user for the columns of a file of no known layout; by default the mapping
    // window. Tests put their own answer here.
    std::function<std::optional<core::import::ColumnMapping>(const QStringList& headings)>
        ask_mapping;
    // Called after payments were written, so the page behind shows them.
    std::function<void()> payments_written;

    // Closing with confirmed lines not yet recorded asks first.
    void reject() override;

private:
    int confirmed_count() const;
    // The current line, or none with a warning.
    std::optional<int> selected_line();
    void show_review();
    void show_summary();
    QVector<core::import::Allocation> planned_except(int line) const;

    Dialogs& m_dialogs;
    QString m_path;
    // A file waiting for its column mapping, with its headings.
    QString m_pending_path;
    QStringList m_pending_headings;
    int m_pending_heading_row = 0;
    std::shared_ptr<const core::import::BankStatement> m_statement;
    std::shared_ptr<const core::import::StatementReview> m_review;
    QVector<LineChoice> m_choices;
    BankReviewModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_file_label = nullptr;
    QLabel* m_summary = nullptr;
    QComboBox* m_contract = nullptr;
    QLineEdit* m_month = nullptr;
    QPushButton* m_record = nullptr;
};

// The month's close: every contract running in a month with what is due, paid and remaining;
// the user ticks the rows to record and gives each its real date, and one method for all.
class MonthCloseWindow : public QDialog {
    Q_OBJECT
public:
    explicit MonthCloseWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    void load_month();
    // Records the ticked rows with what remains; returns the number written.
    int record_selected();

    QLineEdit* month_field() const { return m_month; }
    QTableView* table() const { return m_table; }
    DateEntry* date_field() const { return m_date; }
    QComboBox* method_combo() const { return m_method; }
    std::function<void()> payments_written;

private:
    class Model;
    Dialogs& m_dialogs;
    QDate m_shown_month;
    Model* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_month = nullptr;
    DateEntry* m_date = nullptr;
    QComboBox* m_method = nullptr;
    QLabel* m_totals = nullptr;
};

// Opens the review over `parent`, modal, deleting itself when closed.
BankReviewWindow* open_bank_review_window(Dialogs& dialogs, QWidget* parent,
                                          std::function<void()> payments_written = {});

} // namespace ui
