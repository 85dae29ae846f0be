/*
 * Edits the lease declaration and tax details of one contract and keeps the list of legal steps
 * taken over its debts. The two halves are stored separately: the form is written only by its save
 * button, while adding or deleting a step goes to the database at once. After each such change
 * load_legal_steps reads the list again into m_step_rows and the table, whose rows must stay in
 * the same order because deletion finds the step by row number. Only saving the form emits
 * details_saved.
 */
#include "screens/owners/contract_tax_dialog.h"

#include "app/dialogs.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/sqlite.h"
#include "screens/common/date_entry.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QCheckBox>
#include <QComboBox>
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

// The Greek literals are UTF-8 bytes and are decoded before the translation look-up, for which the
// Greek text itself is passed on.
QString tax_text(const char* text) {
    return core::tr_text(QString::fromUtf8(text));
}

// Turns a stored kind into its shown text. Anything but the first two kinds falls through to the
// payment order, so a kind added to LEGAL_STEP_KINDS needs its own branch here.
QString step_kind_text(const QString& kind) {
    if (kind == QLatin1String("lawsuit"))
        return tax_text("Αγωγή");
    if (kind == QLatin1String("court_decision"))
        return tax_text("Δικαστική απόφαση");
    return tax_text("Διαταγή πληρωμής");
}

// The sentence is translated in here, so callers pass the plain Greek literal and not the result
// of tax_text. The database's own message follows after a blank line.
void database_error(Dialogs& dialogs, QWidget* parent, const char* sentence,
                    const core::DbError& error) {
    dialogs.error(parent, tax_text("Σφάλμα"),
                  tax_text(sentence) + "\n\n" + QString::fromUtf8(error.what()));
}

} // namespace

ContractTaxDialog::ContractTaxDialog(QWidget* parent, Dialogs& dialogs, qint64 contract_id,
                                     const QString& contract_label)
    : QDialog(parent), m_dialogs(dialogs), m_contract_id(contract_id) {
    setObjectName("contract_tax_dialog");
    // The dialog frees itself on closing and does not block the window behind it, so code that
    // keeps a pointer to it must expect that pointer to end with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize_within_screen(this, 720, 560);
    const QString title = tax_text("Δήλωση μίσθωσης και φορολογικά");
    setWindowTitle(title + QStringLiteral(" · ") + contract_label);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    QLabel* heading = styled_label(title + QStringLiteral(" · ") + contract_label, 14, true,
                                   page_colors::title, "contract_tax_heading");
    heading->setWordWrap(true);
    layout->addWidget(heading);

    core::ContractTaxDetails details;
    try {
        details = core::get_contract_tax_details(contract_id);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η φόρτωση των στοιχείων Ε2.", error);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    m_number = new QLineEdit(details.declaration_number, this);
    m_number->setObjectName("declaration_number_edit");
    m_date = new DateEntry(this);
    m_date->setObjectName("declaration_date_entry");
    m_date->set_width_chars(11);
    // A contract without a declaration date leaves the entry as the widget was created.
    if (details.declaration_date)
        m_date->setText(core::date_text(*details.declaration_date));
    grid->addWidget(new QLabel(tax_text("Αριθμός δήλωσης μίσθωσης"), this), 0, 0);
    grid->addWidget(new QLabel(tax_text("Ημερομηνία δήλωσης"), this), 0, 1);
    grid->addWidget(m_number, 1, 0);
    grid->addWidget(m_date, 1, 1);
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
    m_exemption = new QCheckBox(
        tax_text("Απαλλαγή 3 ετών για κατοικία που ήταν κενή (ν. 5246/2025)"), this);
    m_exemption->setObjectName("exemption_check");
    m_exemption->setChecked(details.vacant_home_exemption);
    layout->addWidget(m_exemption);
    QPushButton* save = coloured_button(tax_text("Αποθήκευση"), page_colors::blue,
                                        page_colors::blue_dark, 10, true,
                                        "contract_tax_save_button");
    auto* save_row = new QHBoxLayout;
    save_row->addStretch(1);
    save_row->addWidget(save);
    layout->addLayout(save_row);
    connect(save, &QPushButton::clicked, this, [this] { save_contract_tax(); });

    layout->addWidget(styled_label(tax_text("Νομικές ενέργειες για οφειλές"), 11, true,
                                   page_colors::title));
    QLabel* hint = styled_label(
        tax_text("Με δικαστικό έγγραφο πριν από την προθεσμία της δήλωσης, τα ανείσπρακτα "
                 "μισθώματα δεν φορολογούνται (και υποβάλλεται το Ε411)."),
        9, false, page_colors::muted);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_steps = new QTableWidget(0, 2, this);
    m_steps->setObjectName("legal_steps_table");
    m_steps->setHorizontalHeaderLabels({tax_text("Είδος"), tax_text("Ημερομηνία")});
    m_steps->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_steps->setSelectionMode(QAbstractItemView::SingleSelection);
    m_steps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_steps->verticalHeader()->hide();
    m_steps->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_steps, 1);
    auto* add_row = new QHBoxLayout;
    m_step_kind = new QComboBox(this);
    m_step_kind->setObjectName("legal_step_kind_combo");
    // The shown text is translated, but the raw kind travels as item data. add_legal_step stores
    // that data, so the records do not depend on the interface language.
    for (const QString& kind : core::LEGAL_STEP_KINDS)
        m_step_kind->addItem(step_kind_text(kind), kind);
    m_step_date = new DateEntry(this);
    m_step_date->setObjectName("legal_step_date_entry");
    m_step_date->set_width_chars(11);
    QPushButton* add = coloured_button(tax_text("Προσθήκη"), page_colors::green,
                                       page_colors::green_dark, 10, true,
                                       "legal_step_add_button");
    QPushButton* remove = coloured_button(tax_text("Διαγραφή"), page_colors::red,
                                          page_colors::red_dark, 10, true,
                                          "legal_step_delete_button");
    add_row->addWidget(m_step_kind);
    add_row->addWidget(m_step_date);
    add_row->addWidget(add);
    add_row->addStretch(1);
    add_row->addWidget(remove);
    layout->addLayout(add_row);
    connect(add, &QPushButton::clicked, this, [this] { add_legal_step(); });
    connect(remove, &QPushButton::clicked, this, &ContractTaxDialog::delete_legal_step);
    // Comes last because it fills m_steps, which must exist by then.
    load_legal_steps();
}

// Checks the form, stores it as one set of details and returns true only once it is stored. A bad
// date or a database error shows its message and returns false, with the typed values still in the
// form.
bool ContractTaxDialog::save_contract_tax() {
    const QString title = tax_text("Δήλωση μίσθωσης και φορολογικά");
    core::ContractTaxDetails details;
    details.declaration_number = m_number->text().trimmed();
    const QString date = m_date->text().trimmed();
    // The date is optional: a blank field passes on no date at all, while text that cannot be
    // parsed stops the save and puts the focus back on the field.
    if (!date.isEmpty()) {
        details.declaration_date = core::parse_date(date);
        if (!details.declaration_date) {
            m_dialogs.warning(this, title, tax_text("Η ημερομηνία πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."));
            focus_field(m_date);
            return false;
        }
    }
    details.vacant_home_exemption = m_exemption->isChecked();
    try {
        core::set_contract_tax_details(m_contract_id, details);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return false;
    }
    // Sent only after the database call has succeeded, and before the success message. A directly
    // connected slot must not delete the dialog, since its members are used again on the next
    // line.
    emit details_saved();
    m_dialogs.information(this, tax_text("Επιτυχία"), tax_text("Τα στοιχεία Ε2 αποθηκεύτηκαν."));
    return true;
}

void ContractTaxDialog::load_legal_steps() {
    try {
        // m_step_rows is assigned only when the query succeeds. After a failure the old list and
        // the old table rows both stay, and still match each other.
        m_step_rows = core::get_legal_steps(m_contract_id);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η φόρτωση των στοιχείων Ε2.", error);
        return;
    }
    // The row count is set first because setItem ignores rows outside the table. Going from three
    // steps to two drops the last row, and the loop then replaces the items of the other two; the
    // table owns the items and deletes the replaced ones.
    m_steps->setRowCount(int(m_step_rows.size()));
    // Table row i always shows m_step_rows[i]. Letting the user sort the table would break this
    // link and make delete_legal_step pick another step.
    for (int i = 0; i < m_step_rows.size(); ++i) {
        m_steps->setItem(i, 0, new QTableWidgetItem(step_kind_text(m_step_rows[i].kind)));
        m_steps->setItem(i, 1, new QTableWidgetItem(core::date_text(m_step_rows[i].date)));
    }
}

bool ContractTaxDialog::add_legal_step() {
    // Unlike the declaration date, this one is required, so there is no branch that accepts a
    // blank field.
    const std::optional<QDate> date = core::parse_date(m_step_date->text());
    if (!date) {
        m_dialogs.warning(this, tax_text("Νομικές ενέργειες για οφειλές"),
                          tax_text("Η ημερομηνία πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."));
        focus_field(m_step_date);
        return false;
    }
    try {
        // The identifier is 0 because the step is not stored yet. Its real one arrives with the
        // reload below, and deletion depends on it.
        core::add_legal_step(m_contract_id,
                             {0, m_step_kind->currentData().toString(), *date, QString()});
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return false;
    }
    // Emptied only after success, so a failed save keeps the typed date for another try. The
    // chosen kind stays for the next entry.
    m_step_date->setText(QString());
    load_legal_steps();
    return true;
}

void ContractTaxDialog::delete_legal_step() {
    const int row = m_steps->currentRow();
    // currentRow() is -1 when nothing is current, and the button then does nothing. With three
    // steps, rows 0 to 2 are accepted.
    if (row < 0 || row >= m_step_rows.size())
        return;
    try {
        // The identifier comes from m_step_rows, as the table cells hold only texts.
        core::delete_legal_step(m_step_rows[row].id);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return;
    }
    // Reached only after a successful deletion, so that table and list lose the step together.
    load_legal_steps();
}

} // namespace ui
