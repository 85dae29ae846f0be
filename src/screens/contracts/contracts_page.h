#pragma once

#include "screens/common/overview_widgets.h"
#include "screens/page.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace core {
class Connection;
}

namespace ui {

class CodeCombo;
class DataTable;
class DateEntry;
class Dialogs;

// The agreed monthly rent of one contract year.
struct RentPeriod {
    int number = 0;
    QString start_date; // "DD/MM/YYYY"
    QString end_date;   // "DD/MM/YYYY", inclusive
    double monthly_rent = 0.0;
};

// One document of the contract's file list.
struct ContractFileEntry {
    std::optional<qint64> id; // the `contract_files` row; none for a new file or the older one
    QString stored_path;      // as stored; empty for a file not saved yet
    QString source;           // the chosen file, for a file not saved yet
    bool older = false;       // stands for the contract's `attachment_path`
};

// The form as typed, every text trimmed.
struct ContractFormValues {
    QString property;
    QString tenant;
    QString start_date;
    QString end_date;
    QString monthly_rent;
    QString deposit_months;
    QString deposit_paid;
    QString digital_duty_rate;
    bool deposit_adjusts_with_rent = false;
    bool digital_duty_enabled = false;
    QString increase_type; // stored code of the chosen kind
    QString increase_value;
    QString increase_frequency_months;
    QString first_increase_date;
    QString notes;
};

// A validated contract, ready to be written.
struct ContractRecord {
    qint64 property_id = 0;
    qint64 tenant_id = 0;
    QString start_date;
    QString end_date;
    double monthly_rent = 0.0;
    double deposit = 0.0;
    double deposit_months = 0.0; // whole
    double deposit_paid = 0.0;
    int deposit_adjusts_with_rent = 0;
    int digital_duty_enabled = 0;
    double digital_duty_rate = 3.6;
    QString increase_type;
    double increase_value = 0.0;
    int increase_frequency_months = 12;
    QString first_increase_date;
    QString notes;
};

// The records of a drop-down: each choice text ("<id> - <description>") with its id, and
// per id its description and its choice text.
struct ChoiceMaps {
    QHash<QString, qint64> ids;
    QHash<qint64, QString> descriptions;
    QHash<qint64, QString> choices;

    void clear();
    // Records one choice and returns its text.
    QString add(qint64 id, const QString& description);
};

// One contract of the list as read; its money and adjustment texts are made when shown.
struct ContractListRow {
    qint64 id = 0;
    QString property; // the property's description as the list names it
    QString tenant;   // likewise the tenant's
    QString start_date;
    QString end_date;
    QVariant monthly_rent;
    QString increase_type;
    double increase_value = 0.0;
    bool has_attachment = false;
};

// The list of contracts: rows kept once, cells made only for the rows on screen.
class ContractsTable : public ModelTable {
    Q_OBJECT
public:
    explicit ContractsTable(QWidget* parent = nullptr);

    void set_contracts(std::vector<ContractListRow> rows);
    // The contract of a row; invalid past the end.
    QVariant row_id(int row) const;
    // The contract of the selected row; invalid when nothing is selected.
    QVariant selected_id() const;
    // Selects and shows the row of that contract; false when it is not listed.
    bool select_row_by_id(const QVariant& id);

signals:
    void row_activated(const QVariant& id);

private:
    QString cell_text(int row, int column) const;

    std::vector<ContractListRow> m_rows;
};

// The increase kinds of the drop-down, and the codes the page stores for them.
QString increase_kind(const QString& stored_code);
QString stored_increase_code(const QString& kind);
// The list's description of a contract's adjustment, in the current language.
QString increase_description(const QString& stored_code, double value);

// Lease contracts: the form on the left, the list of contracts on the right.
class ContractsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit ContractsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    void load_properties();
    void load_tenants();
    void load_contracts();
    void clear_form();
    void update_increase_widgets();
    void update_digital_fee_preview();
    ContractFormValues get_form_values() const;
    // Shows the first failure as a warning and focuses its field.
    std::optional<ContractRecord> validate_form();
    void save_contract();
    void load_selected_contract();
    void delete_contract();
    // Opens the tenant statement of the contract selected in the list.
    void open_statement();
    // The lease's declaration, exemption and legal steps.
    void open_contract_tax();

    // Agreed amounts per year.
    void refresh_period_tree();
    void add_period();
    void remove_period();
    // Replaces the stored periods of the contract; runs inside the caller's transaction.
    void save_periods(core::Connection& connection, qint64 contract_id);

    // Attached files.
    void refresh_files_listbox();
    void add_files();
    void open_selected_file();
    void remove_selected_file();
    // Deletes the rows of removed files (their stored paths are appended to
    // `files_to_delete`, to be deleted after the commit), copies the new files and records
    // them (their stored paths are appended to `new_copies`). Runs inside the caller's
    // transaction and changes no page state.
    void save_contract_files(core::Connection& connection, qint64 contract_id,
                             QStringList& files_to_delete, QStringList& new_copies);

    std::optional<qint64> selected_id() const { return m_selected_id; }
    const QVector<RentPeriod>& periods() const { return m_periods; }
    const QVector<ContractFileEntry>& file_entries() const { return m_files; }

private:
    // Under the deposit paid, what is held now when part of it was applied, returned or kept.
    void show_deposit_held(qint64 contract_id);
    // The chosen contract's lease declaration, read-only under the list.
    void show_declaration();
    QWidget* build_header(QWidget* parent);
    QWidget* build_form_card(QWidget* parent);
    QWidget* build_list_card(QWidget* parent);
    QFrame* build_deposit_panel();
    QFrame* build_duty_panel();
    QFrame* build_increase_panel();
    QFrame* build_period_panel();
    QWidget* build_files_buttons();
    // Runs a handler of a user event; a database failure is shown instead of escaping.
    void guarded(const std::function<void()>& handler);
    void warn(const char* title, const char* text, QWidget* focus = nullptr);
    // The position of the selected file entry; none (after a warning) when nothing is.
    std::optional<int> selected_file_row();

    Dialogs& m_dialogs;

    // Page state.
    std::optional<qint64> m_selected_id;
    QString m_attachment_path;
    bool m_attachment_removed = false;
    QVector<ContractFileEntry> m_files;
    QVector<qint64> m_removed_file_ids;
    QVector<RentPeriod> m_periods;
    ChoiceMaps m_properties;
    QSet<qint64> m_unnamed_properties; // named in the list by the translated fallback
    ChoiceMaps m_tenants;

    // Widgets.
    QSplitter* m_splitter = nullptr;
    QLabel* m_form_title = nullptr;
    QComboBox* m_property_combo = nullptr;
    QComboBox* m_tenant_combo = nullptr;
    DateEntry* m_start_date = nullptr;
    DateEntry* m_end_date = nullptr;
    QLineEdit* m_rent = nullptr;
    QLineEdit* m_deposit_months = nullptr;
    QLineEdit* m_deposit_paid = nullptr;
    QLabel* m_deposit_held = nullptr;
    QLabel* m_declaration = nullptr;
    QCheckBox* m_deposit_adjusts = nullptr;
    QCheckBox* m_duty_enabled = nullptr;
    QLineEdit* m_duty_rate = nullptr;
    QLabel* m_duty_amount = nullptr;
    QLabel* m_duty_total = nullptr;
    CodeCombo* m_increase_combo = nullptr;
    QFrame* m_increase_panel = nullptr;
    QLabel* m_increase_value_label = nullptr;
    QLineEdit* m_increase_value = nullptr;
    QLineEdit* m_increase_frequency = nullptr;
    DateEntry* m_first_increase = nullptr;
    QFrame* m_period_panel = nullptr;
    DataTable* m_period_table = nullptr;
    QLineEdit* m_period_rent = nullptr;
    QListWidget* m_files_list = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_delete_button = nullptr;
    QPushButton* m_clear_button = nullptr;
    QPushButton* m_save_button = nullptr;
    ContractsTable* m_table = nullptr;
};

} // namespace ui
