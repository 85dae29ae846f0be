/*
 * Runs the page where properties are listed, added, edited and deleted, together with their energy
 * certificate and photos. Activating a table row reads the record into the form, and the presence
 * of m_selected_property_id then decides whether saving updates that record or inserts a new one.
 * Certificate and photo choices are only remembered in members until saving, when the sources are
 * copied into the data folder inside the same transaction as the rows. Files an update replaces
 * are deleted after its commit. After a successful write the form is emptied and the table read
 * again.
 */
#include "screens/properties/properties_page.h"

#include "screens/common/bin_delete.h"
#include "screens/owners/property_tax_dialog.h"

#include "app/dialogs.h"
#include "core/files/files.h"
#include "base/formats.h"
#include "base/paths.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/page_kit.h"
#include "screens/common/record_form.h"
#include "screens/contract_history/contract_history.h"
#include "screens/import/import_window.h"
#include "screens/page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The same name locates the folder for copying, goes into core::stored_path for the path kept in
// the database, and limits deletion in delete_property_file, so the three uses have to agree.
const char* const FILES_FOLDER = "properties_files";

// These codes are what goes into the property_type and status columns. Renaming one leaves
// existing rows with the old code, which show_code then has to add as an extra choice. The form
// falls back to "apartment" and "available" for empty values.
const QStringList PROPERTY_TYPES = {"apartment", "house",   "office", "shop",
                                    "warehouse", "parking", "plot",   "other"};
const QStringList PROPERTY_STATUSES = {"available", "rented", "renovation"};

// Empty text, never SQL NULL, for the text columns the form writes.
QString stored_text(const QString& text) {
    // A default-constructed QString is null while "" is merely empty; both answer true to
    // isEmpty(), so the test has to be isNull().
    return text.isNull() ? QStringLiteral("") : text;
}

// Compares with SQLite's extended result codes. A plain SQLITE_CONSTRAINT, or another kind such as
// a foreign key or NOT NULL violation, gives false and is reported as a general database error.
bool is_duplicate_code(const core::DbError& error) {
    return error.code() == SQLITE_CONSTRAINT_UNIQUE || error.code() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// Shows a stored code in a drop-down even when the drop-down does not offer it (a status
// such as `maintenance` written elsewhere), so that saving the form keeps it.
void show_code(CodeCombo* combo, const QStringList& offered, const QString& value) {
    // The extra choice lasts for one record. After "maintenance" the status list holds four
    // entries; when the next record is "rented", the choices differ from the offered three and are
    // put back.
    if (!offered.contains(value))
        combo->set_choices(QStringList(offered) << value);
    else if (combo->choices() != offered)
        combo->set_choices(offered);
    // Set last, because the choices have to contain the value before it can be made current.
    combo->set_current_value(value);
}

// Works on the text of the path alone, so it gives a name even when the file no longer exists, and
// an empty string for an empty path.
QString file_base_name(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

// Keeps the source as a QString beside the what() text, so that show_copy_error can display the
// path in native form without taking the message apart.
FileCopyError::FileCopyError(const QString& source)
    : std::runtime_error("cannot copy " + source.toStdString()), m_source(source) {
}

// May throw std::runtime_error when the folder cannot be made; both callers here catch it.
QString properties_files_folder() {
    return core::data_subfolder(FILES_FOLDER);
}

// Builds a name without looking at the disk. Whether the name is free is checked by
// create_property_file_copy, which supplies a new suffix for each try.
QString property_copy_name(const QString& file_name, const QString& prefix, const QString& unique) {
    return core::stored_copy_name(file_name, prefix, prefix, unique);
}

// Copies a chosen file into the properties folder and returns the path to store in the database,
// not the absolute path of the copy. Each failure it detects is thrown as FileCopyError carrying
// the source, so callers need one handler for a missing source, an unavailable folder and a failed
// copy.
QString create_property_file_copy(const QString& source, const QString& prefix) {
    const QFileInfo source_info(source);
    // Also false for a directory and for a path that does not exist, so both end here before a
    // target name is made.
    if (!source_info.isFile())
        throw FileCopyError(source);
    QString folder;
    try {
        folder = properties_files_folder();
    } catch (const std::runtime_error&) {
        throw FileCopyError(source);
    }
    QString target;
    // The suffix is asked for again on each pass, so a name that is already taken leads to a
    // different candidate instead of overwriting an earlier copy.
    do {
        target = QDir(folder).filePath(
            property_copy_name(source_info.fileName(), prefix, core::unique_file_suffix()));
    } while (QFileInfo::exists(target));
    // A non-empty result is the failure case here; its text is not passed on, as the exception
    // names only the source.
    if (!core::copy_keeping_times(source, target).isEmpty())
        throw FileCopyError(source);
    return core::stored_path(FILES_FOLDER, QFileInfo(target).fileName());
}

// Takes the path as stored in the record and passes the properties folder along with it.
// update_property calls this once its transaction is committed, when the saved record no longer
// uses the file.
void delete_property_file(const QString& stored_path) {
    core::delete_file_inside(stored_path, QDir(core::get_app_root()).filePath(FILES_FOLDER));
}

// Gives the area in a form independent of the interface language, for the edit field: 85 becomes
// "85.0" and 72.5 stays "72.5". NULL gives an empty text, and a value stored as text is returned
// unchanged, so the user sees exactly what the column holds.
QString area_text(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const double number = value.toDouble();
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    // The ".0" is added only to plain whole numbers. With an exponent it would spoil the number,
    // as in "1e+20.0", and "inf" or "nan" cannot take decimals.
    if (std::isfinite(number) && !text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

namespace {

// The area as the list shows it, in the interface language: "85,0" and "72,5" in Greek,
// "85.0" in English; the decimals typed, at least one.
QString shown_area(const QVariant& value) {
    // The cases that are not a finite number are left to area_text, so that the list and the form
    // show them alike.
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::QString)
        return area_text(value);
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return area_text(value);
    const QString shortest = QString::number(number, 'g', QLocale::FloatingPointShortest);
    // QString::number writes a point in every locale, so searching for '.' holds in Greek too; the
    // language's own separator comes in with core::shown_number.
    const qsizetype point = shortest.indexOf('.');
    // Counts the digits after the point: "72.25" has length 5 with the point at 2, so 5 - 2 - 1 =
    // 2 decimals. "85" has no point and gets 1, as does a number in exponent form. The clamp below
    // limits longer fractions, so 1.2345678 is shown with 6 decimals.
    const int decimals = point < 0 || shortest.contains('e') ? 1 : int(shortest.size() - point - 1);
    return core::shown_number(number, std::clamp(decimals, 1, 6));
}

} // namespace

// Builds the widgets but reads no records; show_properties calls load_properties after the page is
// mounted. m_dialogs comes from the context and is used by every message and file choice on the
// page.
PropertiesPage::PropertiesPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("properties_page");
    try {
        properties_files_folder();
    } catch (const std::runtime_error&) {
        // A folder that cannot be made shows up as a copy failure when a file is saved.
    }
    build();
}

// Creates the widgets the other methods rely on. The members have to be set before the closing
// calls, since set_edit_mode uses the caption and the buttons, and refresh_certificate_label the
// label made by build_certificate_controls.
void PropertiesPage::build() {
    RecordPage parts = build_record_page(
        this, tr("Ακίνητα"),
        tr("Πρόσθεσε νέο ακίνητο ή επίλεξε ένα από τον πίνακα για επεξεργασία."), tr("Νέο ακίνητο"),
        tr("Καταχωρημένα ακίνητα"), tr("Κάνε διπλό κλικ σε ένα ακίνητο για να το επεξεργαστείς."));
    m_form_caption = parts.form_caption;
    m_scroll = parts.scroll;

    // "Import…" beside the table's caption: records from a spreadsheet join the table.
    auto* caption_row = new QHBoxLayout;
    // The caption is taken out of the table layout first, because it moves into the new row, which
    // is then inserted at index 0 to stand above the table.
    parts.table_layout->removeWidget(parts.table_caption);
    caption_row->addWidget(parts.table_caption);
    caption_row->addStretch(1);
    QPushButton* import =
        coloured_button(tr("Εισαγωγή…"), "#475569", "#334155", 9, true, "import_button", 12, 5);
    // The callback reloads the table and leaves the form alone, so a property being typed or
    // edited survives an import.
    connect(import, &QPushButton::clicked, this,
            [this] { open_import_window(m_dialogs, this, [this] { load_properties(); }); });
    caption_row->addWidget(import);
    parts.table_layout->insertLayout(0, caption_row);

    auto* history = flat_button(tr("Ιστορικό Συμφωνητικών"), looks::history, "history_button");
    connect(history, &QPushButton::clicked, this, &PropertiesPage::open_property_history);
    parts.form_top->addWidget(history);
    auto* tax = flat_button(tr("Στοιχεία Ε2"), looks::history, "property_tax_button");
    connect(tax, &QPushButton::clicked, this, &PropertiesPage::open_property_tax);
    parts.form_top->addWidget(tax);

    QVBoxLayout* fields = parts.fields;
    m_code = new QLineEdit;
    m_code->setObjectName("code_edit");
    add_field(fields, tr("Κωδικός *"), m_code);

    m_type = new CodeCombo;
    m_type->setObjectName("type_combo");
    m_type->set_choices(PROPERTY_TYPES);
    add_field(fields, tr("Τύπος ακινήτου *"), m_type);

    // The registry code with its hint under it.
    auto* registry = new QWidget;
    auto* registry_layout = new QVBoxLayout(registry);
    registry_layout->setContentsMargins(0, 0, 0, 0);
    registry_layout->setSpacing(3);
    m_registry_code = new QLineEdit;
    m_registry_code->setObjectName("registry_code_edit");
    registry_layout->addWidget(m_registry_code);
    // The hint has its own label inside a small container, so that add_field can treat the edit
    // and its hint as a single field.
    auto* hint = new WrappedLabel(
        tr("π.χ. ΑΤΑΚ, Land Registry Title Number, Parcel Number — ανάλογα με τη χώρα"), 220);
    hint->setObjectName("registry_hint");
    hint->setStyleSheet("font-size: 8pt; color: #6b7280;");
    registry_layout->addWidget(hint);
    add_field(fields, tr("Κωδικός Ιδιοκτησίας"), registry);

    m_address = new QLineEdit;
    m_address->setObjectName("address_edit");
    add_field(fields, tr("Διεύθυνση *"), m_address);
    m_floor = new QLineEdit;
    m_floor->setObjectName("floor_edit");
    add_field(fields, tr("Όροφος"), m_floor);
    m_area = new QLineEdit;
    m_area->setObjectName("area_edit");
    add_field(fields, tr("Τετραγωνικά μέτρα"), m_area);

    m_status = new CodeCombo;
    m_status->setObjectName("status_combo");
    m_status->set_choices(PROPERTY_STATUSES);
    add_field(fields, tr("Κατάσταση"), m_status);

    add_field(fields, tr("Πιστοποιητικό Ενεργειακής Απόδοσης"), build_certificate_controls());
    add_field(fields, tr("Φωτογραφίες ακινήτου"), build_photo_controls());

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_edit");
    // Room for five text lines plus 14 pixels for frame and margins: a line spacing of 16 gives 5
    // * 16 + 14 = 94 pixels. Using the font's metrics keeps the five lines at other font sizes.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 5 + 14);
    add_field(fields, tr("Παρατηρήσεις"), m_notes);

    m_buttons = add_form_buttons(fields, tr("Διαγραφή ακινήτου"));
    connect(m_buttons.save, &QPushButton::clicked, this, &PropertiesPage::on_save_clicked);
    // Clear and cancel do the same: clear_form also leaves edit mode, so cancelling an edit
    // returns to an empty form for a new property.
    connect(m_buttons.clear, &QPushButton::clicked, this, &PropertiesPage::clear_form);
    connect(m_buttons.cancel, &QPushButton::clicked, this, &PropertiesPage::clear_form);
    connect(m_buttons.remove, &QPushButton::clicked, this, &PropertiesPage::delete_property);
    fields->addStretch(1);

    // The order of the columns is tied to the cells built in load_properties, and
    // open_property_history reads the code from column 1. Moving a column means changing all three
    // places.
    m_table = new DataTable({{"ID", 45, ColumnKind::UserData},
                             {"Κωδικός", 90, ColumnKind::UserData},
                             {"Τύπος", 110, ColumnKind::ProgramText},
                             {"Διεύθυνση", 220, ColumnKind::UserData},
                             {"Όροφος", 70, ColumnKind::UserData},
                             {"Τ.μ.", 70, ColumnKind::UserData},
                             {"Κατάσταση", 120, ColumnKind::ProgramText}});
    m_table->setObjectName("properties_table");
    fit_columns(m_table, 1);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The id passed with the signal is ignored; load_selected_property asks the table for its
    // selected row instead.
    connect(m_table, &DataTable::row_activated, this,
            [this](const QVariant&) { load_selected_property(); });
    parts.table_layout->addWidget(m_table, 1);

    set_edit_mode(false);
    refresh_certificate_label();
    // A zero timer fires once control is back in the event loop, after the widgets have been
    // built. Having the page as context object drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_scroll->verticalScrollBar()->setValue(0); });
}

// The buttons change only the pending state in m_new_certificate and m_certificate_removed; the
// label shows the outcome that saving would have.
QWidget* PropertiesPage::build_certificate_controls() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_certificate_label = new QLabel;
    // Plain text keeps Qt from reading a file name that contains something like "<b>" as rich
    // text.
    m_certificate_label->setTextFormat(Qt::PlainText);
    m_certificate_label->setObjectName("certificate_label");
    m_certificate_label->setWordWrap(true);
    m_certificate_label->setMaximumWidth(220);
    m_certificate_label->setStyleSheet("font-size: 9pt; color: #374151;");
    layout->addWidget(m_certificate_label);
    auto* choose = flat_button(tr("Επιλογή"), looks::file, "certificate_choose_button");
    auto* open = flat_button(tr("Άνοιγμα"), looks::file, "certificate_open_button");
    auto* remove = flat_button(tr("Αφαίρεση"), looks::file, "certificate_remove_button");
    connect(choose, &QPushButton::clicked, this, &PropertiesPage::choose_energy_certificate);
    connect(open, &QPushButton::clicked, this, &PropertiesPage::open_energy_certificate);
    connect(remove, &QPushButton::clicked, this, &PropertiesPage::remove_energy_certificate);
    layout->addWidget(button_row({choose, open, remove}));
    return box;
}

// The list shows m_property_photos row by row. Single selection matters, since opening and
// removing work on the one current row.
QWidget* PropertiesPage::build_photo_controls() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_photo_list = new QListWidget;
    m_photo_list->setObjectName("photo_list");
    m_photo_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_photo_list->setFixedHeight(m_photo_list->fontMetrics().lineSpacing() * 5 + 16);
    layout->addWidget(m_photo_list);
    auto* add = flat_button(tr("Προσθήκη"), looks::file, "photo_add_button");
    auto* open = flat_button(tr("Άνοιγμα"), looks::file, "photo_open_button");
    auto* remove = flat_button(tr("Αφαίρεση"), looks::file, "photo_remove_button");
    connect(add, &QPushButton::clicked, this, &PropertiesPage::add_photos);
    connect(open, &QPushButton::clicked, this, &PropertiesPage::open_selected_photo);
    connect(remove, &QPushButton::clicked, this, &PropertiesPage::remove_selected_photo);
    layout->addWidget(button_row({add, open, remove}));
    return box;
}

// Reads the widgets without checking them. The area stays as typed text; square_meters is filled
// in by validate_form, so the values are ready for the database only after that call has returned
// true.
PropertiesPage::FormValues PropertiesPage::get_form_values() const {
    FormValues values;
    values.code = stored_text(m_code->text().trimmed());
    values.property_type = stored_text(m_type->current_value());
    values.address = stored_text(m_address->text().trimmed());
    values.floor = stored_text(m_floor->text().trimmed());
    // Not passed through stored_text, because this text is not written to the database itself,
    // only the number parsed from it.
    values.area = m_area->text().trimmed();
    values.status = stored_text(m_status->current_value());
    values.notes = stored_text(m_notes->toPlainText().trimmed());
    values.registry_code = stored_text(m_registry_code->text().trimmed());
    return values;
}

// The focus moves after the message call, so the cursor ends in the field to correct. Without a
// field the focus is left alone.
void PropertiesPage::warn(const QString& title, const QString& text, QWidget* focus) {
    m_dialogs.warning(this, title, text);
    if (focus)
        focus_field(focus);
}

// Stops at the first problem, so the user gets one message at a time. On success it has also set
// values.square_meters, which is why it takes the values by non-const reference.
bool PropertiesPage::validate_form(FormValues& values) {
    if (values.code.isEmpty()) {
        warn(tr("Λείπει ο κωδικός"), tr("Γράψε έναν κωδικό για το ακίνητο."), m_code);
        return false;
    }
    if (values.property_type.isEmpty()) {
        warn(tr("Λείπει ο τύπος"), tr("Επίλεξε τον τύπο του ακινήτου."), m_type);
        return false;
    }
    if (values.address.isEmpty()) {
        warn(tr("Λείπει η διεύθυνση"), tr("Γράψε τη διεύθυνση του ακινήτου."), m_address);
        return false;
    }
    // An empty area is allowed and leaves an invalid QVariant, which keeps "not given" apart from
    // a number.
    values.square_meters = QVariant();
    if (!values.area.isEmpty()) {
        const std::optional<double> area = core::parse_decimal_comma(values.area);
        // Zero and negative numbers are refused, as are infinity and NaN. The isfinite test is
        // needed for NaN, because NaN <= 0 is false and would otherwise pass.
        if (!area || !std::isfinite(*area) || *area <= 0) {
            m_dialogs.error(this, tr("Λανθασμένα τετραγωνικά"),
                            tr("Τα τετραγωνικά πρέπει να είναι θετικός αριθμός."));
            focus_field(m_area);
            return false;
        }
        values.square_meters = *area;
    }
    return true;
}

void PropertiesPage::show_database_error(const QString& sentence, const QString& error) {
    m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), sentence + "\n" + error);
}

void PropertiesPage::show_copy_error(const FileCopyError& error) {
    m_dialogs.error(this, tr("Σφάλμα"),
                    tr("Δεν ήταν δυνατή η αντιγραφή του αρχείου:") + "\n" +
                        QDir::toNativeSeparators(error.source()));
}

// One button serves both modes. The id is set by load_selected_property and dropped by clear_form,
// so it tells which of the two the form holds.
void PropertiesPage::on_save_clicked() {
    if (m_selected_property_id)
        update_property();
    else
        save_property();
}

// Applies the pending photo changes on the caller's connection, within its transaction, and
// returns the stored paths of the removed photos. The files are not deleted here, as the
// transaction can still fail; the caller does that after commit. A failed copy throws
// FileCopyError, which takes the caller past its commit.
QStringList PropertiesPage::save_property_photos(core::Connection& connection, qint64 property_id) {
    QStringList obsolete;
    for (const qint64 photo_id : m_removed_photo_ids) {
        // The path has to be read before the row is deleted. A null result, from a row already
        // gone or a path that is NULL, adds nothing to the list.
        const QVariant path =
            connection.scalar("SELECT file_path FROM property_photos WHERE id = ?", {photo_id});
        if (!path.isNull())
            obsolete << path.toString();
        connection.run("DELETE FROM property_photos WHERE id = ?", {photo_id});
    }
    for (const PhotoEntry& entry : m_property_photos) {
        // An entry with an id already has its row and its copy. Skipping it means that saving an
        // unchanged record copies no photos again.
        if (entry.id || entry.source.isEmpty())
            continue;
        const QString copy = create_property_file_copy(entry.source, "photo");
        connection.run("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)",
                       {property_id, copy});
    }
    return obsolete;
}

// Inserts a new property with its certificate and photos in one transaction. On any error handled
// here the method returns with the form untouched, so the user can correct it and save again; the
// form is cleared only after success.
void PropertiesPage::save_property() {
    FormValues values = get_form_values();
    if (!validate_form(values))
        return;
    try {
        core::Connection connection = core::get_connection();
        // Declared after the connection and therefore destroyed before it, so the transaction ends
        // while its connection still exists.
        core::Transaction transaction(connection);
        const QString certificate = m_new_certificate.isEmpty()
                                        ? QStringLiteral("")
                                        : create_property_file_copy(m_new_certificate, "energy");
        connection.run("INSERT INTO properties (code, property_type, address, floor, "
                       "square_meters, status, notes, energy_certificate_path, registry_code) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {values.code, values.property_type, values.address, values.floor,
                        values.square_meters, values.status, values.notes, certificate,
                        values.registry_code});
        // The id is read right after the property's INSERT, as each photo INSERT would change it.
        // The returned paths can be ignored: only photos loaded with an existing record have ids
        // to remove.
        save_property_photos(connection, connection.last_insert_id());
        transaction.commit();
    } catch (const core::DbError& error) {
        if (is_duplicate_code(error))
            m_dialogs.error(this, tr("Υπάρχει ήδη"),
                            tr("Υπάρχει ήδη ακίνητο με αυτόν τον κωδικό."));
        else
            show_database_error(tr("Δεν ήταν δυνατή η αποθήκευση:"), error.message());
        return;
    } catch (const FileCopyError& error) {
        show_copy_error(error);
        return;
    }
    m_dialogs.information(this, tr("Επιτυχία"), tr("Το ακίνητο αποθηκεύτηκε επιτυχώς."));
    clear_form();
    load_properties();
}

// Reads the whole record before touching the form, so a database error leaves what was there as it
// was. A record that has disappeared is reported, the table is read again and the form emptied.
void PropertiesPage::load_selected_property() {
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid())
        return;
    const qint64 property_id = selected.toLongLong();
    bool found = false;
    QVariantList record;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT code, property_type, address, floor, square_meters, "
                                  "status, notes, energy_certificate_path, registry_code "
                                  "FROM properties WHERE id = ?");
        statement.bind(1, property_id);
        if (statement.step()) {
            found = true;
            // The count and the indexes below follow the SELECT list: 4 is the area, 7 the
            // certificate path, 8 the registry code. Result columns start at 0, although the bound
            // parameter starts at 1.
            for (int column = 0; column < 9; ++column)
                record << statement.value(column);
        }
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση του ακινήτου:"), error.message());
        return;
    }
    if (!found) {
        warn(tr("Δεν βρέθηκε"), tr("Το ακίνητο δεν υπάρχει πλέον στη βάση."));
        load_properties();
        clear_form();
        return;
    }
    const auto text = [&record](int column) {
        return record[column].isNull() ? QString() : record[column].toString();
    };
    m_code->setText(text(0));
    show_code(m_type, PROPERTY_TYPES, text(1).isEmpty() ? "apartment" : text(1));
    m_address->setText(text(2));
    m_floor->setText(text(3));
    // Uses area_text and not the list's localized form, so the field shows the decimals the record
    // holds, up to the shortest exact form.
    m_area->setText(area_text(record[4]));
    show_code(m_status, PROPERTY_STATUSES, text(5).isEmpty() ? "available" : text(5));
    m_notes->setPlainText(text(6));
    m_registry_code->setText(text(8));

    // Three members describe the certificate: the path in the record, a newly chosen source not
    // yet copied, and a mark that the stored one is to go. Resetting the last two keeps choices
    // made for the previous property from reaching this one.
    m_stored_certificate = text(7);
    m_new_certificate.clear();
    m_certificate_removed = false;
    refresh_certificate_label();

    // Set before set_edit_mode(true), which reads the id for the caption.
    m_selected_property_id = property_id;
    load_property_photos(property_id);
    set_edit_mode(true);
    m_code->setFocus();
}

// Writes the form over the opened record. Paths of replaced or removed files are gathered during
// the transaction and the files deleted after it, so a failed update leaves the old files in place
// for the old rows.
void PropertiesPage::update_property() {
    if (!m_selected_property_id) {
        warn(tr("Δεν έχει επιλεγεί ακίνητο"), tr("Επίλεξε πρώτα ένα ακίνητο από τον πίνακα."));
        return;
    }
    FormValues values = get_form_values();
    if (!validate_form(values))
        return;
    QStringList obsolete;
    bool vanished = false;
    try {
        core::Connection connection = core::get_connection();
        core::Transaction transaction(connection);
        // Without a new choice or a removal, the stored path is written back unchanged. In the
        // other two cases the old path is remembered as well, so that its file can be deleted
        // later.
        QString certificate = stored_text(m_stored_certificate);
        QString old_certificate;
        if (!m_new_certificate.isEmpty()) {
            certificate = create_property_file_copy(m_new_certificate, "energy");
            old_certificate = m_stored_certificate;
        } else if (m_certificate_removed) {
            certificate = QStringLiteral("");
            old_certificate = m_stored_certificate;
        }
        const int changed = connection.run(
            "UPDATE properties SET code = ?, property_type = ?, address = ?, floor = ?, "
            "square_meters = ?, status = ?, notes = ?, energy_certificate_path = ?, "
            "registry_code = ? WHERE id = ?",
            {values.code, values.property_type, values.address, values.floor, values.square_meters,
             values.status, values.notes, certificate, values.registry_code,
             *m_selected_property_id});
        // SQLite counts a matched row even if its values stay the same, so 0 means that no row has
        // this id and not that nothing was edited. The flag moves the message out of the try
        // block, after the transaction and the connection have ended.
        if (changed == 0) {
            vanished = true;
        } else {
            obsolete = save_property_photos(connection, *m_selected_property_id);
            // Empty when the record had no certificate before, in which case there is no file to
            // delete.
            if (!old_certificate.isEmpty())
                obsolete << old_certificate;
            transaction.commit();
        }
    } catch (const core::DbError& error) {
        if (is_duplicate_code(error))
            m_dialogs.error(this, tr("Υπάρχει ήδη"),
                            tr("Υπάρχει ήδη άλλο ακίνητο με αυτόν τον κωδικό."));
        else
            show_database_error(tr("Δεν ήταν δυνατή η ενημέρωση:"), error.message());
        return;
    } catch (const FileCopyError& error) {
        show_copy_error(error);
        return;
    }
    if (vanished) {
        warn(tr("Δεν βρέθηκε"), tr("Το ακίνητο δεν βρέθηκε στη βάση."));
        clear_form();
        load_properties();
        return;
    }
    m_removed_photo_ids.clear();
    // Comes after commit: deleting earlier would leave rows that point to missing files if the
    // commit failed.
    for (const QString& path : obsolete)
        delete_property_file(path);
    m_dialogs.information(this, tr("Επιτυχία"),
                          tr("Τα στοιχεία του ακινήτου ενημερώθηκαν επιτυχώς."));
    clear_form();
    load_properties();
}

// Works on the property open in the form, not on a row that is merely highlighted. Checking,
// asking and moving the record to the bin are done by delete_into_bin; this method turns the
// outcome into a message and refreshes the page.
void PropertiesPage::delete_property() {
    if (!m_selected_property_id) {
        warn(tr("Δεν έχει επιλεγεί ακίνητο"), tr("Επίλεξε πρώτα ένα ακίνητο από τον πίνακα."));
        return;
    }
    const QString question =
        tr("Θέλεις σίγουρα να διαγράψεις το ακίνητο") + " «" + m_code->text() + "»;";
    // A property that leases name is kept until they are deleted: the question is not asked.
    const BinDeletion deletion =
        delete_into_bin(this, m_dialogs, core::BinKind::Property, *m_selected_property_id,
                        tr("Επιβεβαίωση διαγραφής"), question,
                        [](const core::BinContents& contents) { return contents.contracts > 0; });
    // Cancelled, Blocked and Failed return with the form still open on the property. Vanished and
    // Moved both clear the form and reload the table, since the record is no longer there to edit.
    switch (deletion.outcome) {
    case BinDeletion::Outcome::Cancelled:
        return;
    case BinDeletion::Outcome::Blocked:
        warn(tr("Δεν μπορεί να διαγραφεί"),
             tr("Το ακίνητο χρησιμοποιείται σε ένα ή περισσότερα συμφωνητικά.\n\n"
                "Πρέπει πρώτα να διαγραφούν τα σχετικά συμφωνητικά."));
        return;
    case BinDeletion::Outcome::Failed:
        show_database_error(tr("Δεν ήταν δυνατή η διαγραφή:"), deletion.error);
        return;
    case BinDeletion::Outcome::Vanished:
        warn(tr("Δεν βρέθηκε"), tr("Το ακίνητο δεν βρέθηκε στη βάση."));
        clear_form();
        load_properties();
        return;
    case BinDeletion::Outcome::Moved:
        break;
    }
    m_dialogs.information(this, tr("Επιτυχία"), tr("Το ακίνητο διαγράφηκε επιτυχώς."));
    clear_form();
    load_properties();
}

// Returns the page to the state for a new property. Pending certificate and photo changes are
// dropped with the fields; a photo marked for removal but not saved therefore keeps its row and
// its file.
void PropertiesPage::clear_form() {
    for (QLineEdit* edit : {m_code, m_registry_code, m_address, m_floor, m_area})
        edit->clear();
    m_notes->clear();
    // Goes through show_code so that an extra choice added for the previous record disappears
    // again.
    show_code(m_type, PROPERTY_TYPES, "apartment");
    show_code(m_status, PROPERTY_STATUSES, "available");
    m_stored_certificate.clear();
    m_new_certificate.clear();
    m_certificate_removed = false;
    refresh_certificate_label();
    m_property_photos.clear();
    m_removed_photo_ids.clear();
    refresh_photo_list();
    m_selected_property_id.reset();
    set_edit_mode(false);
    m_table->clearSelection();
    // Clearing the selection leaves Qt's current item in place, so that is reset separately.
    m_table->setCurrentItem(nullptr);
    m_code->setFocus();
}

// With editing true, m_selected_property_id must already hold a value, because the caption
// dereferences it. With false it is not read, which lets build call this before any property is
// chosen.
void PropertiesPage::set_edit_mode(bool editing) {
    m_form_caption->setText(editing ? tr("Επεξεργασία ακινήτου #") +
                                          QString::number(*m_selected_property_id)
                                    : tr("Νέο ακίνητο"));
    show_form_mode(m_buttons, editing,
                   editing ? tr("Ενημέρωση ακινήτου") : tr("Αποθήκευση ακινήτου"));
}

// A new choice wins over the stored certificate, and the stored one is shown unless marked for
// removal. open_energy_certificate follows the same order, so the button opens the file the label
// names.
void PropertiesPage::refresh_certificate_label() {
    QString name;
    if (!m_new_certificate.isEmpty())
        name = file_base_name(m_new_certificate);
    else if (!m_stored_certificate.isEmpty() && !m_certificate_removed)
        name = file_base_name(core::resolve_data_path(m_stored_certificate));
    m_certificate_label->setText(name.isEmpty() ? tr("Δεν έχει επιλεγεί αρχείο") : name);
}

void PropertiesPage::choose_energy_certificate() {
    const QString file = m_dialogs.open_file(
        this, QStringLiteral("Επιλογή Πιστοποιητικού Ενεργειακής Απόδοσης"),
        QStringLiteral("Όλα τα αρχεία (*.*);;Έγγραφα (*.pdf *.jpg *.jpeg *.png)"));
    // An empty result means that nothing was chosen; an earlier choice or removal mark then stays
    // as it is.
    if (file.isEmpty())
        return;
    // Only the source path is kept; the copy is made on saving, so the file must still exist then.
    m_new_certificate = file;
    m_certificate_removed = false;
    refresh_certificate_label();
}

void PropertiesPage::open_energy_certificate() {
    QString path = m_new_certificate;
    if (path.isEmpty() && !m_certificate_removed)
        path = core::resolve_data_path(m_stored_certificate);
    // Covers both no certificate at all and a path whose file has been moved or deleted since.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn(tr("Αρχείο"), tr("Το αρχείο δεν βρέθηκε."));
        return;
    }
    m_dialogs.open_url(QUrl::fromLocalFile(path));
}

// Drops an unsaved choice and marks the stored certificate for removal at the next update. With
// nothing stored the mark does no more than write an empty path, as update_property skips an empty
// old path.
void PropertiesPage::remove_energy_certificate() {
    m_new_certificate.clear();
    m_certificate_removed = true;
    refresh_certificate_label();
}

// An entry is either stored, with an id and a file_path to resolve, or newly added, with the
// source the user chose. A filled source marks the second kind.
QString PropertiesPage::entry_path(const PhotoEntry& entry) {
    return entry.source.isEmpty() ? core::resolve_data_path(entry.file_path) : entry.source;
}

// Rebuilds the list in the order of m_property_photos, with one row per entry. The row number
// serves as index into that container, so each change to it has to be followed by this call.
void PropertiesPage::refresh_photo_list() {
    m_photo_list->clear();
    for (const PhotoEntry& entry : m_property_photos)
        m_photo_list->addItem(file_base_name(entry_path(entry)));
}

void PropertiesPage::add_photos() {
    const QStringList files = m_dialogs.open_files(
        this, QStringLiteral("Προσθήκη φωτογραφιών ακινήτου"),
        QStringLiteral("Όλα τα αρχεία (*.*);;Εικόνες (*.jpg *.jpeg *.png *.webp)"));
    // Without an id the entry counts as new and is copied on saving. Duplicates are not filtered:
    // choosing the same picture twice gives two entries, two copies and two rows.
    for (const QString& file : files)
        m_property_photos.append({std::nullopt, QString(), file});
    if (!files.isEmpty())
        refresh_photo_list();
}

void PropertiesPage::open_selected_photo() {
    const int row = m_photo_list->currentRow();
    // A list can keep a current row while nothing is selected, so the selection is checked too;
    // otherwise a photo that is not highlighted could be opened.
    if (row < 0 || row >= m_property_photos.size() || m_photo_list->selectedItems().isEmpty()) {
        warn(tr("Φωτογραφία"), tr("Επίλεξε πρώτα μια φωτογραφία από τη λίστα."));
        return;
    }
    const QString path = entry_path(m_property_photos[row]);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn(tr("Αρχείο"), tr("Το αρχείο δεν βρέθηκε."));
        return;
    }
    m_dialogs.open_url(QUrl::fromLocalFile(path));
}

void PropertiesPage::remove_selected_photo() {
    const int row = m_photo_list->currentRow();
    if (row < 0 || row >= m_property_photos.size() || m_photo_list->selectedItems().isEmpty()) {
        warn(tr("Φωτογραφία"), tr("Επίλεξε πρώτα μια φωτογραφία από τη λίστα."));
        return;
    }
    // Taken out by value, since the entry is needed after it has left the container. A stored
    // photo leaves its id behind for save_property_photos to delete; one added but not saved has
    // no row or copy yet and simply disappears.
    const PhotoEntry entry = m_property_photos.takeAt(row);
    if (entry.id)
        m_removed_photo_ids.append(*entry.id);
    refresh_photo_list();
}

// Replaces the photos and pending removals of the previous property. After a database error the
// list holds the photos read so far; saving is still possible without losing the others, as it
// deletes only the ids marked for removal.
void PropertiesPage::load_property_photos(qint64 property_id) {
    m_property_photos.clear();
    m_removed_photo_ids.clear();
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(
            connection,
            "SELECT id, file_path FROM property_photos WHERE property_id = ? ORDER BY id");
        statement.bind(1, property_id);
        while (statement.step())
            m_property_photos.append({statement.integer(0), statement.text(1), QString()});
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των φωτογραφιών:"), error.message());
    }
    refresh_photo_list();
}

// The row highlighted in the table takes precedence over the property open in the form, and the
// two can differ. If there is neither, an empty id is passed on.
void PropertiesPage::open_property_history() {
    // The highlighted row is the chosen property; without one, the property in the form.
    std::optional<qint64> property_id = m_selected_property_id;
    QString code = m_code->text();
    if (const QVariant highlighted = m_table->selected_id(); highlighted.isValid()) {
        property_id = highlighted.toLongLong();
        // The code comes from the table, as the form may hold another property. The row is found
        // by its id, because its position says nothing about which record it shows.
        for (int row = 0; row < m_table->row_count(); ++row)
            if (m_table->row_id(row) == highlighted)
                code = m_table->cell(row, 1);
    }
    show_contract_history(window(), m_dialogs,
                          {.property_id = property_id,
                           .tenant_id = std::nullopt,
                           .subject_label = code.isEmpty() ? tr("Ακίνητο") : code});
}

// Unlike the history, this requires a property open in the form; a highlighted row is not enough.
void PropertiesPage::open_property_tax() {
    if (!m_selected_property_id) {
        m_dialogs.warning(this, tr("Στοιχεία Ε2"), tr("Επίλεξε πρώτα ένα ακίνητο από τη λίστα."));
        return;
    }
    auto* dialog = new PropertyTaxDialog(window(), m_dialogs, *m_selected_property_id,
                                         m_code->text().trimmed());
    // show() does not wait for the dialog to close, so the page stays usable meanwhile.
    dialog->show();
}

// Reads all properties again, newest id first. The form and m_selected_property_id are not
// touched, so callers that also want an empty form call clear_form themselves.
void PropertiesPage::load_properties() {
    m_table->clear_rows();
    QVector<DataTable::Row> rows;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT id, code, property_type, address, floor, "
                                  "square_meters, status FROM properties ORDER BY id DESC");
        while (statement.step()) {
            const QString id = QString::number(statement.integer(0));
            // The id appears twice: as text for the first column, and as the row's own id, the
            // number that selected_id and row_id work with. The cells follow the column order set
            // in build.
            rows.push_back({{id, statement.text(1), statement.text(2), statement.text(3),
                             statement.text(4), shown_area(statement.value(5)),
                             statement.text(6)},
                            statement.integer(0),
                            QColor()});
        }
    } catch (const core::DbError& error) {
        // Rows read before the error are still shown, ahead of the message.
        m_table->add_rows(rows);
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των ακινήτων:"), error.message());
        return;
    }
    m_table->add_rows(rows);
}

bool PropertiesPage::refresh_page() {
    // The list read again. A new property being typed stays as typed (nothing of it comes
    // from the file); a property open for editing is let go, as its record may have changed.
    load_properties();
    // Edits not yet saved go with it, including pending certificate and photo changes.
    if (m_selected_property_id)
        clear_form();
    return true;
}

// Creates the page, mounts it in the content area and only then fills the table. The code field is
// looked up by the object name given in build, so renaming it there would silently lose the
// initial focus.
QWidget* show_properties(QWidget* content_area, const PageContext& context) {
    auto* page = new PropertiesPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_properties();
    if (auto* code = page->findChild<QLineEdit*>("code_edit"))
        code->setFocus();
    return page;
}

} // namespace ui
