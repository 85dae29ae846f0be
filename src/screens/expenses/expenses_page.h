#pragma once

#include "screens/page.h"
#include <QAbstractTableModel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVector>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class DateEntry;
class Dialogs;
struct PageContext;

// The expense categories in drop-down order, as Greek texts.
extern const QStringList CATEGORIES;

// The property number of a drop-down text: the digits right after the first "#".
std::optional<qint64> resolve_property_id(const QString& text);

// One listed expense.
struct ExpenseRow {
    qint64 id = 0;
    QString expense_date;
    QString property_label;
    QString category;
    double amount = 0.0;
    QString notes;
};

// Newest real date first, then the higher identifier; dates that do not read as
// "DD/MM/YYYY" come last, by identifier.
void sort_expenses(QVector<ExpenseRow>& rows);

// The registered expenses: date, property, category (in the current language), amount with
// the currency symbol, notes. Rows are striped, and the row under the pointer is lit.
class ExpensesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        DateColumn,
        PropertyColumn,
        CategoryColumn,
        AmountColumn,
        NotesColumn,
        ColumnCount
    };

    explicit ExpensesModel(QObject* parent = nullptr);

    void set_rows(QVector<ExpenseRow> rows, const QString& currency_symbol);
    const ExpenseRow& row_at(int row) const { return m_rows.at(row); }
    void set_hovered_row(int row);
    int hovered_row() const { return m_hovered; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVector<ExpenseRow> m_rows;
    QString m_symbol;
    int m_hovered = -1;
};

// The list's view: one row selected at a time, hover following the pointer.
class ExpensesView : public QTreeView {
    Q_OBJECT
public:
    explicit ExpensesView(ExpensesModel* model, QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ExpensesModel* m_model;
};

class ExpensesPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    ExpensesPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    void load_properties();
    void load_expenses();
    // Adds the expense in create mode; in edit mode overwrites the expense loaded into the
    // form, after the same checks.
    void save_expense();
    void delete_selected();
    // Back to create mode with an empty form.
    void clear_form();
    // Fills the form from the selected row and turns it to edit mode for that expense.
    void load_selected_expense();

    // The expense being edited, or none in create mode.
    std::optional<qint64> selected_expense_id() const { return m_selected_expense_id; }

    ExpensesModel* model() const { return m_model; }
    // Who bears the expense: no data for the property's shares, else the owner's id.
    QComboBox* owner_combo() const { return m_owner; }
    ExpensesView* table() const { return m_table; }
    QString currency_symbol() const { return m_symbol; }

private:
    void build();
    void warn(const QString& text, QWidget* focus);
    // The category drop-down: the categories, and `extra` (a stored value that is none of
    // them, shown as it reads in the current language) when not empty.
    void set_category_choices(const QString& extra = QString());
    void set_edit_mode(bool editing);
    // The owner chooser: "every owner by their shares" first, then the owners of the chosen
    // property, with `chosen` selected when offered; with `keep_other` an owner who holds no
    // share of it any more is offered too (an edit keeps who bears the expense).
    void load_owner_choices(std::optional<qint64> chosen, bool keep_other);

    Dialogs& m_dialogs;
    QString m_symbol;
    // Loaded property identifiers with their labels.
    QMap<qint64, QString> m_properties;
    std::optional<qint64> m_selected_expense_id;

    QComboBox* m_property = nullptr;
    QComboBox* m_owner = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_amount_label = nullptr;
    QLineEdit* m_amount = nullptr;
    DateEntry* m_date = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_form_title = nullptr;
    QPushButton* m_save = nullptr;
    ExpensesModel* m_model = nullptr;
    ExpensesView* m_table = nullptr;
};

} // namespace ui
