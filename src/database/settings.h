#pragma once

#include "database/sqlite.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace core {

struct BankLink {
    qint64 id = 0;
    QString name;
    QString url;
};

struct OwnerBankAccount {
    qint64 id = 0;
    QString label;
    QString iban;
};

// The stored text for `key`; `fallback` when no row has that key (an empty stored text is
// returned as it is).
std::optional<QString> get_setting(const QString& key);
QString get_setting(const QString& key, const QString& fallback);
// Inserts or replaces the value (stored as its plain text form) and stamps `updated_at`.
void set_setting(const QString& key, const QVariant& value);
// Writes every pair in the order given, in one transaction: all of them or none.
void set_settings(const QVector<QPair<QString, QVariant>>& values);
QMap<QString, QString> get_all_settings();
// The same write inside the caller's transaction on `connection`.
void write_setting(Connection& connection, const QString& key, const QVariant& value);

// Ordered by name in plain code-point order.
QVector<BankLink> get_bank_links();
qint64 add_bank_link(const QString& name, const QString& url);
void update_bank_link(qint64 link_id, const QString& name, const QString& url);
void delete_bank_link(qint64 link_id);

// Ordered by id, that is in the order of addition.
QVector<OwnerBankAccount> get_owner_bank_accounts();
qint64 add_owner_bank_account(const QString& label, const QString& iban);
void delete_owner_bank_account(qint64 account_id);

} // namespace core
