/*
 * Wraps the SQLite C interface in objects that release what they hold when they go out of scope. A
 * Statement is prepared on a Connection, bound, stepped and then read column by column, and it
 * borrows the connection, which must outlive its use. Failures to open, prepare, step or execute
 * arrive as DbError with SQLite's code and message. Transaction brackets such work with BEGIN and
 * either COMMIT or ROLLBACK.
 */
#include "database/sqlite.h"

#include "core/locale/library_errors.h"

#include <sqlite3.h>

namespace core {

DbError::DbError(const std::string& message, int code) : std::runtime_error(message), m_code(code) {
}

bool DbError::is_constraint() const {
    // The low byte of an extended code is its primary code: 2067, a unique key violation, gives
    // 19, which is SQLITE_CONSTRAINT.
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

QString DbError::message() const {
    return explained_sqlite_error(m_code, QString::fromStdString(what()));
}

bool DbError::is_busy() const {
    return (m_code & 0xff) == SQLITE_BUSY || (m_code & 0xff) == SQLITE_LOCKED;
}

Statement::Statement(Connection& connection, const QString& sql) : m_connection(connection) {
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled, as no tail pointer is passed. On failure
    // SQLite leaves m_stmt null, so the throw leaves nothing to finalize.
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.raise(rc);
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const QVariant& value) {
    // Null is tested first, because a typed conversion would turn it into 0 or an empty text.
    // Booleans go in as integers, true as 1, and types not listed go in as text.
    if (value.isNull() || !value.isValid())
        sqlite3_bind_null(m_stmt, index);
    else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        sqlite3_bind_double(m_stmt, index, value.toDouble());
    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
             value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::UInt ||
             value.typeId() == QMetaType::ULongLong)
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
    else
        return bind(index, value.toString());
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    // A null QString becomes SQL NULL, while an empty one that is not null is stored as an empty
    // text.
    if (value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local buffer is gone when this
    // method returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind_all(std::initializer_list<QVariant> values) {
    int index = 1;
    for (const QVariant& value : values)
        bind(index++, value);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Code and message belong to the connection, and a later call may replace them, so both are
    // copied before the reset.
    const int code = sqlite3_extended_errcode(m_connection.handle());
    const std::string message = sqlite3_errmsg(m_connection.handle());
    sqlite3_reset(m_stmt);
    throw DbError(message, code);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter left unbound in the
    // next run NULL instead of the previous run's value.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::column_count() const {
    return sqlite3_column_count(m_stmt);
}

bool Statement::is_null(int column) const {
    // Ask this before text() or utf8() on the same column: once SQLite has converted a value, the
    // type it reports is undefined.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArrayView Statement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QByteArrayView();
    // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
    // produced.
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

// NULL reads as 0.0 here and as 0 in integer(), so use is_null() where the difference matters.
double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QVariant Statement::value(int column) const {
    // Follows the type of the value in this row, not the column's declared one; a blob takes the
    // default branch and is read as text.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(integer(column));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(text(column));
    }
}

QString Statement::column_name(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

Connection::Connection(const QString& path) {
    // One connection serves one action on one thread, so SQLite need not lock it on every
    // call (a lock and an unlock per column read of a long scan).
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and must be closed.
        // It is null only when memory for it ran out. The destructor does not run after a throwing
        // constructor, hence the close here.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message, rc);
    }
    sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
    exec("PRAGMA foreign_keys = ON");
    // Every action opens a new connection with an empty page cache: reading the file through
    // a memory map takes its pages from the system's cache without copying each one.
    exec("PRAGMA mmap_size = 268435456");
}

Connection::~Connection() {
    // Cached statements are finalized before the close; left to member destruction, they would go
    // only after it.
    m_kept.clear();
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void Connection::raise(int code) const {
    // Prefers the connection's extended code; the passed one serves only when that is 0.
    throw DbError(sqlite3_errmsg(m_db),
                  sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : code);
}

void Connection::exec(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocates the error text, so it is copied and then freed before the throw.
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw DbError(message, sqlite3_extended_errcode(m_db));
    }
}

int Connection::run(const QString& sql, std::initializer_list<QVariant> values) {
    Statement statement(*this, sql);
    statement.bind_all(values);
    statement.run();
    // SQLite counts the latest INSERT, UPDATE or DELETE, so after another kind of statement this
    // is still an earlier count.
    return sqlite3_changes(m_db);
}

QVariant Connection::scalar(const QString& sql, std::initializer_list<QVariant> values) {
    Statement statement(*this, sql);
    statement.bind_all(values);
    // A NULL in the first row also gives a null QVariant, so callers cannot tell it from no row.
    if (!statement.step())
        return QVariant();
    return statement.value(0);
}

Statement& Connection::cached(const QString& sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    // The same SQL text gives the same object, so asking for it again while its rows are being
    // read ends that reading. Nested loops need different texts.
    it->second->reset();
    return *it->second;
}

qint64 Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::table_exists(const QString& table) {
    Statement& statement = cached("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    statement.bind(1, table);
    const bool found = statement.step();
    // Left on its row, the cached statement would keep its read open on the connection.
    statement.reset();
    return found;
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    // Plain BEGIN takes no lock until the first read or write, so a busy database shows up there.
    // SQLite does not nest transactions: a second BEGIN throws, and the outer transaction stays
    // open.
    m_connection.exec("BEGIN");
}

Transaction::~Transaction() {
    if (!m_done) {
        // An exception leaving a destructor would end the program, and ROLLBACK does fail when
        // SQLite has already rolled back by itself.
        try {
            m_connection.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    m_connection.exec("COMMIT");
    // Set only after COMMIT succeeds: if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace core
