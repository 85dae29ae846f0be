#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

// A database failure carrying the database's own message; `is_constraint` marks an
// integrity refusal (a referenced row, a unique key, a required column).
class DbError : public std::runtime_error {
public:
    DbError(const std::string& message, int code);
    int code() const { return m_code; }
    bool is_constraint() const;
    // The file is locked by another connection or program beyond the busy timeout.
    bool is_busy() const;
    // The database's own message after a sentence in the interface language where its code
    // has one ("The disk is full…" before "database or disk is full"; core/library_errors.h).
    QString message() const;

private:
    int m_code;
};

class Connection;

// One prepared statement. Values are always bound, never pasted into the SQL text.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by position, starting at 1. A null QVariant binds SQL NULL.
    Statement& bind(int index, const QVariant& value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, double value);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, qint64(value)); }
    Statement& bind_all(std::initializer_list<QVariant> values);

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs the statement to completion, ignoring rows.
    void run();
    // Makes the statement ready to run again with new values.
    void reset();

    int column_count() const;
    bool is_null(int column) const;
    // The column's text; an empty text for NULL.
    QString text(int column) const;
    // The column's text as stored (UTF-8), without a copy; valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;
    QString column_name(int column) const;

private:
    Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};

// How long a connection waits for a lock another program (or connection) holds before its
// statement fails with "database is locked".
inline constexpr int BUSY_TIMEOUT_MS = 3000;

// An open database connection with foreign keys enforced, closed when it goes out of scope.
// Every connection waits up to BUSY_TIMEOUT_MS for a lock.
class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL without values (schema statements, transaction control).
    void exec(const QString& sql);
    // Runs one statement with bound values and returns the number of changed rows.
    int run(const QString& sql, std::initializer_list<QVariant> values = {});
    // The first column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {});
    // A statement prepared once per connection and reset on every call; for hot loops.
    Statement& cached(const QString& sql);

    // Data derived from this connection's reads, created on first use and dropped with the
    // connection. Its owner decides when it is still valid.
    template <typename T> T& kept() {
        std::shared_ptr<void>& slot = m_kept[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    qint64 last_insert_id() const;
    bool table_exists(const QString& table);
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void raise(int code) const;

private:
    sqlite3* m_db = nullptr;
    std::map<QString, std::unique_ptr<Statement>> m_cache;
    // Found by type, never ordered by it: MinGW orders the types of an unnamed namespace by
    // address and the others by name, which together are no order.
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_kept;
};

// Opens a transaction; rolls it back on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace core
