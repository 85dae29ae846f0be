/*
 * Lets the user add, edit, delete, export and anonymise tenants through one form and one table.
 * show_tenants prepares the database column, mounts the page and loads the rows; after that,
 * activating a row copies its record into the form. The state everything hangs on is
 * m_selected_tenant_id: empty means a new tenant is being typed, set means that record is being
 * edited, and it decides whether saving inserts or updates. Values travel from the widgets through
 * get_form_values and validate_form into SQL with bound parameters. After a completed change the
 * form is cleared, which resets the id, and the table is read again.
 */
#include "screens/tenants/tenants_page.h"

#include "base/paths.h"
#include "core/records/personal_data.h"
#include "screens/common/bin_delete.h"

#include "app/dialogs.h"
#include "core/mail/mail.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/common/record_form.h"
#include "screens/contract_history/contract_history.h"
#include "screens/page.h"
#include "screens/statement/statement_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {
namespace {
// Empty text, never SQL NULL, for the columns the form writes.
QString stored_text(const QString& text) {
    // Qt treats a null QString and an empty one as equal under ==, so isNull() is needed to tell
    // them apart.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

// Keeps a reference to the context's dialogs, so they must outlive the page. The table starts
// empty: rows arrive only when load_tenants is called.
TenantsPage::TenantsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("tenants_page");
    build();
}

// Creates the widgets and wires the signals. The page parts are a local value, so whatever is
// needed later (the caption and the scroll area) is copied into members here.
void TenantsPage::build() {
    RecordPage parts = build_record_page(
        this, tr("Ενοικιαστές"),
        tr("Πρόσθεσε νέο ενοικιαστή ή κάνε διπλό κλικ σε μία εγγραφή για επεξεργασία."),
        tr("Νέος ενοικιαστής"), tr("Καταχωρημένοι ενοικιαστές"),
        tr("Κάνε διπλό κλικ σε μία γραμμή για επεξεργασία."));
    m_form_caption = parts.form_caption;
    m_scroll = parts.scroll;

    auto* history = flat_button(tr("Ιστορικό Ενοικιάσεων"), looks::history, "history_button");
    connect(history, &QPushButton::clicked, this, &TenantsPage::open_tenant_history);
    parts.form_top->addWidget(history);
    auto* statement = flat_button(tr("Καρτέλα μισθωτή"), looks::history, "statement_button");
    connect(statement, &QPushButton::clicked, this, &TenantsPage::open_tenant_statement);
    parts.form_top->addWidget(statement);
    // A tenant's own data: all of it for them, or their personal fields taken out of the
    // books once their last lease is long over.
    m_export_button = flat_button(tr("Εξαγωγή δεδομένων"), looks::history, "export_data_button");
    connect(m_export_button, &QPushButton::clicked, this, &TenantsPage::export_tenant_data);
    parts.form_top->addWidget(m_export_button);
    m_anonymise_button = flat_button(tr("Ανωνυμοποίηση"), looks::history, "anonymise_button");
    connect(m_anonymise_button, &QPushButton::clicked, this, &TenantsPage::anonymise_tenant);
    parts.form_top->addWidget(m_anonymise_button);

    // Captures `parts` by reference, which holds because the lambda is used only inside build. The
    // object names matter: show_tenants finds the name field by "full_name_edit", and a rename
    // there would silently lose the initial focus.
    const auto entry = [&parts](const QString& caption, const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        add_field(parts.fields, caption, edit);
        return edit;
    };
    m_full_name = entry(tr("Ονοματεπώνυμο *"), "full_name_edit");
    m_company_name = entry(tr("Επωνυμία εταιρείας"), "company_name_edit");
    m_tax_number = entry(tr("ΑΦΜ"), "tax_number_edit");
    m_phone = entry(tr("Τηλέφωνο"), "phone_edit");
    m_email = entry(QStringLiteral("Email"), "email_edit");
    m_address = entry(tr("Διεύθυνση"), "address_edit");
    m_email_consent = new QCheckBox(tr("Συμφωνεί να λαμβάνει έγγραφα με e-mail"));
    m_email_consent->setObjectName("email_consent_check");
    parts.fields->addWidget(m_email_consent);
    parts.fields->addSpacing(6);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_edit");
    // Room for four lines of text plus 14 pixels: with a line spacing of 16 that is 16 * 4 + 14 =
    // 78.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 14);
    add_field(parts.fields, tr("Παρατηρήσεις"), m_notes);

    m_mail_log = new QLabel;
    m_mail_log->setObjectName("mail_log_label");
    // Plain text keeps recipients, document names and outcomes literal; otherwise QLabel could
    // take markup-like text in them for rich text.
    m_mail_log->setTextFormat(Qt::PlainText);
    m_mail_log->setWordWrap(true);
    m_mail_log->setStyleSheet("color: #475569; font-size: 8pt;");
    m_mail_log->hide();
    parts.fields->addWidget(m_mail_log);

    m_buttons = add_form_buttons(parts.fields, tr("Διαγραφή ενοικιαστή"));
    connect(m_buttons.save, &QPushButton::clicked, this, &TenantsPage::on_save_clicked);
    connect(m_buttons.clear, &QPushButton::clicked, this, &TenantsPage::clear_form);
    // Clear and cancel do the same thing: both drop what was typed and leave edit mode.
    connect(m_buttons.cancel, &QPushButton::clicked, this, &TenantsPage::clear_form);
    connect(m_buttons.remove, &QPushButton::clicked, this, &TenantsPage::delete_tenant);
    parts.fields->addStretch(1);

    // The seven columns must stay in the order of the SELECT in load_tenants, which fills them by
    // position.
    m_table = new DataTable({{"ID", 45, ColumnKind::UserData},
                             {"Ονοματεπώνυμο", 180, ColumnKind::UserData},
                             {"Εταιρεία", 170, ColumnKind::UserData},
                             {"ΑΦΜ", 100, ColumnKind::UserData},
                             {"Τηλέφωνο", 110, ColumnKind::UserData},
                             {"Email", 180, ColumnKind::UserData},
                             {"Διεύθυνση", 200, ColumnKind::UserData}});
    m_table->setObjectName("tenants_table");
    fit_columns(m_table, 1);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The activated row's value is ignored; load_selected_tenant asks the table for its selected
    // id instead, so it can also be called without the signal.
    connect(m_table, &DataTable::row_activated, this,
            [this](const QVariant&) { load_selected_tenant(); });
    parts.table_layout->addWidget(m_table, 1);

    // Has to come after the caption, the form buttons and the export and anonymise buttons exist,
    // since it touches all of them.
    set_edit_mode(false);
    // A zero timer runs once control is back in the event loop, after the pending construction
    // work. With `this` as context the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_scroll->verticalScrollBar()->setValue(0); });
}

// The values are matched to FormValues by position. Seven of them are strings, so swapping two
// would still compile and would write to the wrong columns. Text is trimmed, so a name of spaces
// only becomes empty and is refused by validate_form.
TenantsPage::FormValues TenantsPage::get_form_values() const {
    return {stored_text(m_full_name->text().trimmed()),
            stored_text(m_company_name->text().trimmed()),
            stored_text(m_tax_number->text().trimmed()),
            stored_text(m_phone->text().trimmed()),
            stored_text(m_email->text().trimmed()),
            stored_text(m_address->text().trimmed()),
            stored_text(m_notes->toPlainText().trimmed()),
            m_email_consent->isChecked()};
}

void TenantsPage::warn(const QString& title, const QString& text, QWidget* focus) {
    m_dialogs.warning(this, title, text);
    if (focus)
        focus_field(focus);
}

// Stops at the first problem, tells the user and moves the focus to that field. Only the name is
// required; an email may be empty, but otherwise must contain an @. Callers run this before
// opening a connection.
bool TenantsPage::validate_form(const FormValues& values) {
    if (values.full_name.isEmpty()) {
        warn(tr("Λείπει το ονοματεπώνυμο"), tr("Γράψε το ονοματεπώνυμο του ενοικιαστή."),
             m_full_name);
        return false;
    }
    if (!values.email.isEmpty() && !values.email.contains('@')) {
        warn(tr("Λανθασμένο email"), tr("Το email πρέπει να περιέχει το σύμβολο @."), m_email);
        return false;
    }
    return true;
}

void TenantsPage::show_database_error(const QString& sentence, const QString& error) {
    m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), sentence + "\n\n" + error);
}

void TenantsPage::on_save_clicked() {
    if (m_selected_tenant_id)
        update_tenant();
    else
        save_tenant();
}

// Inserts the form as a new tenant. The eight values follow the column list by position, with the
// consent stored as 1 or 0.
void TenantsPage::save_tenant() {
    const FormValues values = get_form_values();
    if (!validate_form(values))
        return;
    try {
        core::Connection connection = core::get_connection();
        core::Transaction transaction(connection);
        connection.run("INSERT INTO tenants (full_name, company_name, tax_number, phone, email, "
                       "address, notes, email_consent) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {values.full_name, values.company_name, values.tax_number, values.phone,
                        values.email, values.address, values.notes, values.email_consent ? 1 : 0});
        transaction.commit();
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν έγινε η αποθήκευση."), error.message());
        return;
    }
    // Reached only after the commit; a failed insert has already returned, leaving the typed
    // values in the form for another try.
    m_dialogs.information(this, tr("Επιτυχία"), tr("Ο ενοικιαστής αποθηκεύτηκε επιτυχώς."));
    clear_form();
    load_tenants();
}

// Reads the record from the database rather than from the table row, because the table holds
// neither the notes nor the consent, and the record may have changed or gone since the list was
// loaded.
void TenantsPage::load_selected_tenant() {
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid())
        return;
    const qint64 tenant_id = selected.toLongLong();
    QStringList record;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT full_name, company_name, tax_number, phone, email, "
                                  "address, notes, email_consent FROM tenants WHERE id = ?");
        // Parameters are numbered from 1, while the result columns read below are numbered from 0.
        statement.bind(1, tenant_id);
        if (statement.step()) {
            // The bound of 8 matches the SELECT list. `record` therefore ends up with eight
            // entries or, when no row was found, none, which is what the isEmpty test below relies
            // on.
            for (int column = 0; column < 8; ++column)
                record << (statement.is_null(column) ? QString() : statement.text(column));
        }
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση του ενοικιαστή."), error.message());
        return;
    }
    if (record.isEmpty()) {
        warn(tr("Δεν βρέθηκε"), tr("Ο ενοικιαστής δεν υπάρχει πλέον στη βάση."));
        clear_form();
        load_tenants();
        return;
    }
    m_full_name->setText(record[0]);
    m_company_name->setText(record[1]);
    m_tax_number->setText(record[2]);
    m_phone->setText(record[3]);
    m_email->setText(record[4]);
    m_address->setText(record[5]);
    m_notes->setPlainText(record[6]);
    // A NULL consent was read as an empty string, and toInt() gives 0 for that, so it shows as
    // unchecked.
    m_email_consent->setChecked(record[7].toInt() != 0);
    // The id must be set before the next two calls: set_edit_mode(true) dereferences it and
    // show_mail_log looks up the log by it.
    m_selected_tenant_id = tenant_id;
    set_edit_mode(true);
    show_mail_log();
    m_full_name->setFocus();
}

void TenantsPage::update_tenant() {
    if (!m_selected_tenant_id) {
        warn(tr("Δεν έχει επιλεγεί ενοικιαστής"),
             tr("Επίλεξε πρώτα έναν ενοικιαστή από τον πίνακα."));
        return;
    }
    const FormValues values = get_form_values();
    if (!validate_form(values))
        return;
    // Carries the result out of the try block, so that the connection and transaction have gone
    // out of scope before a message box waits for the user.
    bool vanished = false;
    try {
        core::Connection connection = core::get_connection();
        core::Transaction transaction(connection);
        // Nine placeholders take nine values in order, the id last for the WHERE clause. A result
        // of 0 means no tenant has that id any more, and the transaction is then left uncommitted.
        const int changed = connection.run(
            "UPDATE tenants SET full_name = ?, company_name = ?, tax_number = ?, phone = ?, "
            "email = ?, address = ?, notes = ?, email_consent = ? WHERE id = ?",
            {values.full_name, values.company_name, values.tax_number, values.phone, values.email,
             values.address, values.notes, values.email_consent ? 1 : 0, *m_selected_tenant_id});
        if (changed == 0)
            vanished = true;
        else
            transaction.commit();
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν έγινε η ενημέρωση."), error.message());
        return;
    }
    if (vanished) {
        warn(tr("Δεν βρέθηκε"), tr("Ο ενοικιαστής δεν βρέθηκε στη βάση."));
    } else {
        m_dialogs.information(this, tr("Επιτυχία"),
                              tr("Τα στοιχεία του ενοικιαστή ενημερώθηκαν επιτυχώς."));
    }
    // Runs for a vanished tenant as well as an updated one: the edited values are dropped and the
    // reload brings the list up to date. A database error returns earlier and keeps the form.
    clear_form();
    load_tenants();
}

void TenantsPage::delete_tenant() {
    if (!m_selected_tenant_id) {
        warn(tr("Δεν έχει επιλεγεί ενοικιαστής"),
             tr("Επίλεξε πρώτα έναν ενοικιαστή από τον πίνακα."));
        return;
    }
    // Builds the label for the question from the form fields, for example "Name - Company", or
    // just "Name" without a company. The record itself is chosen by the id alone.
    QString description = m_full_name->text();
    if (!m_company_name->text().isEmpty())
        description += " - " + m_company_name->text();
    const QString question =
        tr("Θέλεις σίγουρα να διαγράψεις τον ενοικιαστή") + ":\n\n" + description;
    const BinDeletion deletion =
        delete_into_bin(this, m_dialogs, core::BinKind::Tenant, *m_selected_tenant_id,
                        tr("Επιβεβαίωση διαγραφής"), question);
    // Cancelled, Blocked and Failed return with the tenant still open in the form. Vanished and
    // Moved leave the switch by break, so the form is cleared and the list reloaded: the record is
    // gone in both cases.
    switch (deletion.outcome) {
    case BinDeletion::Outcome::Cancelled:
    case BinDeletion::Outcome::Blocked:
        return;
    case BinDeletion::Outcome::Failed:
        show_database_error(tr("Δεν έγινε η διαγραφή."), deletion.error);
        return;
    case BinDeletion::Outcome::Vanished:
        warn(tr("Δεν βρέθηκε"), tr("Ο ενοικιαστής δεν βρέθηκε στη βάση."));
        break;
    case BinDeletion::Outcome::Moved:
        m_dialogs.information(this, tr("Επιτυχία"), tr("Ο ενοικιαστής διαγράφηκε επιτυχώς."));
        break;
    }
    clear_form();
    load_tenants();
}

// Returns the page to typing a new tenant. It does not reload the table, so callers that changed
// data call load_tenants themselves.
void TenantsPage::clear_form() {
    for (QLineEdit* edit : {m_full_name, m_company_name, m_tax_number, m_phone, m_email, m_address})
        edit->clear();
    m_notes->clear();
    m_email_consent->setChecked(false);
    m_mail_log->clear();
    m_mail_log->hide();
    // Reset before set_edit_mode(false), so that the id and the form's mode agree from here on.
    m_selected_tenant_id.reset();
    set_edit_mode(false);
    m_table->clearSelection();
    // In Qt clearSelection leaves the current item in place, so it is dropped separately.
    m_table->setCurrentItem(nullptr);
    m_full_name->setFocus();
}

void TenantsPage::show_mail_log() {
    std::vector<core::MailLogEntry> entries;
    try {
        if (m_selected_tenant_id)
            entries = core::tenant_mail_log(*m_selected_tenant_id);
    } catch (const std::exception&) {
        entries.clear(); // a log that cannot be read is not shown; the form still works
    }
    QStringList lines;
    for (const core::MailLogEntry& entry : entries) {
        // At most eight entries are shown; with twelve in the log, the first eight are listed in
        // the order they were returned.
        if (lines.size() == 8)
            break;
        // An empty outcome is shown as sent; any other text is shown as it stands.
        lines << entry.sent_at + QStringLiteral(" · ") + entry.recipient + QStringLiteral(" · ") +
                     entry.document + QStringLiteral(" · ") +
                     (entry.outcome.isEmpty() ? tr("Στάλθηκε") : entry.outcome);
    }
    // The heading is set even when there are no entries, but the label is then hidden, so it never
    // appears alone.
    m_mail_log->setText(tr("Αποστολές με e-mail") + QStringLiteral(":\n") + lines.join('\n'));
    m_mail_log->setVisible(!lines.isEmpty());
}

// Switches caption, buttons and visibility between a new and an existing tenant. With `editing`
// true, m_selected_tenant_id must already be set, because it is dereferenced for both the caption
// and the anonymisation check.
void TenantsPage::set_edit_mode(bool editing) {
    m_form_caption->setText(editing ? tr("Επεξεργασία ενοικιαστή #") +
                                          QString::number(*m_selected_tenant_id)
                                    : tr("Νέος ενοικιαστής"));
    show_form_mode(m_buttons, editing,
                   editing ? tr("Ενημέρωση ενοικιαστή") : tr("Αποθήκευση ενοικιαστή"));
    m_export_button->setVisible(editing);
    // Starts as false and stays so if the check throws: anonymising is offered only when the rules
    // were read and allow it.
    bool former = false;
    if (editing) {
        try {
            former = core::check_anonymisation(*m_selected_tenant_id, core::anonymise_after_years())
                         .allowed;
        } catch (const std::exception&) {
            former = false;
        }
    }
    m_anonymise_button->setVisible(former);
}

// Works in two guarded steps, with the save dialog between them: first the suggested path is
// built, then the archive is written. Either can fail, and each reports its own error.
void TenantsPage::export_tenant_data() {
    if (!m_selected_tenant_id)
        return;
    QString suggested;
    try {
        suggested = QDir(core::get_reports_folder())
                        .filePath(core::tenant_export_file_name(*m_selected_tenant_id));
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Εξαγωγή δεδομένων"), QString::fromUtf8(error.what()));
        return;
    }
    const QString target =
        m_dialogs.save_file(this, tr("Εξαγωγή δεδομένων"), suggested, "ZIP (*.zip)");
    // An empty path means the save dialog was cancelled, so nothing is written or reported.
    if (target.isEmpty())
        return;
    try {
        // The message shows the path returned by the export, not the one chosen in the dialog.
        const QString written = core::export_tenant_data(*m_selected_tenant_id, target);
        m_dialogs.information(this, tr("Εξαγωγή δεδομένων"),
                              tr("Όλα τα δεδομένα του ενοικιαστή γράφτηκαν στο:\n%1")
                                  .arg(QDir::toNativeSeparators(written)));
    } catch (const core::PersonalDataError& error) {
        m_dialogs.error(this, tr("Εξαγωγή δεδομένων"), error.message());
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν έγινε η εξαγωγή."), error.message());
    }
}

// Asks first, since this cannot be undone; any answer but yes returns before anything is changed.
void TenantsPage::anonymise_tenant() {
    if (!m_selected_tenant_id)
        return;
    const QString question =
        tr("Να ανωνυμοποιηθεί ο ενοικιαστής:") + "\n\n" + m_full_name->text() + "\n\n" +
        tr("Το όνομα, ο ΑΦΜ, τα στοιχεία επικοινωνίας και οι σημειώσεις σβήνονται και τα "
           "έγγραφα των συμφωνητικών του διαγράφονται· τα ποσά μένουν όπως είναι.") +
        "\n\n" + tr("Η ενέργεια αυτή δεν μπορεί να αναιρεθεί.");
    if (!m_dialogs.ask_yes_no(this, tr("Ανωνυμοποίηση"), question))
        return;
    try {
        core::anonymise_tenant(*m_selected_tenant_id);
    } catch (const core::PersonalDataError& error) {
        warn(tr("Δεν έγινε η ανωνυμοποίηση"), error.message());
        return;
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν έγινε η ανωνυμοποίηση."), error.message());
        return;
    }
    m_dialogs.information(this, tr("Επιτυχία"), tr("Ο ενοικιαστής ανωνυμοποιήθηκε."));
    // The fields still hold the old personal data here. Clearing them keeps it off the screen and
    // prevents a later save from writing it back; the reload does the same for the table row.
    clear_form();
    load_tenants();
}

// Goes by the tenant open in the form and ignores a row merely selected in the table. The id may
// be empty, and the label falls back to a general word when the name field is empty.
void TenantsPage::open_tenant_history() {
    const QString name = m_full_name->text();
    show_contract_history(window(), m_dialogs,
                          {.property_id = std::nullopt,
                           .tenant_id = m_selected_tenant_id,
                           .subject_label = name.isEmpty() ? tr("Ενοικιαστής") : name});
}

void TenantsPage::open_tenant_statement() {
    // The tenant being edited, else the row selected in the table.
    std::optional<qint64> tenant_id = m_selected_tenant_id;
    // The tenant in the form wins: editing tenant 3 with row 7 selected opens the statement of 3.
    // The row counts only when nothing is being edited, and with neither an empty id is passed on.
    if (const QVariant selected = m_table->selected_id(); !tenant_id && selected.isValid())
        tenant_id = selected.toLongLong();
    show_tenant_statement(window(), m_dialogs, tenant_id);
}

// Empties the table, then gathers all rows before adding them in one call. Highest id first puts
// the latest added tenants on top.
void TenantsPage::load_tenants() {
    m_table->clear_rows();
    QVector<DataTable::Row> rows;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT id, full_name, company_name, tax_number, phone, email, "
                                  "address FROM tenants ORDER BY id DESC");
        while (statement.step()) {
            QStringList values{QString::number(statement.integer(0))};
            // Column 0 is the id, already converted above, so the text columns run from 1 to 6. A
            // NULL becomes an empty cell.
            for (int column = 1; column < 7; ++column)
                values << (statement.is_null(column) ? QString() : statement.text(column));
            // The id is stored beside the displayed strings, so a row's tenant need not be parsed
            // back from its text. The default QColor is an invalid colour, so no colour is set.
            rows.push_back({values, statement.integer(0), QColor()});
        }
    } catch (const core::DbError& error) {
        // Rows read before the error are still shown, and the message follows.
        m_table->add_rows(rows);
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των ενοικιαστών."), error.message());
        return;
    }
    m_table->add_rows(rows);
}

bool TenantsPage::refresh_page() {
    // The list read again. A new tenant being typed stays as typed; a tenant open for
    // editing is let go, as the record may have changed.
    load_tenants();
    if (m_selected_tenant_id)
        clear_form();
    return true;
}

QWidget* show_tenants(QWidget* content_area, const PageContext& context) {
    clear_area(content_area);
    try {
        // Comes before the page is built because the list, load and save queries all name
        // company_name. If it fails, the error is shown and the page is still opened.
        core::ensure_company_name_column();
    } catch (const core::DbError& error) {
        context.dialogs.error(
            content_area, QCoreApplication::translate("ui::TenantsPage", "Σφάλμα βάσης δεδομένων"),
            QCoreApplication::translate(
                "ui::TenantsPage", "Δεν ήταν δυνατή η προσθήκη του πεδίου επωνυμίας εταιρείας.") +
                "\n\n" + error.message());
    }
    auto* page = new TenantsPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_tenants();
    // The name field is a private member, so it is looked up by object name.
    if (auto* name = page->findChild<QLineEdit*>("full_name_edit"))
        name->setFocus();
    return page;
}

} // namespace ui
