#pragma once

#include "database/owners.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ui {

class Dialogs;

// The owners of the properties ("Ιδιοκτήτες"): the landlord of the settings page first, then
// every co-owner, with a form to add, change or delete one, and the IBANs of the owner chosen.
// A tax number that fails its check digit is saved only after a question. An owner who holds a share or bears an expense is not
// deleted: the window says so.
class OwnersWindow : public QDialog {
    Q_OBJECT
public:
    OwnersWindow(QWidget* parent, Dialogs& dialogs);

    void load_owners();
    // Saves the form: a new owner, or the one chosen in the list. True when saved.
    bool save_owner();
    void delete_owner();
    void clear_form();
    // The IBANs of the owner chosen in the list: shown, added and removed there. The first
    // owner's are the settings' accounts.
    void load_accounts();
    bool add_account();
    void delete_account();

    QTableWidget* table() const { return m_table; }
    QLineEdit* name_edit() const { return m_name; }
    QLineEdit* tax_number_edit() const { return m_tax_number; }
    QLineEdit* address_edit() const { return m_address; }
    QTableWidget* accounts_table() const { return m_accounts; }
    QLineEdit* account_label_edit() const { return m_account_label; }
    QLineEdit* account_iban_edit() const { return m_account_iban; }

private:
    void edit_selected();

    Dialogs& m_dialogs;
    QVector<core::Owner> m_owners;
    qint64 m_editing = 0; // 0: a new owner
    QTableWidget* m_table = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_tax_number = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_mode = nullptr;
    QPushButton* m_delete = nullptr;
    QVector<core::OwnerAccount> m_owner_accounts;
    QLabel* m_accounts_note = nullptr;
    QTableWidget* m_accounts = nullptr;
    QLineEdit* m_account_label = nullptr;
    QLineEdit* m_account_iban = nullptr;
    QPushButton* m_add_account = nullptr;
    QPushButton* m_delete_account = nullptr;
};

} // namespace ui
