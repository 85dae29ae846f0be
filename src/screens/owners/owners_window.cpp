/*
 * Lets the user keep the list of owners and, for the owner chosen, the bank accounts. The whole
 * window turns on m_editing: 0 means the form describes a new owner, another value is the id that
 * saving, deleting and the account methods act on. Selecting a row sets it through edit_selected,
 * clear_form puts it back to 0, and both end in load_accounts so that the lower half follows the
 * upper. After a successful save or delete the list is read again from the database and the form
 * is emptied. Database errors are caught here and shown through Dialogs.
 */
#include "screens/owners/owners_window.h"

#include "app/dialogs.h"
#include "base/i18n.h"
#include "core/oversight/tax_rules.h"
#include "database/sqlite.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace ui {
namespace {

// The literals are UTF-8, so they are decoded before core::tr_text sees them. A sentence split
// over several source lines is joined by the compiler and arrives here as one string; changing a
// single space in it changes the text handed to the translation.
QString owner_text(const char* text) {
    return core::tr_text(QString::fromUtf8(text));
}

} // namespace

// The window is not modal and deletes itself when closed, so it must be created with new, and a
// caller must not use its pointer after the close. The widgets are made in the order in which they
// appear, top to bottom.
OwnersWindow::OwnersWindow(QWidget* parent, Dialogs& dialogs)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("owners_window");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize_within_screen(this, 760, 660);
    setWindowTitle(owner_text("Ιδιοκτήτες"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(styled_label(owner_text("Ιδιοκτήτες"), 14, true, page_colors::title,
                                   "owners_heading"));
    QLabel* info = styled_label(
        owner_text("Ο πρώτος ιδιοκτήτης είναι ο ιδιοκτήτης των ρυθμίσεων. Κάθε ακίνητο "
                   "μοιράζεται στους ιδιοκτήτες του με ποσοστά που αθροίζουν 100,00 %."),
        9, false, page_colors::muted, "owners_info");
    info->setWordWrap(true);
    layout->addWidget(info);

    // The three columns are filled by number in load_owners, so a change of their count or order
    // must be made there too. Cells are read-only: an owner is changed through the form below,
    // which checks the values first.
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName("owners_table");
    m_table->setHorizontalHeaderLabels(
        {owner_text("Ονοματεπώνυμο / Επωνυμία"), owner_text("ΑΦΜ"), owner_text("Διεύθυνση")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &OwnersWindow::edit_selected);

    m_mode = styled_label(owner_text("Νέος ιδιοκτήτης"), 11, true, page_colors::title,
                          "owner_form_mode");
    layout->addWidget(m_mode);
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    m_name = new QLineEdit(this);
    m_name->setObjectName("owner_name_field");
    m_tax_number = new QLineEdit(this);
    m_tax_number->setObjectName("owner_tax_number_field");
    // Text beyond nine characters is cut by the field itself, whether typed, pasted or set by
    // edit_selected.
    m_tax_number->setMaxLength(9);
    m_address = new QLineEdit(this);
    m_address->setObjectName("owner_address_field");
    form->addWidget(new QLabel(owner_text("Ονοματεπώνυμο / Επωνυμία"), this), 0, 0);
    form->addWidget(new QLabel(owner_text("ΑΦΜ"), this), 0, 1);
    form->addWidget(m_name, 1, 0);
    form->addWidget(m_tax_number, 1, 1);
    form->addWidget(new QLabel(owner_text("Διεύθυνση"), this), 2, 0, 1, 2);
    form->addWidget(m_address, 3, 0, 1, 2);
    form->setColumnStretch(0, 3);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* save = coloured_button(owner_text("Αποθήκευση"), page_colors::blue,
                                        page_colors::blue_dark, 10, true, "owner_save_button");
    QPushButton* fresh = coloured_button(owner_text("Νέος ιδιοκτήτης"), page_colors::green,
                                         page_colors::green_dark, 10, true, "owner_new_button");
    m_delete = coloured_button(owner_text("Διαγραφή"), page_colors::red, page_colors::red_dark,
                               10, true, "owner_delete_button");
    buttons->addWidget(save);
    buttons->addWidget(fresh);
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { save_owner(); });
    connect(fresh, &QPushButton::clicked, this, &OwnersWindow::clear_form);
    connect(m_delete, &QPushButton::clicked, this, &OwnersWindow::delete_owner);

    layout->addSpacing(6);
    layout->addWidget(styled_label(owner_text("Τραπεζικοί λογαριασμοί (IBAN)"), 11, true,
                                   page_colors::title, "owner_accounts_heading"));
    m_accounts_note = styled_label(QString(), 9, false, page_colors::muted, "owner_accounts_note");
    m_accounts_note->setWordWrap(true);
    layout->addWidget(m_accounts_note);
    m_accounts = new QTableWidget(0, 2, this);
    m_accounts->setObjectName("owner_accounts_table");
    m_accounts->setHorizontalHeaderLabels({owner_text("Τράπεζα / Περιγραφή"), "IBAN"});
    m_accounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_accounts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_accounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_accounts->verticalHeader()->hide();
    m_accounts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_accounts->horizontalHeader()->resizeSection(0, 220);
    m_accounts->setMinimumHeight(90);
    layout->addWidget(m_accounts);
    auto* account_row = new QHBoxLayout;
    m_account_label = new QLineEdit(this);
    m_account_label->setObjectName("owner_account_label_field");
    m_account_label->setPlaceholderText(owner_text("Τράπεζα / Περιγραφή"));
    m_account_iban = new QLineEdit(this);
    m_account_iban->setObjectName("owner_account_iban_field");
    m_account_iban->setPlaceholderText(QStringLiteral("IBAN"));
    m_add_account = coloured_button(owner_text("Προσθήκη λογαριασμού"), page_colors::green,
                                    page_colors::green_dark, 9, true, "owner_add_account_button");
    m_delete_account =
        coloured_button(owner_text("Αφαίρεση λογαριασμού"), page_colors::red,
                        page_colors::red_dark, 9, true, "owner_delete_account_button");
    account_row->addWidget(m_account_label, 2);
    account_row->addWidget(m_account_iban, 3);
    account_row->addWidget(m_add_account);
    account_row->addWidget(m_delete_account);
    layout->addLayout(account_row);
    connect(m_add_account, &QPushButton::clicked, this, [this] { add_account(); });
    connect(m_delete_account, &QPushButton::clicked, this, &OwnersWindow::delete_account);
    // The current row can outlive the selection: after clearSelection, currentRow still gives the
    // old number. That is why the button needs selected items as well as a valid row, besides a
    // chosen owner.
    connect(m_accounts, &QTableWidget::itemSelectionChanged, this, [this] {
        m_delete_account->setEnabled(m_editing != 0 && m_accounts->currentRow() >= 0 &&
                                     !m_accounts->selectedItems().isEmpty());
    });

    // Both calls need the finished window: load_owners fills m_table, while clear_form touches the
    // form, the mode label and the delete button and then, through load_accounts, the account
    // widgets. They must stay after the last widget is made.
    load_owners();
    clear_form();
}

void OwnersWindow::load_owners() {
    try {
        m_owners = core::get_owners();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, owner_text("Σφάλμα"),
                        owner_text("Δεν ήταν δυνατή η φόρτωση των ιδιοκτητών.") + "\n\n" +
                            QString::fromUtf8(error.what()));
        // Leaving before the table is touched keeps the old rows together with the old m_owners,
        // so a row number still finds the owner it shows.
        return;
    }
    // m_owners is already the new list while the table still has its old rows. If the row count
    // shrinks past the selected row, the selection changes, and without the blocker edit_selected
    // would run halfway and overwrite the form.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(int(m_owners.size()));
    for (int i = 0; i < m_owners.size(); ++i) {
        const core::Owner& owner = m_owners[i];
        // The mark for the first owner goes on a copy of the name used for the cell. edit_selected
        // takes the name from m_owners, so the mark does not reach the form or the database.
        QString name = owner.name;
        if (owner.id == core::FIRST_OWNER_ID)
            name += QStringLiteral(" ") + owner_text("(ρυθμίσεις)");
        m_table->setItem(i, 0, new QTableWidgetItem(name));
        m_table->setItem(i, 1, new QTableWidgetItem(owner.tax_number));
        m_table->setItem(i, 2, new QTableWidgetItem(owner.address));
    }
}

// Copies the chosen owner into the form. Row i of the table is m_owners[i], which holds because
// the table is filled in that order and is not sortable; turning sorting on would make this open
// the wrong owner.
void OwnersWindow::edit_selected() {
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_owners.size())
        return;
    const core::Owner& owner = m_owners[row];
    m_editing = owner.id;
    m_name->setText(owner.name);
    m_tax_number->setText(owner.tax_number);
    m_address->setText(owner.address);
    m_mode->setText(owner_text("Επεξεργασία ιδιοκτήτη"));
    // The first owner can be edited but not deleted; delete_owner makes the same check again.
    m_delete->setEnabled(owner.id != core::FIRST_OWNER_ID);
    load_accounts();
}

void OwnersWindow::clear_form() {
    m_editing = 0;
    m_name->clear();
    m_tax_number->clear();
    m_address->clear();
    m_mode->setText(owner_text("Νέος ιδιοκτήτης"));
    m_delete->setEnabled(false);
    // clearSelection would emit itemSelectionChanged, and as the current row stays where it was,
    // edit_selected would load the same owner back into the form just emptied. The blocker
    // prevents that, so m_editing is still 0 when load_accounts runs.
    const QSignalBlocker blocker(m_table);
    m_table->clearSelection();
    load_accounts();
}

bool OwnersWindow::save_owner() {
    const QString title = owner_text("Ιδιοκτήτες");
    // The id comes from m_editing, so 0 leads to add_owner below and another value to
    // update_owner. Trimming comes before the checks, so a name of spaces counts as empty.
    core::Owner owner{m_editing, m_name->text().trimmed(), m_tax_number->text().trimmed(),
                      m_address->text().trimmed()};
    if (owner.name.isEmpty()) {
        m_dialogs.warning(this, title, owner_text("Συμπλήρωσε το ονοματεπώνυμο ή την επωνυμία."));
        focus_field(m_name);
        return false;
    }
    // The order of the tests decides when the question appears: an empty tax number is accepted
    // silently, a valid one too, and the user is asked only about a filled one that fails.
    // Answering no returns to the field with nothing saved.
    if (!owner.tax_number.isEmpty() && !core::is_valid_tax_number(owner.tax_number) &&
        !m_dialogs.ask_yes_no(this, title,
                              owner_text("Ο ΑΦΜ δεν περνά τον έλεγχο του ψηφίου ελέγχου. "
                                         "Να αποθηκευτεί παρ' όλα αυτά;"))) {
        focus_field(m_tax_number);
        return false;
    }
    try {
        if (owner.id == 0)
            owner.id = core::add_owner(owner);
        else
            core::update_owner(owner);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, owner_text("Σφάλμα"),
                        owner_text("Δεν ήταν δυνατή η αποθήκευση του ιδιοκτήτη.") + "\n\n" +
                            QString::fromUtf8(error.what()));
        // On failure the form and m_editing stay as they are, so the user can try again without
        // retyping.
        return false;
    } catch (const std::invalid_argument&) {
        m_dialogs.warning(this, title, owner_text("Συμπλήρωσε το ονοματεπώνυμο ή την επωνυμία."));
        return false;
    }
    // The list is read again first, so that it shows the new or changed name, and then the form
    // returns to a new owner. Pressing save again therefore does not repeat the update: it meets
    // an empty name and stops with the warning.
    load_owners();
    clear_form();
    m_dialogs.information(this, owner_text("Επιτυχία"), owner_text("Ο ιδιοκτήτης αποθηκεύτηκε."));
    return true;
}

void OwnersWindow::delete_owner() {
    // The button is disabled in both cases, but the method is public and can be called without it.
    if (m_editing == 0 || m_editing == core::FIRST_OWNER_ID)
        return;
    const QString title = owner_text("Ιδιοκτήτες");
    if (!m_dialogs.ask_yes_no(this, title, owner_text("Να διαγραφεί ο ιδιοκτήτης;")))
        return;
    try {
        // Whether the owner may go is decided in the database layer, not here:
        // std::invalid_argument is its refusal, shown as a warning, and DbError is a failure,
        // shown as an error. Either way the owner stays in the form.
        core::delete_owner(m_editing);
    } catch (const std::invalid_argument&) {
        m_dialogs.warning(this, title,
                          owner_text("Ο ιδιοκτήτης έχει ποσοστό σε ακίνητο ή βαρύνεται με "
                                     "δαπάνη και δεν διαγράφεται."));
        return;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, owner_text("Σφάλμα"),
                        owner_text("Δεν ήταν δυνατή η διαγραφή του ιδιοκτήτη.") + "\n\n" +
                            QString::fromUtf8(error.what()));
        return;
    }
    load_owners();
    clear_form();
}

void OwnersWindow::load_accounts() {
    // Emptied before the read, so a failed load leaves an empty table and not the accounts of the
    // owner shown before.
    m_owner_accounts.clear();
    const bool chosen = m_editing != 0;
    if (chosen) {
        try {
            m_owner_accounts = core::get_owner_accounts(m_editing);
        } catch (const core::DbError& error) {
            m_dialogs.error(this, owner_text("Σφάλμα"),
                            owner_text("Δεν ήταν δυνατή η φόρτωση των λογαριασμών.") + "\n\n" +
                                QString::fromUtf8(error.what()));
        }
    }
    // Three cases: no owner chosen, the first owner, whose accounts are those of the settings, and
    // another owner.
    m_accounts_note->setText(
        !chosen ? owner_text("Επίλεξε ιδιοκτήτη από τη λίστα για να δεις τους λογαριασμούς του.")
        : m_editing == core::FIRST_OWNER_ID
            ? owner_text("Οι λογαριασμοί του πρώτου ιδιοκτήτη είναι οι λογαριασμοί των "
                         "ρυθμίσεων.")
            : owner_text("Οι λογαριασμοί στους οποίους ο ιδιοκτήτης εισπράττει ενοίκια."));
    // Keeps the selection handler from running while rows are replaced. It also means the handler
    // does not hear clearSelection below, so the state of the remove button has to be set by hand
    // at the end.
    const QSignalBlocker blocker(m_accounts);
    m_accounts->setRowCount(int(m_owner_accounts.size()));
    for (int i = 0; i < m_owner_accounts.size(); ++i) {
        m_accounts->setItem(i, 0, new QTableWidgetItem(m_owner_accounts[i].label));
        m_accounts->setItem(i, 1, new QTableWidgetItem(m_owner_accounts[i].iban));
    }
    m_accounts->clearSelection();
    // A new owner has no id yet to attach accounts to, so this part stays disabled until the owner
    // is saved and then chosen in the list.
    m_accounts->setEnabled(chosen);
    m_account_label->setEnabled(chosen);
    m_account_iban->setEnabled(chosen);
    m_add_account->setEnabled(chosen);
    m_delete_account->setEnabled(false);
}

// Adds an account to the owner in m_editing. Here the IBAN is checked only for being filled in,
// not for its form.
bool OwnersWindow::add_account() {
    if (m_editing == 0)
        return false;
    const QString title = owner_text("Τραπεζικοί λογαριασμοί");
    const QString label = m_account_label->text().trimmed();
    const QString iban = m_account_iban->text().trimmed();
    // As the settings page checks an account: both a bank and an IBAN.
    if (label.isEmpty() || iban.isEmpty()) {
        m_dialogs.warning(this, title, owner_text("Συμπλήρωσε τράπεζα και IBAN."));
        // With both fields empty the focus goes to the first one, the bank.
        focus_field(label.isEmpty() ? m_account_label : m_account_iban);
        return false;
    }
    try {
        core::add_owner_account(m_editing, label, iban);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, owner_text("Σφάλμα"),
                        owner_text("Δεν αποθηκεύτηκε ο λογαριασμός.") + "\n\n" +
                            QString::fromUtf8(error.what()));
        // The table is read again to match what is stored, while the two fields keep what was
        // typed for another try.
        load_accounts();
        return false;
    } catch (const std::invalid_argument&) {
        // The owner went meanwhile.
        load_owners();
        // m_editing still holds the id of the owner who is gone. Clearing the form sets it to 0,
        // which also empties and disables the accounts.
        clear_form();
        return false;
    }
    m_account_label->clear();
    m_account_iban->clear();
    load_accounts();
    return true;
}

void OwnersWindow::delete_account() {
    const int row = m_accounts->currentRow();
    if (m_editing == 0 || row < 0 || row >= m_owner_accounts.size())
        return;
    // A copy, because load_accounts replaces m_owner_accounts. The id deleted is then the one
    // whose IBAN the question named, even if the list were reloaded while the question was open.
    const core::OwnerAccount account = m_owner_accounts[row];
    if (!m_dialogs.ask_yes_no(this, owner_text("Τραπεζικοί λογαριασμοί"),
                              owner_text("Να αφαιρεθεί ο λογαριασμός %1;").arg(account.iban)))
        return;
    try {
        core::delete_owner_account(account.id);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, owner_text("Σφάλμα"),
                        owner_text("Δεν διαγράφηκε ο λογαριασμός.") + "\n\n" +
                            QString::fromUtf8(error.what()));
    }
    // Runs after a failure too, so the table shows what the database holds in both cases.
    load_accounts();
}

} // namespace ui
