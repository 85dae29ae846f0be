/*
 * Shows the contracts of one property or one tenant in a modeless window, from which a contract's
 * files or its statement can be opened. show_contract_history is the way in: it checks the subject
 * and reads the rows before any window exists, so a failure there leaves only a message and a null
 * result. The window works on its own copy of those rows, and the contract's identifier stored
 * with each table row leads back to them. The list of files is read only when a row is activated.
 */
#include "screens/contract_history/contract_history.h"

#include "app/dialogs.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/paths.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/common/record_form.h"
#include "screens/statement/statement_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {
namespace {

const QColor FUTURE_COLOR("#2563eb");
const QColor EXPIRED_COLOR("#6b7280");
const QColor ACTIVE_COLOR("#15803d");

QString history_text(const char* text) {
    return QCoreApplication::translate("ContractHistory", text);
}

// An empty date is missing, not damaged; only text that does not parse counts.
bool damaged(const QString& date) {
    return !date.isEmpty() && !core::parse_date(date);
}

// The property decides when both identifiers are set. When it is absent the tenant must be
// present, which show_contract_history checks before calling.
QVector<HistoryRow> read_history(const HistorySubject& subject) {
    core::Connection connection = core::get_connection();
    const bool by_property = subject.property_id.has_value();
    const bool has_files_table = connection.table_exists("contract_files");
    // A database without the contract_files table gets a literal 0 in place of the count, so the
    // query still runs and column 6 exists either way.
    const QString files_count =
        has_files_table ? "(SELECT COUNT(*) FROM contract_files f WHERE f.contract_id = c.id)"
                        : "0";
    // Both queries give their columns in the same order, with the name or the address at 4, so one
    // reading loop serves both. The left joins keep a contract in the list even if its tenant or
    // property row is missing.
    const QString sql =
        by_property ? "SELECT c.id, c.start_date, c.end_date, c.monthly_rent, t.full_name, "
                      "c.attachment_path, " +
                          files_count +
                          " FROM contracts c LEFT JOIN tenants t ON t.id = c.tenant_id "
                          "WHERE c.property_id = ? ORDER BY c.id"
                    : "SELECT c.id, c.start_date, c.end_date, c.monthly_rent, p.address, "
                      "c.attachment_path, " +
                          files_count +
                          " FROM contracts c LEFT JOIN properties p ON p.id = c.property_id "
                          "WHERE c.tenant_id = ? ORDER BY c.id";
    core::Statement statement(connection, sql);
    statement.bind(1, by_property ? *subject.property_id : *subject.tenant_id);
    QVector<HistoryRow> rows;
    while (statement.step()) {
        HistoryRow row;
        row.contract_id = statement.integer(0);
        row.start_date = statement.text(1);
        row.end_date = statement.text(2);
        // Kept as a value and not as text, so that a missing rent can be told from a rent of zero
        // when it is shown.
        row.monthly_rent = statement.value(3);
        row.other_party = statement.text(4);
        if (row.other_party.isEmpty())
            row.other_party = QStringLiteral("—");
        row.attachment_path = statement.text(5);
        // Either source is enough, the older single path or the files table. This tells only that
        // files are recorded, not that they exist on disk.
        row.has_files = !row.attachment_path.isEmpty() || statement.integer(6) > 0;
        rows.append(row);
    }
    // Damaged or missing start dates first, then by start date; ties keep the read order.
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
        const std::optional<QDate> first = core::parse_date(a.start_date);
        const std::optional<QDate> second = core::parse_date(b.start_date);
        // Two unreadable dates give false both ways and so count as equal, which the sort needs
        // for a consistent order; they stay in identifier order from the query. Starts of 2024,
        // none and 2023 come out as none, 2023, 2024.
        if (!first || !second)
            return !first && second.has_value();
        return *first < *second;
    });
    return rows;
}

// The older single attachment first, then the contract's files in the order they were added.
QStringList files_for_contract(qint64 contract_id, const QString& attachment_path) {
    // The paths are returned as stored; the caller resolves them to places on disk.
    QStringList files;
    if (!attachment_path.isEmpty())
        files << attachment_path;
    core::Connection connection = core::get_connection();
    if (!connection.table_exists("contract_files"))
        return files;
    core::Statement statement(
        connection, "SELECT file_path FROM contract_files WHERE contract_id = ? ORDER BY id");
    statement.bind(1, contract_id);
    while (statement.step())
        files << statement.text(0);
    return files;
}

} // namespace

// Both end days belong to the contract: one ending on 30 June is still active that day and expired
// on 1 July. A missing date sets no limit on its side, so a contract with neither date is active.
// A start in the future is tested first and wins over an end in the past.
QString contract_status(const HistoryRow& row, const QDate& today) {
    if (damaged(row.start_date) || damaged(row.end_date))
        return QStringLiteral("?");
    const std::optional<QDate> start = core::parse_date(row.start_date);
    const std::optional<QDate> end = core::parse_date(row.end_date);
    if (start && today < *start)
        return QStringLiteral("Μελλοντικό");
    if (end && today > *end)
        return QStringLiteral("Ληγμένο");
    return QStringLiteral("Ενεργό");
}

ContractHistoryWindow::ContractHistoryWindow(QWidget* parent, Dialogs& dialogs,
                                             const HistorySubject& subject,
                                             const QVector<HistoryRow>& rows)
    : QDialog(parent), m_dialogs(dialogs), m_rows(rows) {
    setObjectName("contract_history");
    // The window deletes itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(760, 420);
    // The selector names this window alone, so the white background is not imposed on the widgets
    // inside it.
    setStyleSheet("#contract_history { background: #ffffff; }");

    QString title = history_text("Ιστορικό Συμφωνητικών");
    if (!subject.subject_label.isEmpty())
        title += " — " + subject.subject_label;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* heading = new QLabel(title);
    // The title holds the subject's label, which is shown as written and not read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName("history_heading");
    heading->setStyleSheet("font-family: Arial; font-size: 12pt; font-weight: bold; "
                           "color: #111827;");
    layout->addWidget(heading);

    // Without rows the constructor stops here, with no table, footer or statement button; the
    // methods below therefore test m_table.
    if (m_rows.isEmpty()) {
        auto* empty = new QLabel(history_text("Δεν υπάρχουν καταχωρημένα συμφωνητικά ακόμα."));
        empty->setObjectName("history_empty");
        empty->setStyleSheet("font-family: Arial; font-size: 10pt; color: #6b7280;");
        layout->addWidget(empty);
        layout->addStretch(1);
        return;
    }

    const bool by_property = subject.property_id.has_value();
    // The order of these columns must match the list of cells given to add_row below.
    m_table = new DataTable({{"Περίοδος", 170, ColumnKind::UserData},
                             {by_property ? "Ενοικιαστής" : "Ακίνητο", 230, ColumnKind::UserData},
                             {"Αρχικό Ενοίκιο", 110, ColumnKind::UserData},
                             {"Κατάσταση", 100, ColumnKind::ProgramText},
                             {"Αρχεία", 70, ColumnKind::UserData}});
    m_table->setObjectName("history_table");
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read once, so that all rows are judged by the same day even if midnight passes meanwhile.
    const QDate today = core::today();
    for (const HistoryRow& row : m_rows) {
        const QString status = contract_status(row, today);
        const QString rent = row.monthly_rent.isNull() ? QStringLiteral("—")
                                                       : core::format_money(row.monthly_rent);
        // The contract's identifier goes in with the row and comes back from selected_id, which is
        // how both actions know their contract.
        const int index =
            m_table->add_row({row.start_date + " — " + row.end_date, row.other_party, rent, status,
                              row.has_files ? QStringLiteral("📎") : QStringLiteral("—")},
                             row.contract_id, QColor("#ffffff"));
        // These compare with the exact words contract_status returns, so a change of wording there
        // must be made here as well. A "?" row matches none and keeps the default colour.
        if (status == "Μελλοντικό")
            m_table->set_row_foreground(index, FUTURE_COLOR);
        else if (status == "Ληγμένο")
            m_table->set_row_foreground(index, EXPIRED_COLOR);
        else if (status == "Ενεργό")
            m_table->set_row_foreground(index, ACTIVE_COLOR);
    }
    // With no fixed columns, the table's own column fits are used as they are.
    fit_columns(m_table, 0);
    // The signal's argument is ignored because the slot reads the selected row itself.
    connect(m_table, &DataTable::row_activated, this,
            [this](const QVariant&) { open_files_for_selected(); });
    layout->addWidget(m_table, 1);

    auto* footer = new QLabel(history_text("Σύνολο συμφωνητικών: %1  •  📎 = έχει συνημμένα "
                                           "αρχεία — διπλό κλικ για να τα ανοίξεις")
                                  .arg(m_rows.size()));
    footer->setObjectName("history_footer");
    footer->setStyleSheet("font-family: Arial; font-size: 9pt; color: #6b7280;");
    auto* footer_row = new QHBoxLayout;
    footer_row->addWidget(footer, 1);
    auto* statement =
        flat_button(history_text("Καρτέλα μισθωτή"), looks::history, "history_statement_button");
    connect(statement, &QPushButton::clicked, this,
            &ContractHistoryWindow::open_statement_for_selected);
    footer_row->addWidget(statement);
    layout->addLayout(footer_row);
}

void ContractHistoryWindow::open_statement_for_selected() {
    // A missing table gives an invalid value, so it ends in the same warning as a missing
    // selection.
    const QVariant selected = m_table ? m_table->selected_id() : QVariant();
    if (!selected.isValid()) {
        m_dialogs.warning(this, history_text("Καρτέλα μισθωτή"),
                          history_text("Επίλεξε πρώτα ένα συμφωνητικό από τη λίστα."));
        return;
    }
    show_contract_statement(this, m_dialogs, selected.toLongLong());
}

// Unlike the statement button, this returns without a message when no row is selected.
void ContractHistoryWindow::open_files_for_selected() {
    if (!m_table)
        return;
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid())
        return;
    // The table gives back only the identifier; the older attachment's path has to come from the
    // row kept in m_rows.
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const HistoryRow& r) {
        return r.contract_id == selected.toLongLong();
    });
    if (row == m_rows.end())
        return;
    QStringList files;
    // The files table is read at this moment, so files added since the window opened are found,
    // while the attachment path is the one read at opening.
    try {
        files = files_for_contract(row->contract_id, row->attachment_path);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, history_text("Σφάλμα βάσης δεδομένων"),
                        history_text("Δεν ήταν δυνατή η φόρτωση") + "\n\n" + error.message());
        return;
    }
    if (files.isEmpty()) {
        m_dialogs.information(
            this, history_text("Συνημμένα αρχεία"),
            history_text("Δεν υπάρχουν συνημμένα αρχεία για αυτό το συμφωνητικό."));
        return;
    }
    // A file missing from disk is skipped, and the warning appears only if none was found: with
    // three stored and one missing, two are opened and nothing is said.
    bool opened_any = false;
    for (const QString& stored : files) {
        const QString path = core::resolve_data_path(stored);
        if (!QFileInfo(path).isFile())
            continue;
        m_dialogs.open_url(QUrl::fromLocalFile(path));
        opened_any = true;
    }
    if (!opened_any)
        m_dialogs.warning(this, history_text("Συνημμένα αρχεία"),
                          history_text("Τα αρχεία δεν βρέθηκαν στον δίσκο."));
}

// Returns null when no window was made, so the caller must test the result before using it.
ContractHistoryWindow* show_contract_history(QWidget* parent, Dialogs& dialogs,
                                             const HistorySubject& subject) {
    // Neither identifier set means that no record was selected on the calling page.
    if (!subject.property_id && !subject.tenant_id) {
        dialogs.warning(parent, history_text("Ιστορικό Συμφωνητικών"),
                        history_text("Επίλεξε πρώτα μια εγγραφή από τη λίστα."));
        return nullptr;
    }
    QVector<HistoryRow> rows;
    try {
        rows = read_history(subject);
    } catch (const core::DbError& error) {
        dialogs.error(parent, history_text("Σφάλμα βάσης δεδομένων"),
                      history_text("Δεν φορτώθηκαν τα συμφωνητικά.") + "\n\n" + error.message());
        return nullptr;
    }
    // The window takes a parent and also deletes itself on closing, so the caller does not have to
    // delete it.
    auto* window = new ContractHistoryWindow(parent, dialogs, subject, rows);
    window->show();
    window->raise();
    return window;
}

} // namespace ui
