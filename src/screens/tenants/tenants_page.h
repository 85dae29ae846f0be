#pragma once

#include "screens/page.h"
#include "screens/common/record_form.h"

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace ui {

class DataTable;
class Dialogs;
struct PageContext;

class TenantsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit TenantsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    std::optional<qint64> selected_tenant_id() const { return m_selected_tenant_id; }

    void save_tenant();
    void load_selected_tenant();
    void update_tenant();
    void delete_tenant();
    void clear_form();
    void open_tenant_history();
    // The statements of every contract of the tenant being edited, newest first.
    void open_tenant_statement();
    // Everything held about the tenant into one archive, in "Reports" by default.
    void export_tenant_data();
    // Offered only for a former tenant (core/personal_data.h); asks first.
    void anonymise_tenant();
    void load_tenants();

private:
    struct FormValues {
        QString full_name;
        QString company_name;
        QString tax_number;
        QString phone;
        QString email;
        QString address;
        QString notes;
        bool email_consent = false;
    };

    void build();
    FormValues get_form_values() const;
    bool validate_form(const FormValues& values);
    void set_edit_mode(bool editing);
    void on_save_clicked();
    void show_database_error(const QString& sentence, const QString& error);
    void warn(const QString& title, const QString& text, QWidget* focus = nullptr);
    // The documents sent to the selected tenant by e-mail, newest first.
    void show_mail_log();

    // Held by reference, so the dialogs object must outlive the page.
    Dialogs& m_dialogs;

    QLabel* m_form_caption = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_full_name = nullptr;
    QLineEdit* m_company_name = nullptr;
    QLineEdit* m_tax_number = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_address = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QCheckBox* m_email_consent = nullptr;
    QLabel* m_mail_log = nullptr;
    FormButtons m_buttons;
    QPushButton* m_export_button = nullptr;
    QPushButton* m_anonymise_button = nullptr;
    DataTable* m_table = nullptr;

    // Empty on a new page. Callers of selected_tenant_id() must test for a value before reading
    // it.
    std::optional<qint64> m_selected_tenant_id;
};

} // namespace ui
