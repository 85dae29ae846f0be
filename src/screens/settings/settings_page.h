#pragma once

#include "screens/page.h"
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace ui {

class Dialogs;
struct PageContext;

// The product's support page for a stored language: "/support" in Greek, "/en/support"
// otherwise.
QString support_page_address(const QString& language);

// Language, owner details and bank accounts, notifications, backups, bank links and the
// about texts. Accounts and links are written at once; everything else by the save button.
class SettingsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    SettingsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    // The save button: writes the settings, then calls the shell when they were written.
    void save();
    // Writes the eight settings in one transaction; false when nothing was written.
    bool save_values();
    void add_account();
    void refresh_owner_accounts();
    void add_link();
    void refresh_bank_links();
    void open_folder();
    void do_backup();
    // The full backup button: the database and the attached-file folders in one archive.
    void do_full_backup();
    // Restores a database backup or a full backup archive, whichever the chosen file is.
    void do_restore();
    // The second backup folder, written at once; "none" forgets it.
    void choose_second_folder();
    void clear_second_folder();

    // The e-mail tab's button: writes the mail server settings and, when a password was
    // typed, gives it to the keyring (never to the database); says when no keyring can keep it.
    void save_mail();

    QTabWidget* tabs() const { return m_tabs; }

private:
    void build();
    QWidget* build_language_tab();
    QWidget* build_owner_tab();
    QWidget* build_notifications_tab();
    QWidget* build_backup_tab();
    QWidget* build_links_tab();
    QWidget* build_about_tab();
    QWidget* build_mail_tab();
    void delete_account(qint64 account_id);
    void delete_link(qint64 link_id);
    void open_link(const QString& url);
    void show_database_error(const QString& sentence, const QString& error);
    // Copies a finished backup into the second folder, applies the keeping rule and says
    // what happened (a warning when the second folder is missing).
    // Says where the backup went, the notes of its writing (files left out or renamed) and
    // where its second copy went or why it did not.
    void report_backup(const QString& target, const QStringList& notes = {});
    QString setting(const QString& key, const QString& fallback) const;

    Dialogs& m_dialogs;
    std::function<void()> m_settings_saved;
    QMap<QString, QString> m_settings;
    // The language stored when the page opened; the support button follows it.
    QString m_stored_language;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_owner_name = nullptr;
    QLineEdit* m_owner_tax_number = nullptr;
    QLineEdit* m_owner_address = nullptr;
    QVBoxLayout* m_accounts_list = nullptr;
    QLineEdit* m_account_label = nullptr;
    QLineEdit* m_account_iban = nullptr;
    QCheckBox* m_notifications = nullptr;
    QLineEdit* m_days = nullptr;
    QLineEdit* m_backup_folder = nullptr;
    QCheckBox* m_auto_backup = nullptr;
    QCheckBox* m_auto_backup_files = nullptr;
    QLineEdit* m_second_folder = nullptr;
    QVBoxLayout* m_links_list = nullptr;
    QLineEdit* m_link_name = nullptr;
    QLineEdit* m_link_url = nullptr;
    QComboBox* m_receipt_account = nullptr;
    QLineEdit* m_mail_host = nullptr;
    QLineEdit* m_mail_port = nullptr;
    QComboBox* m_mail_security = nullptr;
    QLineEdit* m_mail_user = nullptr;
    QLineEdit* m_mail_sender = nullptr;
    QLineEdit* m_mail_password = nullptr;
};

} // namespace ui
