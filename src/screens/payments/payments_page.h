#pragma once

#include "screens/page.h"
#include "database/payment_history.h"
#include "screens/payments/payment_history_table.h"
#include "database/settings.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace ui {

class CodeCombo;
class DateEntry;
class Dialogs;
struct PageContext;

// The page's palette, shared with the payment calendar and the bulk-entry window.
struct PaymentColors {
    QColor background{"#f1f5f9"};
    QColor card{"#ffffff"};
    QColor border{"#e2e8f0"};
    QColor title{"#0f172a"};
    QColor text{"#334155"};
    QColor muted{"#64748b"};
    QColor blue{"#2563eb"};
    QColor blue_dark{"#1d4ed8"};
    QColor green{"#059669"};
    QColor green_dark{"#047857"};
    QColor red{"#dc2626"};
    QColor red_dark{"#b91c1c"};
    QColor teal{"#0d9488"};
    QColor teal_dark{"#0f766e"};
};

// Greek month abbreviations, January first (shown through the translation).
extern const QStringList GREEK_MONTHS_SHORT;

// The six payment method codes in the order every method drop-down offers them.
extern const QStringList PAYMENT_METHODS;

// Lets pending layout finish, then sizes `window` to width x height and centres it on its
// screen (never past the top-left corner).
void center_window(QWidget* window, int width, int height);


// The payments page. The payment calendar and the bulk-entry window work with it through
// the public part below.
class PaymentsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit PaymentsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;
    void leave_page() override;

    // Fills the form's contract drop-down and both contract maps from the database. False
    // when another program holds the database locked (already said in one error box): the
    // opening page then reads nothing more.
    bool load_contracts();
    // Reads the whole history again and shows it through the current search, with the
    // three summary figures made from the same read.
    void load_payments();

    void update_contract_info(bool update_amount);
    void handle_contract_change();
    void handle_payment_month_change();
    void save_payment();
    void load_selected_payment();
    void clear_form();
    void delete_payment();
    void open_selected_bank();
    void print_selected_receipt();

    // Called after a save or a delete made in the form has refreshed the history and the
    // summary (the payment calendar redraws its grid here).
    std::function<void()> payments_changed_by_form;
    // Called when another page takes this one's place: the calendar's month window and the
    // bulk window, which belong to the page, close.
    std::function<void()> page_left;

    // The header's bulk-entry button runs `handler`; while none is set the button is
    // disabled and does nothing. An empty handler disables it again.
    void set_open_bulk(std::function<void()> handler);

    // The empty container (with an empty vertical layout) where the payment calendar panel
    // goes, between the summary cards and the form.
    QWidget* calendar_slot() const { return m_calendar_slot; }

    // Contract label -> contract identifier, for every contract.
    const QHash<QString, qint64>& contract_ids() const { return m_contract_ids; }
    // Contract identifier -> contract label.
    const QMap<qint64, QString>& contract_choices_by_id() const { return m_contract_choices; }
    // Contract labels, highest identifier first (the order of the drop-down).
    const QStringList& contract_labels() const { return m_contract_labels; }
    // Method codes in drop-down order; their labels are core::tr_text(code).
    const QStringList& payment_methods() const { return PAYMENT_METHODS; }
    const PaymentColors& page_colors() const { return m_colors; }

    std::optional<qint64> selected_payment_id() const { return m_selected_payment_id; }
    // The chooser of the owner's account the payment was paid into (empty first).
    QComboBox* account_combo() const { return m_account; }
    PaymentHistoryModel* history_model() const { return m_model; }

private:
    // The count, the total and this month's total of the history read last.
    void show_summary();
    struct FormValues {
        qint64 contract_id = 0;
        QString payment_month;
        QString payment_date;
        double amount = 0.0;
        QString payment_method;
        QString reference_number;
        QString notes;
        std::optional<qint64> owner_account_id;
    };
    // Offers the accounts of the chosen contract's property owners, with `chosen` selected
    // when offered; with `keep_other` an account no longer among them is offered too, so
    // that editing a payment keeps the account it was recorded with.
    void load_accounts(std::optional<qint64> chosen, bool keep_other = true);
    // Shows the note under the method when the payment, as typed, is not recognised for tax.
    void update_tax_note();

    QWidget* build_header(QWidget* parent);
    QWidget* build_cards(QWidget* parent);
    QWidget* build_form_card(QWidget* parent);
    QWidget* build_table_card(QWidget* parent);
    QWidget* create_summary_card(const QString& title, QLabel** value, const QColor& accent);
    QLabel* create_form_label(const QString& text);
    // The form beside the history where the history then shows every figure, else the form
    // above the history, both as wide as the page.
    void arrange_body();

    std::optional<FormValues> validate_form();
    void set_edit_mode(bool editing);
    void apply_search();
    void fit_id_column();
    void warn(const QString& title, const QString& text, QWidget* focus = nullptr);
    void show_database_error(const QString& first_line, const QString& error);
    // Runs an event handler, showing any failure that escapes it in an error box.
    void guarded(const std::function<void()>& handler);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:

    Dialogs& m_dialogs;
    PaymentColors m_colors;

    QHash<QString, qint64> m_contract_ids;
    QMap<qint64, QString> m_contract_choices;
    QStringList m_contract_labels;
    QVector<core::BankLink> m_bank_links;
    // The database's message when it was found locked while the page was built; the first
    // load of the contracts reports it instead of waiting for the lock a second time.
    std::optional<QString> m_lock_at_opening;
    std::optional<qint64> m_selected_payment_id;
    std::function<void()> m_open_bulk;

    QPushButton* m_bulk_button = nullptr;
    QComboBox* m_bank_combo = nullptr;
    QLabel* m_count_value = nullptr;
    QLabel* m_total_value = nullptr;
    QLabel* m_month_value = nullptr;
    QWidget* m_calendar_slot = nullptr;
    QSplitter* m_splitter = nullptr;

    QLabel* m_form_title = nullptr;
    QScrollArea* m_form_scroll = nullptr;
    QComboBox* m_contract_combo = nullptr;
    QLabel* m_info = nullptr;
    QLineEdit* m_month = nullptr;
    DateEntry* m_date = nullptr;
    QLineEdit* m_amount = nullptr;
    CodeCombo* m_method = nullptr;
    QComboBox* m_account = nullptr;
    QLabel* m_tax_note = nullptr;
    QLineEdit* m_reference = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_receipt = nullptr;

    QLineEdit* m_search = nullptr;
    PaymentHistoryView* m_table = nullptr;
    PaymentHistoryModel* m_model = nullptr;
};

} // namespace ui
