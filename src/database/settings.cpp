/*
 * Keeps the program's settings as key and text rows, together with the lists of bank links and
 * owner accounts. The functions open a connection of their own, except write_setting, which works
 * on the caller's so that one or several pairs can share a transaction. Writers commit as their
 * last step; an exception before that leaves the Transaction to roll back as the stack unwinds.
 */
#include "database/settings.h"

#include "database/db.h"

#include <QStringList>

namespace core {

// An absent key gives nullopt, while a row holding NULL gives an empty text, so a caller can tell
// "never set" from "set to nothing".
std::optional<QString> get_setting(const QString& key) {
    Connection connection = get_connection();
    Statement statement(connection, "SELECT setting_value FROM app_settings WHERE setting_key = ?");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    return statement.is_null(0) ? QString("") : statement.text(0);
}

QString get_setting(const QString& key, const QString& fallback) {
    return get_setting(key).value_or(fallback);
}

// Opens no transaction itself: the settings row and the owner's row change together only inside
// one the caller holds.
void write_setting(Connection& connection, const QString& key, const QVariant& value) {
    // Seventeen significant digits are enough to read back the same double: 0.1 is stored as
    // 0.10000000000000001.
    const QString text = value.typeId() == QMetaType::Double
                             ? QString::number(value.toDouble(), 'g', 17)
                             : value.toString();
    // A null text would be bound as SQL NULL, so it is replaced by an empty one first.
    connection.run("INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                   "VALUES (?, ?, CURRENT_TIMESTAMP) "
                   "ON CONFLICT(setting_key) DO UPDATE SET "
                   "setting_value = excluded.setting_value, updated_at = CURRENT_TIMESTAMP",
                   {key, text.isNull() ? QString("") : text});
    // The first owner is the landlord of these settings: its row follows them.
    static const QStringList owner_keys = {"owner_name", "owner_tax_number", "owner_address"};
    // The key's position picks the column, so both lists must keep the same order:
    // owner_tax_number is at index 1 and gives tax_number. Without an owners table only the
    // setting is written.
    if (owner_keys.contains(key) && connection.table_exists("owners")) {
        static const QStringList columns = {"name", "tax_number", "address"};
        connection.run(QStringLiteral("UPDATE owners SET %1 = ? WHERE id = 1")
                           .arg(columns[owner_keys.indexOf(key)]),
                       {text.isNull() ? QString("") : text});
    }
}

void set_setting(const QString& key, const QVariant& value) {
    Connection connection = get_connection();
    // Declared after the connection and so destroyed before it: a rollback still finds the
    // connection open.
    Transaction transaction(connection);
    write_setting(connection, key, value);
    transaction.commit();
}

void set_settings(const QVector<QPair<QString, QVariant>>& values) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // When a key occurs twice, the later pair wins.
    for (const auto& [key, value] : values)
        write_setting(connection, key, value);
    transaction.commit();
}

QMap<QString, QString> get_all_settings() {
    Connection connection = get_connection();
    Statement statement(connection, "SELECT setting_key, setting_value FROM app_settings");
    QMap<QString, QString> settings;
    while (statement.step())
        settings.insert(statement.text(0), statement.is_null(1) ? QString("") : statement.text(1));
    return settings;
}

QVector<BankLink> get_bank_links() {
    Connection connection = get_connection();
    // Binary order puts "Zeta" before "alpha"; the id settles equal names.
    Statement statement(connection,
                        "SELECT id, name, url FROM bank_links ORDER BY name COLLATE BINARY, id");
    QVector<BankLink> links;
    while (statement.step())
        links.push_back({statement.integer(0), statement.text(1), statement.text(2)});
    return links;
}

qint64 add_bank_link(const QString& name, const QString& url) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO bank_links (name, url) VALUES (?, ?)",
                   {name.trimmed(), url.trimmed()});
    // SQLite keeps this id per connection, so an insert made elsewhere cannot change it.
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void update_bank_link(qint64 link_id, const QString& name, const QString& url) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // An unknown id changes no row and raises no error.
    connection.run("UPDATE bank_links SET name = ?, url = ? WHERE id = ?",
                   {name.trimmed(), url.trimmed(), link_id});
    transaction.commit();
}

void delete_bank_link(qint64 link_id) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("DELETE FROM bank_links WHERE id = ?", {link_id});
    transaction.commit();
}

QVector<OwnerBankAccount> get_owner_bank_accounts() {
    Connection connection = get_connection();
    // The first owner's accounts; the co-owners' are kept in the same table with their id.
    Statement statement(connection, "SELECT id, label, iban FROM owner_bank_accounts "
                                    "WHERE owner_id IS NULL ORDER BY id");
    QVector<OwnerBankAccount> accounts;
    while (statement.step())
        accounts.push_back({statement.integer(0), statement.text(1), statement.text(2)});
    return accounts;
}

qint64 add_owner_bank_account(const QString& label, const QString& iban) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // Names no owner_id, so the row takes the column's default; get_owner_bank_accounts lists only
    // rows where it is NULL.
    connection.run("INSERT INTO owner_bank_accounts (label, iban) VALUES (?, ?)",
                   {label.trimmed(), iban.trimmed()});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void delete_owner_bank_account(qint64 account_id) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // Payments recorded as paid into it no longer name an account.
    connection.run("UPDATE payments SET owner_account_id = NULL WHERE owner_account_id = ?",
                   {account_id});
    // Comes after the payments are detached, since foreign keys are enforced and a remaining
    // reference could block it. The shared transaction keeps payments from losing their account if
    // this fails.
    connection.run("DELETE FROM owner_bank_accounts WHERE id = ?", {account_id});
    transaction.commit();
}

} // namespace core
