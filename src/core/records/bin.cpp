/*
 * Moves a payment, expense, property, tenant or contract, with the rows that refer to it and the
 * files they name, into bin tables and a bin folder, and later restores it or removes it for good.
 * collect() gathers the rows and encode() saves each as JSON. Database changes are committed first
 * and files move afterwards; the state of a bin item tells settle() which file work remains, so an
 * interrupted operation is finished by a later call. The public operations that change the bin
 * therefore run settle() before their own work.
 */
#include "core/records/bin.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/locale/currency.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace core {
namespace {

const QString STAMP_FORMAT = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString HELD = QStringLiteral("held");
const QString RESTORED = QStringLiteral("restored");
const QString PURGED = QStringLiteral("purged");

std::function<void(const char*)>& checkpoint_hook() {
    static std::function<void(const char*)> hook;
    return hook;
}

// With no hook set this does nothing. A hook runs inside the operation, between two of its steps,
// so whatever it throws leaves the operation at that point.
void checkpoint(const char* name) {
    if (checkpoint_hook())
        checkpoint_hook()(name);
}

// The columns that name files the program copied into the data folder.
const QList<QPair<QString, QString>>& file_columns() {
    // named_files() and named_elsewhere() both go by this list. A new column holding a copied file
    // must be added here, or its files stay behind on deletion and another row's use of a file
    // goes unnoticed.
    static const QList<QPair<QString, QString>> columns = {
        {"properties", "energy_certificate_path"},
        {"property_photos", "file_path"},
        {"contracts", "attachment_path"},
        {"contract_files", "file_path"},
    };
    return columns;
}

// A schema name as an SQL identifier. Names come from the database's own catalogue, never
// from what a user typed; quoting keeps any name from changing the statement.
QString quoted(const QString& name) {
    // Doubles the inner quotes and wraps the name, so a"b becomes "a""b".
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

QString table_of(BinKind kind) {
    switch (kind) {
    case BinKind::Payment:
        return QStringLiteral("payments");
    case BinKind::Expense:
        return QStringLiteral("expenses");
    case BinKind::Property:
        return QStringLiteral("properties");
    case BinKind::Tenant:
        return QStringLiteral("tenants");
    case BinKind::Contract:
        return QStringLiteral("contracts");
    }
    return {};
}

// The bin's own tables and SQLite's internal ones take no part in the search for references, so a
// deletion cannot sweep bin rows into an item.
bool is_bin_table(const QString& table) {
    return table.startsWith(QStringLiteral("bin_")) || table.startsWith(QStringLiteral("sqlite_"));
}

// One foreign key: rows of `child` whose `from` equals the `to` of a row of `parent`
// (`to` empty: the parent's rowid).
struct Reference {
    QString child;
    QString from;
    QString parent;
    QString to;
};

QList<Reference> references(Connection& connection) {
    QList<Reference> found;
    QStringList tables;
    {
        Statement rows(connection, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "ORDER BY name");
        while (rows.step())
            tables << rows.text(0);
    }
    for (const QString& table : tables) {
        if (is_bin_table(table))
            continue;
        Statement keys(connection,
                       "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?)");
        keys.bind(1, table);
        while (keys.step())
            found.append(
                {table, keys.text(1), keys.text(0), keys.is_null(2) ? QString() : keys.text(2)});
    }
    return found;
}

// The integer primary key column of a table (its rowid alias), empty when it has none.
QString rowid_column(Connection& connection, const QString& table) {
    // Only a sole primary key column declared INTEGER stands for the rowid. With a key of two
    // columns, say an INTEGER and a TEXT, the count reaches 2 and the answer is empty even though
    // one of them matched.
    Statement columns(connection, "SELECT name, type, pk FROM pragma_table_info(?)");
    columns.bind(1, table);
    QString column;
    int keys = 0;
    while (columns.step()) {
        if (columns.integer(2) > 0) {
            ++keys;
            if (columns.text(1).compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0)
                column = columns.text(0);
        }
    }
    return keys == 1 ? column : QString();
}

struct Row {
    QString table;
    qint64 rowid = 0;
    QVector<QPair<QString, QVariant>> values;

    // Column names match without regard to case, as in SQLite. A column the row lacks gives an
    // invalid QVariant, whose toLongLong() would read as 0.
    QVariant value(const QString& column) const {
        for (const auto& [name, value] : values)
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// Writes the row as an array of [name, tag, text] cells, with n for null, i for integer, r for
// real and t for text. An id of 7, an amount of 450.5 and a null note give
// [["id","i","7"],["amount","r","450.5"],["note","n"]]. decode() must know the tags written here,
// and rows already in the bin depend on them.
QString encode(const Row& row) {
    QJsonArray columns;
    for (const auto& [name, value] : row.values) {
        QJsonArray cell{name};
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            cell.append(QStringLiteral("n"));
            break;
        case QMetaType::LongLong:
            cell.append(QStringLiteral("i"));
            // Kept as text because a JSON number is commonly read as a double, which holds every
            // integer only up to 2^53; 9007199254740993 would come back as 9007199254740992.
            cell.append(QString::number(value.toLongLong()));
            break;
        case QMetaType::Double:
            cell.append(QStringLiteral("r"));
            cell.append(QString::number(value.toDouble(), 'g', 17));
            break;
        default:
            cell.append(QStringLiteral("t"));
            cell.append(value.toString());
        }
        columns.append(cell);
    }
    return QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact));
}

// Reverses encode(). Tag n, like a tag not known here, gives an invalid QVariant, and text that is
// not a JSON array gives no values at all.
QVector<QPair<QString, QVariant>> decode(const QString& data) {
    QVector<QPair<QString, QVariant>> values;
    for (const QJsonValue& item : QJsonDocument::fromJson(data.toUtf8()).array()) {
        const QJsonArray cell = item.toArray();
        const QString name = cell.at(0).toString();
        const QString tag = cell.at(1).toString();
        const QString text = cell.at(2).toString();
        if (tag == QStringLiteral("i"))
            values.append({name, QVariant(text.toLongLong())});
        else if (tag == QStringLiteral("r"))
            values.append({name, QVariant(text.toDouble())});
        else if (tag == QStringLiteral("t"))
            values.append({name, QVariant(text)});
        else
            values.append({name, QVariant()});
    }
    return values;
}

QVector<Row> read_rows(Connection& connection, const QString& table, const QString& column,
                       const QVariantList& keys) {
    QVector<Row> rows;
    if (keys.isEmpty())
        return rows;
    // The keys travel as one JSON array bound to a single parameter and unpacked by json_each(),
    // so the statement text is the same for one key or many. Integers go in as numbers and other
    // keys as strings; a lone key 5 gives [5].
    QJsonArray list;
    for (const QVariant& key : keys)
        list.append(key.typeId() == QMetaType::LongLong ? QJsonValue(double(key.toLongLong()))
                                                        : QJsonValue(key.toString()));
    const QString where = column.isEmpty() ? QStringLiteral("rowid") : quoted(column);
    Statement statement(connection,
                        QStringLiteral("SELECT rowid, * FROM %1 WHERE %2 IN "
                                       "(SELECT value FROM json_each(?)) ORDER BY rowid")
                            .arg(quoted(table), where));
    statement.bind(1, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    while (statement.step()) {
        Row row;
        row.table = table;
        row.rowid = statement.integer(0);
        for (int i = 1; i < statement.column_count(); ++i)
            row.values.append({statement.column_name(i), statement.value(i)});
        rows.append(row);
    }
    return rows;
}

// The record and every row that refers to it, directly or through other such rows, in the
// order found (the record first, parents before their children).
QVector<Row> collect(Connection& connection, BinKind kind, qint64 id) {
    const QList<Reference> keys = references(connection);
    QVector<Row> rows = read_rows(connection, table_of(kind), QString(), {QVariant(id)});
    QSet<QPair<QString, qint64>> seen;
    for (const Row& row : rows)
        seen.insert({row.table, row.rowid});
    QHash<QString, QString> pk_columns;
    // The list is its own work queue: children appended below are visited in turn, until no row
    // brings a new one. With contracts referring to properties and payments to contracts, a
    // property leads to its contracts and each of those to its payments.
    for (qsizetype next = 0; next < rows.size(); ++next) {
        // A copy, because appending to rows can move its storage while this row is still in use.
        const Row parent = rows.at(next);
        for (const Reference& key : keys) {
            if (key.parent.compare(parent.table, Qt::CaseInsensitive) != 0)
                continue;
            QVariant value;
            if (key.to.isEmpty()) {
                value = QVariant(parent.rowid);
            } else {
                if (!pk_columns.contains(parent.table))
                    pk_columns.insert(parent.table, rowid_column(connection, parent.table));
                // A key that points at the integer primary key takes the rowid; one that points at
                // another column takes that column's value from the parent.
                value = key.to.compare(pk_columns.value(parent.table), Qt::CaseInsensitive) == 0
                            ? QVariant(parent.rowid)
                            : parent.value(key.to);
            }
            if (!value.isValid())
                continue;
            for (const Row& child : read_rows(connection, key.child, key.from, {value})) {
                // A row can be reached through two keys or round a cycle. Keeping it once ends the
                // loop and stops it from being saved and inserted twice.
                if (seen.contains({child.table, child.rowid}))
                    continue;
                seen.insert({child.table, child.rowid});
                rows.append(child);
            }
        }
    }
    return rows;
}

BinContents count_contents(const QVector<Row>& rows, int files) {
    BinContents contents;
    // Position 0 is the deleted record itself and is not counted: a contract with two payments
    // gives payments 2 and contracts 0. Callers must therefore keep the record first.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QString& table = rows.at(i).table;
        if (table == QStringLiteral("contracts"))
            ++contents.contracts;
        else if (table == QStringLiteral("payments"))
            ++contents.payments;
        else if (table == QStringLiteral("contract_rent_periods"))
            ++contents.rent_periods;
        else if (table == QStringLiteral("expenses"))
            ++contents.expenses;
        else if (table != QStringLiteral("contract_files") &&
                 table != QStringLiteral("property_photos"))
            ++contents.other;
    }
    contents.attachments = files;
    return contents;
}

// A file a row names, as it is stored and as a path relative to the data folder; only
// files that exist inside the data folder (outside the bin) are the program's to move.
struct NamedFile {
    QString stored;
    QString relative;
};

QVector<NamedFile> named_files(const QVector<Row>& rows) {
    QVector<NamedFile> files;
    QSet<QString> seen;
    const QString root = data_dir();
    for (const Row& row : rows)
        for (const auto& [table, column] : file_columns()) {
            if (row.table != table)
                continue;
            const QString stored = row.value(column).toString();
            if (stored.trimmed().isEmpty())
                continue;
            const QString path = resolve_data_path(stored);
            // A path that resolves outside the data folder, or to no existing file, is left alone,
            // so the user's own files elsewhere are not moved.
            if (!is_inside_folder(path, root) || !QFileInfo(path).isFile())
                continue;
            const QString relative =
                QDir(root).relativeFilePath(QFileInfo(path).absoluteFilePath());
            // A file already under the bin folder is skipped, and a file named by two of the rows
            // is listed once; a second move of it would find nothing to move.
            if (relative.section('/', 0, 0) == QLatin1String(BIN_FOLDER) || seen.contains(relative))
                continue;
            seen.insert(relative);
            files.append({stored, relative});
        }
    return files;
}

// True when a row outside `rows` names the same stored file, which then stays in place.
bool named_elsewhere(Connection& connection, const QString& stored, const QVector<Row>& rows) {
    QSet<QPair<QString, qint64>> own;
    for (const Row& row : rows)
        own.insert({row.table, row.rowid});
    for (const auto& [table, column] : file_columns()) {
        if (!connection.table_exists(table) || !column_exists(connection, table, column))
            continue;
        Statement others(
            connection,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(quoted(table), quoted(column)));
        others.bind(1, stored);
        while (others.step())
            if (!own.contains({table, others.integer(0)}))
                return true;
    }
    return false;
}

// Each item has a folder of its own, named by its id, and bin_path() keeps the file's relative
// path below it. Item 12 holding docs/a.pdf has it at 12/docs/a.pdf under the bin folder, so equal
// paths in two items do not collide.
QString item_folder(qint64 item_id) {
    return QDir(data_dir()).filePath(QStringLiteral("%1/%2").arg(BIN_FOLDER).arg(item_id));
}

QString bin_path(qint64 item_id, const QString& relative) {
    return QDir(item_folder(item_id)).filePath(relative);
}

QString live_path(const QString& relative) {
    return QDir(data_dir()).filePath(relative);
}

bool move_file(const QString& from, const QString& to) {
    // Nothing is overwritten: a missing source or an occupied target gives false and leaves both
    // sides as they were. This lets settle() repeat a move that was already done.
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
        return false;
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::rename(from, to);
}

QString title_of(Connection& connection, BinKind kind, qint64 id) {
    QString title;
    switch (kind) {
    case BinKind::Payment: {
        Statement row(connection,
                      "SELECT p.payment_month, p.amount, pr.code, t.full_name FROM payments p "
                      "LEFT JOIN contracts c ON c.id = p.contract_id "
                      "LEFT JOIN properties pr ON pr.id = c.property_id "
                      "LEFT JOIN tenants t ON t.id = c.tenant_id WHERE p.id = ?");
        row.bind(1, id);
        if (row.step())
            title =
                QStringLiteral("#%1 · %2 · %3 · %4 – %5")
                    .arg(id)
                    .arg(row.text(0), format_money_symbol(row.value(1)), row.text(2), row.text(3));
        break;
    }
    case BinKind::Expense: {
        Statement row(connection, "SELECT e.expense_date, e.category, e.amount, pr.code "
                                  "FROM expenses e LEFT JOIN properties pr "
                                  "ON pr.id = e.property_id WHERE e.id = ?");
        row.bind(1, id);
        if (row.step())
            title =
                QStringLiteral("#%1 · %2 · %3 · %4 · %5")
                    .arg(id)
                    .arg(row.text(0), row.text(1), format_money_symbol(row.value(2)), row.text(3));
        break;
    }
    case BinKind::Property: {
        Statement row(connection, "SELECT code, address FROM properties WHERE id = ?");
        row.bind(1, id);
        if (row.step())
            title = row.text(0) + QStringLiteral(" · ") + row.text(1);
        break;
    }
    case BinKind::Tenant: {
        Statement row(connection, "SELECT full_name, company_name FROM tenants WHERE id = ?");
        row.bind(1, id);
        if (row.step()) {
            title = row.text(0);
            if (!row.text(1).isEmpty())
                title += QStringLiteral(" - ") + row.text(1);
        }
        break;
    }
    case BinKind::Contract: {
        Statement row(connection, "SELECT pr.code, t.full_name, c.start_date, c.end_date "
                                  "FROM contracts c "
                                  "LEFT JOIN properties pr ON pr.id = c.property_id "
                                  "LEFT JOIN tenants t ON t.id = c.tenant_id WHERE c.id = ?");
        row.bind(1, id);
        if (row.step())
            title = QStringLiteral("#%1 · %2 – %3 · %4 – %5")
                        .arg(id)
                        .arg(row.text(0), row.text(1), row.text(2), row.text(3));
        break;
    }
    }
    return title;
}

// Moves the files of the items in the bin that are still in their places, puts back those
// of restored items and removes those of emptied ones; then forgets the finished items.
void settle(Connection& connection) {
    struct Pending {
        qint64 id;
        QString state;
    };
    QVector<Pending> items;
    {
        Statement rows(connection, "SELECT id, state FROM bin_items ORDER BY id");
        while (rows.step())
            items.append({rows.integer(0), rows.text(1)});
    }
    QVector<qint64> finished;
    for (const Pending& item : items) {
        if (item.state == HELD) {
            Statement files(connection, "SELECT relative_path FROM bin_files WHERE item_id = ?");
            files.bind(1, item.id);
            while (files.step()) {
                const QString relative = files.text(0);
                // A file is missing from the bin when an earlier deletion stopped between its
                // commit and the move, or when the move failed. The move is tried again here; a
                // file present in neither place is passed over.
                if (!QFileInfo::exists(bin_path(item.id, relative)))
                    move_file(live_path(relative), bin_path(item.id, relative));
            }
            continue;
        }
        const QString folder = item_folder(item.id);
        bool done = true;
        if (QFileInfo(folder).isDir()) {
            if (item.state == RESTORED) {
                // The folder is walked because restore_from_bin() has already deleted the item's
                // bin_files rows. The path below the folder is the path below the data folder, so
                // 12/docs/a.pdf goes back to docs/a.pdf.
                QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                                   QDirIterator::Subdirectories);
                while (files.hasNext()) {
                    const QString path = files.next();
                    const QString relative = QDir(folder).relativeFilePath(path);
                    if (!move_file(path, live_path(relative)))
                        done = false;
                    checkpoint("restore_file_moved");
                }
                // The folder goes only when every file has left it. After a failed move, what
                // remains stays in it and the item keeps its row, so the next settle() tries
                // again.
                if (done)
                    QDir(folder).removeRecursively();
            } else {
                done = QDir(folder).removeRecursively();
            }
        }
        if (done)
            finished.append(item.id);
    }
    if (finished.isEmpty())
        return;
    // The rows go last, after the file work. If the program stops before this commit, the items
    // are still listed with their state, and the next settle() finds their folders gone and only
    // deletes the rows.
    Transaction transaction(connection);
    for (const qint64 id : finished)
        connection.run("DELETE FROM bin_items WHERE id = ?", {id});
    transaction.commit();
}

// A connection whose deletions overwrite the freed content, so that nothing removed for
// good stays readable in the file.
void erase_freed_content(Connection& connection) {
    connection.exec("PRAGMA secure_delete = ON");
}

// Marks the items as emptied and removes their rows at once; their files go in settle().
int purge(Connection& connection, const QVector<qint64>& ids) {
    if (ids.isEmpty())
        return 0;
    Transaction transaction(connection);
    int purged = 0;
    for (const qint64 id : ids) {
        connection.run("DELETE FROM bin_records WHERE item_id = ?", {id});
        connection.run("DELETE FROM bin_files WHERE item_id = ?", {id});
        // The state test matches only items that are still held, so an unknown id or an item
        // already restored is passed over. The title is blanked too, because the bin_items row
        // outlives this transaction until the files are gone.
        purged += connection.run("UPDATE bin_items SET state = ?, title = '' "
                                 "WHERE id = ? AND state = ?",
                                 {PURGED, id, HELD});
    }
    transaction.commit();
    // Files are removed only after the commit. The other order could leave a held item whose files
    // no longer exist if the commit failed.
    settle(connection);
    return purged;
}

// The record kind a table holds, in the current language; other tables by their own name.
QString table_label(const QString& table) {
    static const QHash<QString, QString> kinds = {
        {"properties", "property"}, {"tenants", "tenant"},   {"contracts", "contract"},
        {"payments", "payment"},    {"expenses", "expense"},
    };
    const auto found = kinds.constFind(table);
    return found == kinds.constEnd() ? table : tr_text(bin_kind_label(*found));
}

[[noreturn]] void refuse(const QString& reason) {
    throw BinError(
        (tr_text("Η επαναφορά δεν έγινε· δεν άλλαξε τίποτα.") + "\n" + reason).toStdString());
}

} // namespace

// These codes are stored in bin_items.kind and looked up again by bin_kind_label(). Changing one
// leaves items already in the bin with a code that has no label.
QString bin_kind_code(BinKind kind) {
    switch (kind) {
    case BinKind::Payment:
        return QStringLiteral("payment");
    case BinKind::Expense:
        return QStringLiteral("expense");
    case BinKind::Property:
        return QStringLiteral("property");
    case BinKind::Tenant:
        return QStringLiteral("tenant");
    case BinKind::Contract:
        return QStringLiteral("contract");
    }
    return {};
}

QString bin_kind_label(const QString& code) {
    static const QHash<QString, QString> labels = {
        {"payment", "Πληρωμή"},    {"expense", "Έξοδο ακινήτου"}, {"property", "Ακίνητο"},
        {"tenant", "Ενοικιαστής"}, {"contract", "Συμφωνητικό"},
    };
    return labels.value(code, code);
}

QString bin_contents_text(const BinContents& contents) {
    struct Part {
        int count;
        const char* one;
        const char* many;
    };
    const Part parts[] = {
        {contents.contracts, "1 συμφωνητικό", "%1 συμφωνητικά"},
        {contents.payments, "1 πληρωμή", "%1 πληρωμές"},
        {contents.rent_periods, "1 περίοδος μισθώματος", "%1 περίοδοι μισθώματος"},
        {contents.expenses, "1 έξοδο", "%1 έξοδα"},
        {contents.attachments, "1 συνημμένο", "%1 συνημμένα"},
        {contents.other, "1 άλλη εγγραφή", "%1 άλλες εγγραφές"},
    };
    QStringList texts;
    // A count of 0 adds nothing, so one contract and three payments give two parts joined by a
    // comma, and contents with nothing counted give an empty string.
    for (const Part& part : parts) {
        if (part.count == 1)
            texts << tr_text(QString::fromUtf8(part.one));
        else if (part.count > 1)
            texts << tr_text(QString::fromUtf8(part.many)).arg(part.count);
    }
    return texts.join(QStringLiteral(", "));
}

std::optional<BinContents> deletion_contents(BinKind kind, qint64 id) {
    Connection connection = get_connection();
    Transaction reading(connection);
    const QVector<Row> rows = collect(connection, kind, id);
    if (rows.isEmpty())
        return std::nullopt;
    int files = 0;
    // The same two tests as in move_to_bin() decide here, so the count told before a deletion
    // agrees with the files it would take.
    for (const NamedFile& file : named_files(rows))
        if (!named_elsewhere(connection, file.stored, rows))
            ++files;
    return count_contents(rows, files);
}

std::optional<qint64> move_to_bin(BinKind kind, qint64 id) {
    Connection connection = get_connection();
    settle(connection);
    QVector<NamedFile> files;
    qint64 item_id = 0;
    {
        Transaction transaction(connection);
        // Must come inside the transaction, as SQLite drops the setting at its end. Foreign keys
        // are then checked at the commit and not row by row.
        connection.exec("PRAGMA defer_foreign_keys = ON");
        const QVector<Row> rows = collect(connection, kind, id);
        if (rows.isEmpty())
            return std::nullopt;
        // A file that another row still names is neither recorded nor moved, so that row keeps its
        // attachment.
        for (const NamedFile& file : named_files(rows))
            if (!named_elsewhere(connection, file.stored, rows))
                files.append(file);
        // title_of() reads the live tables, so the item is written before the rows are deleted.
        // The stored title is what the bin lists later.
        connection.run("INSERT INTO bin_items (kind, record_id, title, deleted_at, state) "
                       "VALUES (?, ?, ?, ?, ?)",
                       {bin_kind_code(kind), id, title_of(connection, kind, id),
                        now().toString(STAMP_FORMAT), HELD});
        // Taken at once, because the inserts into bin_records that follow can change the last id.
        item_id = connection.last_insert_id();
        {
            Statement insert(connection, "INSERT INTO bin_records (item_id, position, "
                                         "table_name, row_id, row_data) VALUES (?, ?, ?, ?, ?)");
            // The position keeps the order of collect(), with the record at 0, which bin_items()
            // relies on for its counts.
            for (qsizetype i = 0; i < rows.size(); ++i) {
                insert.reset();
                insert.bind(1, item_id)
                    .bind(2, qint64(i))
                    .bind(3, rows.at(i).table)
                    .bind(4, rows.at(i).rowid)
                    .bind(5, encode(rows.at(i)));
                insert.run();
            }
            Statement file_row(connection, "INSERT INTO bin_files (item_id, stored_path, "
                                           "relative_path) VALUES (?, ?, ?)");
            for (const NamedFile& file : files) {
                file_row.reset();
                file_row.bind(1, item_id).bind(2, file.stored).bind(3, file.relative);
                file_row.run();
            }
        }
        // Runs backwards, so rows found through a parent are deleted before that parent. All the
        // rows are already saved at this point, even if a delete cascades to others.
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            connection.run(
                QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(rows.at(i).table)),
                {rows.at(i).rowid});
        checkpoint("bin_rows_written");
        transaction.commit();
    }
    checkpoint("bin_committed");
    // The files move after the commit. If the program stops in between, the item is held and
    // settle() moves what is left; moving first could leave live rows naming files that are gone.
    // A failed move is not an error here for the same reason.
    for (const NamedFile& file : files) {
        move_file(live_path(file.relative), bin_path(item_id, file.relative));
        checkpoint("bin_file_moved");
    }
    return item_id;
}

QVector<BinItem> bin_items() {
    Connection connection = get_connection();
    Transaction reading(connection);
    QVector<BinItem> items;
    {
        Statement rows(connection, "SELECT id, kind, record_id, title, deleted_at FROM bin_items "
                                   "WHERE state = ? ORDER BY deleted_at DESC, id DESC");
        rows.bind(1, HELD);
        while (rows.step()) {
            BinItem item;
            item.id = rows.integer(0);
            item.kind = rows.text(1);
            item.record_id = rows.integer(2);
            item.title = rows.text(3);
            item.deleted_at = QDateTime::fromString(rows.text(4), STAMP_FORMAT);
            items.append(item);
        }
    }
    for (BinItem& item : items) {
        QVector<Row> rows;
        Statement records(connection, "SELECT table_name FROM bin_records WHERE item_id = ? "
                                      "ORDER BY position");
        records.bind(1, item.id);
        while (records.step()) {
            Row row;
            row.table = records.text(0);
            rows.append(row);
        }
        const int files =
            connection.scalar("SELECT COUNT(*) FROM bin_files WHERE item_id = ?", {item.id})
                .toInt();
        item.contents = count_contents(rows, files);
    }
    return items;
}

void restore_from_bin(qint64 item_id) {
    Connection connection = get_connection();
    // Files of held items that have not reached the bin yet are moved there first where possible,
    // so the checks below see them where they belong.
    settle(connection);
    {
        Transaction transaction(connection);
        connection.exec("PRAGMA defer_foreign_keys = ON");
        if (connection
                .scalar("SELECT COUNT(*) FROM bin_items WHERE id = ? AND state = ?",
                        {item_id, HELD})
                .toInt() == 0)
            refuse(tr_text("Το στοιχείο δεν βρίσκεται πλέον στον Κάδο."));
        QVector<Row> rows;
        {
            Statement records(connection, "SELECT table_name, row_id, row_data FROM bin_records "
                                          "WHERE item_id = ? ORDER BY position");
            records.bind(1, item_id);
            while (records.step()) {
                Row row;
                row.table = records.text(0);
                row.rowid = records.integer(1);
                row.values = decode(records.text(2));
                rows.append(row);
            }
        }
        {
            Statement files(connection, "SELECT relative_path FROM bin_files WHERE item_id = ?");
            files.bind(1, item_id);
            while (files.step()) {
                const QString relative = files.text(0);
                // The file may be in the bin or, when its move failed, still in its place; with
                // neither, the restore is refused.
                const bool held = QFileInfo(bin_path(item_id, relative)).isFile();
                if (!held && !QFileInfo(live_path(relative)).isFile())
                    refuse(tr_text("Το αρχείο %1 λείπει από τον Κάδο.")
                               .arg(QDir::toNativeSeparators(relative)));
                // settle() would not overwrite the file now in that place, so the clash is refused
                // before any row is written.
                if (held && QFileInfo::exists(live_path(relative)))
                    refuse(tr_text("Η θέση του αρχείου %1 έχει πιαστεί από άλλο αρχείο.")
                               .arg(QDir::toNativeSeparators(relative)));
            }
        }
        QHash<QString, QStringList> live_columns;
        QHash<QString, QString> pk_columns;
        for (const Row& row : rows) {
            if (!connection.table_exists(row.table))
                refuse(tr_text("Ο πίνακας %1 δεν υπάρχει πλέον.").arg(row.table));
            if (!live_columns.contains(row.table)) {
                live_columns.insert(row.table, get_table_columns(connection, row.table));
                pk_columns.insert(row.table, rowid_column(connection, row.table));
            }
            // Where the primary key is the rowid, the record must get its old number back, as
            // other rows refer to it by that. If payment 12 was deleted and a new payment has
            // taken 12, the restore is refused.
            const QString pk = pk_columns.value(row.table);
            if (!pk.isEmpty() &&
                connection
                        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = ?")
                                    .arg(quoted(row.table)),
                                {row.rowid})
                        .toInt() > 0)
                refuse(tr_text("Ο αριθμός #%1 (%2) έχει δοθεί από τότε σε άλλη εγγραφή.")
                           .arg(row.rowid)
                           .arg(table_label(row.table)));
            QStringList names;
            QStringList marks;
            QVariantList values;
            // Columns dropped since the deletion are passed over, and columns added since are not
            // named, so SQLite gives them their defaults.
            for (const auto& [name, value] : row.values) {
                if (!live_columns.value(row.table).contains(name, Qt::CaseInsensitive))
                    continue;
                names << quoted(name);
                marks << QStringLiteral("?");
                values << value;
            }
            Statement insert(connection,
                             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quoted(row.table), names.join(", "), marks.join(", ")));
            for (qsizetype i = 0; i < values.size(); ++i)
                insert.bind(int(i + 1), values.at(i));
            try {
                insert.run();
            } catch (const DbError& error) {
                if (!error.is_constraint())
                    throw;
                // SQLite names the column in its message, which is how a taken property code gets
                // its own reason; other clashes show the message itself.
                if (row.table == QStringLiteral("properties") &&
                    error.message().contains(QStringLiteral("properties.code")))
                    refuse(tr_text("Υπάρχει πλέον άλλο ακίνητο με τον κωδικό «%1».")
                               .arg(row.value("code").toString()));
                refuse(tr_text("Μια εγγραφή που καταχωρήθηκε από τότε έχει τα ίδια στοιχεία "
                               "(%1).")
                           .arg(error.message()));
            }
        }
        // A record the item belongs to (a payment's contract, a contract's property) may have
        // been deleted since.
        QSet<QPair<QString, qint64>> inserted;
        QStringList tables;
        for (const Row& row : rows) {
            inserted.insert({row.table, row.rowid});
            if (!tables.contains(row.table))
                tables << row.table;
        }
        // The check runs before the commit, where the deferred keys would fail without telling
        // which record is missing.
        for (const QString& table : tables) {
            // Columns by position: table, rowid, parent, foreign key number.
            Statement check(connection, "SELECT * FROM pragma_foreign_key_check(?)");
            check.bind(1, table);
            while (check.step()) {
                const qint64 rowid = check.integer(1);
                if (!inserted.contains({table, rowid}))
                    continue;
                const QString parent = check.text(2);
                QString from;
                {
                    // The key number given by the check finds the referring column, and the row's
                    // value there is the missing record's number. For a key on contract_id, a
                    // payment holding 8 with no contract 8 gives the parent contracts and #8 in
                    // the message.
                    Statement key(connection, "SELECT \"from\" FROM pragma_foreign_key_list(?) "
                                              "WHERE id = ?");
                    key.bind(1, table).bind(2, check.integer(3));
                    if (key.step())
                        from = key.text(0);
                }
                const QVariant missing =
                    from.isEmpty() ? QVariant()
                                   : connection.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE "
                                                                      "rowid = ?")
                                                           .arg(quoted(from), quoted(table)),
                                                       {rowid});
                refuse(tr_text("Η εγγραφή στην οποία ανήκει (%1 #%2) δεν υπάρχει πλέον.")
                           .arg(table_label(parent), missing.toString()));
            }
        }
        // The saved rows go in the same transaction that brings the live ones back, so a record
        // does not end up in both places or in neither. The bin_items row stays as restored,
        // because settle() needs it to return the files.
        connection.run("DELETE FROM bin_records WHERE item_id = ?", {item_id});
        connection.run("DELETE FROM bin_files WHERE item_id = ?", {item_id});
        connection.run("UPDATE bin_items SET state = ? WHERE id = ?", {RESTORED, item_id});
        checkpoint("restore_rows_written");
        transaction.commit();
    }
    checkpoint("restore_committed");
    // Runs after the commit, so files return only to rows that exist. A stop before it leaves the
    // item as restored, and the next settle() moves them.
    settle(connection);
}

int empty_bin_item(qint64 item_id) {
    Connection connection = get_connection();
    erase_freed_content(connection);
    settle(connection);
    return purge(connection, {item_id});
}

int empty_bin() {
    Connection connection = get_connection();
    erase_freed_content(connection);
    settle(connection);
    QVector<qint64> ids;
    {
        Statement rows(connection, "SELECT id FROM bin_items WHERE state = ?");
        rows.bind(1, HELD);
        while (rows.step())
            ids.append(rows.integer(0));
    }
    return purge(connection, ids);
}

int empty_bin_older_than(int days) {
    Connection connection = get_connection();
    erase_freed_content(connection);
    settle(connection);
    // Year first and of fixed width, the stamps sort as text in order of time. With 90 days, an
    // item deleted 91 days ago goes, while one stamped exactly at the limit stays, since the
    // comparison is strict.
    const QString limit = now().addDays(-days).toString(STAMP_FORMAT);
    QVector<qint64> ids;
    {
        Statement rows(connection, "SELECT id FROM bin_items WHERE state = ? AND deleted_at < ?");
        rows.bind(1, HELD).bind(2, limit);
        while (rows.step())
            ids.append(rows.integer(0));
    }
    return purge(connection, ids);
}

int empty_bin_items_of_tenant(qint64 tenant_id) {
    Connection connection = get_connection();
    erase_freed_content(connection);
    settle(connection);
    struct Held {
        qint64 item;
        Row row;
    };
    QVector<Held> held;
    {
        Statement rows(connection, "SELECT r.item_id, r.table_name, r.row_id, r.row_data "
                                   "FROM bin_records r JOIN bin_items i ON i.id = r.item_id "
                                   "WHERE i.state = ?");
        rows.bind(1, HELD);
        while (rows.step()) {
            Row row;
            row.table = rows.text(1);
            row.rowid = rows.integer(2);
            row.values = decode(rows.text(3));
            held.append({rows.integer(0), row});
        }
    }
    // The tenant's leases, live or in the bin: every row naming one of them is theirs too.
    QSet<qint64> leases;
    {
        Statement rows(connection, "SELECT id FROM contracts WHERE tenant_id = ?");
        rows.bind(1, tenant_id);
        while (rows.step())
            leases.insert(rows.integer(0));
    }
    // A pass of its own: a binned contract may be read after a payment that names it, so the set
    // of leases must be complete before the rows are judged.
    for (const Held& entry : held)
        if (entry.row.table == QStringLiteral("contracts") &&
            entry.row.value(QStringLiteral("tenant_id")).toLongLong() == tenant_id)
            leases.insert(entry.row.rowid);
    QSet<qint64> items;
    for (const Held& entry : held) {
        const Row& row = entry.row;
        const QVariant tenant = row.value(QStringLiteral("tenant_id"));
        const QVariant lease = row.value(QStringLiteral("contract_id"));
        // One matching row takes its whole item, so a binned property that holds one of the
        // tenant's contracts goes entirely. The isValid() tests matter because a missing number
        // would read as 0.
        if ((row.table == QStringLiteral("tenants") && row.rowid == tenant_id) ||
            (row.table == QStringLiteral("contracts") && leases.contains(row.rowid)) ||
            (tenant.isValid() && tenant.toLongLong() == tenant_id) ||
            (lease.isValid() && leases.contains(lease.toLongLong())))
            items.insert(entry.item);
    }
    return purge(connection, QVector<qint64>(items.begin(), items.end()));
}

QJsonArray record_rows_json(BinKind kind, qint64 id) {
    Connection connection = get_connection();
    Transaction reading(connection);
    QJsonArray list;
    for (const Row& row : collect(connection, kind, id)) {
        QJsonObject values;
        for (const auto& [name, value] : row.values)
            values.insert(name, QJsonValue::fromVariant(value));
        list.append(QJsonObject{
            {"table", row.table}, {"rowid", QJsonValue(double(row.rowid))}, {"values", values}});
    }
    return list;
}

QStringList record_files(BinKind kind, qint64 id) {
    Connection connection = get_connection();
    Transaction reading(connection);
    QStringList files;
    // Unlike deletion_contents(), this also lists files that rows outside the record still name.
    for (const NamedFile& file : named_files(collect(connection, kind, id)))
        files << file.relative;
    return files;
}

int bin_keep_days() {
    bool ok = false;
    const int days = get_setting("bin_keep_days", "90").toInt(&ok);
    // Text that is no number, zero and negative values all give 90; 30 gives 30.
    return ok && days > 0 ? days : 90;
}

void settle_bin() {
    Connection connection = get_connection();
    settle(connection);
}

void set_bin_checkpoint(std::function<void(const char*)> hook) {
    // An empty function switches the checkpoints off again, since checkpoint() tests the hook
    // before calling it.
    checkpoint_hook() = std::move(hook);
}

} // namespace core
