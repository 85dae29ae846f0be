#pragma once

#include "core/oversight/payment_calendar.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

class CodeCombo;
class Dialogs;

// One month square of the calendar: the month's abbreviation over its amount line.
class MonthCell : public QFrame {
    Q_OBJECT
public:
    MonthCell(int index, QWidget* parent = nullptr);

    void show_month(const QString& amount, const QColor& background, const QColor& text,
                    bool clickable);
    QColor background() const { return m_background; }
    QColor text_color() const { return m_text; }
    QString amount_text() const;
    QString month_label() const;
    bool clickable() const { return m_clickable; }

signals:
    void clicked(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_index;
    QLabel* m_month = nullptr;
    QLabel* m_amount = nullptr;
    QColor m_background;
    QColor m_text;
    bool m_clickable = false;
};

class PaymentCalendar;

// The payments of one month, with a delete button on each; not modal, kept above the main
// window.
class MonthDetailDialog : public QDialog {
    Q_OBJECT
public:
    MonthDetailDialog(PaymentCalendar* calendar, QWidget* parent, const QString& title,
                      double expected, const QVector<core::MonthPayment>& payments);
    QString summary_text() const;
    int row_count() const { return m_rows; }

private:
    QLabel* m_summary = nullptr;
    int m_rows = 0;
};

// The collapsible year calendar of the payments page: for one running contract the twelve
// months of a year coloured by how they stand, a click on a month recording its full payment
// or opening its payments.
class PaymentCalendar : public QFrame {
    Q_OBJECT
public:
    explicit PaymentCalendar(Dialogs& dialogs, QWidget* parent = nullptr);
    // Closes the month window, which lives over the main window.
    ~PaymentCalendar() override;

    // Called after this panel or its month window changed payments (the grid is already
    // redrawn); the page reloads its history and summary.
    std::function<void()> payments_changed;

    // Offers the running ones of `contracts` (in their order), none chosen.
    void set_contract_choices(const QVector<core::ContractChoice>& contracts);
    QStringList get_active_contract_choices() const { return m_active_labels; }
    std::optional<qint64> get_selected_contract_id() const;
    void select_contract(const QString& label);

    void refresh_grid();
    void change_year(int step);
    void on_cal_contract_change();
    void on_square_click(int index);
    void open_month_detail_dialog(int index, int year, qint64 contract_id,
                                  const QString& month_text);
    void delete_payment_row(qint64 payment_id);
    void toggle_calendar_panel();

    int selected_year() const { return m_year; }
    bool body_shown() const;
    MonthCell* cell(int index) const { return m_cells.value(index); }
    MonthDetailDialog* month_window() const { return m_month_window; }
    QComboBox* contract_combo() const { return m_contract; }
    CodeCombo* method_combo() const { return m_method; }

private:
    void build_header(QVBoxLayout* layout);
    void build_body(QVBoxLayout* layout);
    void show_error(const QString& text);
    // Shows every month as not computable and warns once per choice of the contract.
    void show_unreadable_date(const core::ContractDateError& error);

    Dialogs& m_dialogs;
    QHash<QString, qint64> m_contract_ids;
    QStringList m_active_labels;
    int m_year;
    QWidget* m_body = nullptr;
    QPushButton* m_toggle = nullptr;
    QComboBox* m_contract = nullptr;
    CodeCombo* m_method = nullptr;
    QLabel* m_year_label = nullptr;
    QVector<MonthCell*> m_cells;
    QPointer<MonthDetailDialog> m_month_window;
    // The chosen contract's unreadable date was already reported for this choice.
    bool m_date_warned = false;
};

// Warns that a contract's date cannot be read: names the contract by `label` and the stored
// text, and says to correct it on the contracts page. Shared by the calendar and bulk entry.
void warn_unreadable_contract_date(Dialogs& dialogs, QWidget* parent,
                                   const core::UnreadableContractDate& date, const QString& label);

class PaymentsPage;

// Builds the calendar into the page's calendar slot, offering the running ones of the page's
// contracts, and joins the two: a change made in the calendar, its month window or the bulk
// window reloads the page's history and summary; a change made in the form redraws the grid;
// the header's bulk button opens the bulk window with the page's contracts reloaded.
PaymentCalendar* attach_payment_calendar(PaymentsPage* page, Dialogs& dialogs);
// Offers the calendar of the page the page's contracts as they are now, none chosen, and
// redraws its grid; nothing when the page has no calendar.
void refresh_payment_calendar(PaymentsPage* page);

} // namespace ui
