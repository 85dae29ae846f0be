#include "database/owners.h"

#include "database/db.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace core {
namespace {

QString text_or_empty(Statement& row, int column) {
    return row.is_null(column) ? QString() : row.text(column);
}

bool owner_exists(Connection& connection, qint64 owner_id) {
    return !connection.scalar("SELECT 1 FROM owners WHERE id = ?", {owner_id}).isNull();
}

} // namespace

std::optional<int> parse_share(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,3})(?:[.,](\\d{1,2}))?\\s*%?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString fraction = match.captured(2);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    const int share = match.captured(1).toInt() * 100 + fraction.toInt();
    if (share <= 0 || share > WHOLE_SHARE)
        return std::nullopt;
    return share;
}

QString share_text(int share) {
    return QStringLiteral("%1,%2 %")
        .arg(share / 100)
        .arg(share % 100, 2, 10, QLatin1Char('0'));
}

bool shares_are_whole(const QVector<int>& shares) {
    if (shares.isEmpty())
        return false;
    if (std::any_of(shares.begin(), shares.end(), [](int share) { return share <= 0; }))
        return false;
    return std::accumulate(shares.begin(), shares.end(), qint64(0)) == WHOLE_SHARE;
}

QVector<qint64> split_by_shares(qint64 total_cents, const QVector<int>& shares) {
    QVector<qint64> parts(shares.size(), 0);
    if (shares.isEmpty())
        return parts;
    const bool negative = total_cents < 0;
    const qint64 amount = negative ? -total_cents : total_cents;
    qint64 given = 0;
    for (int i = 0; i < shares.size(); ++i) {
        parts[i] = amount * shares[i] / WHOLE_SHARE;
        given += parts[i];
    }
    // The cents left, one each to the largest shares; equal shares in the order listed.
    QVector<int> order(shares.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return shares[a] > shares[b]; });
    for (qint64 left = amount - given, k = 0; left > 0; --left, ++k)
        ++parts[order[k % order.size()]];
    if (negative)
        for (qint64& part : parts)
            part = -part;
    return parts;
}

QVector<Owner> get_owners(Connection& connection) {
    Statement rows(connection, "SELECT id, name, tax_number, address FROM owners ORDER BY id");
    QVector<Owner> owners;
    while (rows.step())
        owners.append({rows.integer(0), text_or_empty(rows, 1), text_or_empty(rows, 2),
                       text_or_empty(rows, 3)});
    return owners;
}

QVector<Owner> get_owners() {
    Connection connection = get_connection();
    return get_owners(connection);
}

qint64 add_owner(const Owner& owner) {
    if (owner.name.trimmed().isEmpty())
        throw std::invalid_argument("an owner needs a name");
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO owners (name, tax_number, address) VALUES (?, ?, ?)",
                   {owner.name.trimmed(), owner.tax_number.trimmed(), owner.address.trimmed()});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void update_owner(const Owner& owner) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    if (!owner_exists(connection, owner.id))
        throw std::invalid_argument("no such owner");
    if (owner.id == FIRST_OWNER_ID) {
        // The settings are the first owner's details; the owners row follows them.
        const QString upsert =
            "INSERT INTO app_settings (setting_key, setting_value, updated_at) "
            "VALUES (?, ?, CURRENT_TIMESTAMP) ON CONFLICT(setting_key) DO UPDATE SET "
            "setting_value = excluded.setting_value, updated_at = CURRENT_TIMESTAMP";
        connection.run(upsert, {QStringLiteral("owner_name"), owner.name.trimmed()});
        connection.run(upsert, {QStringLiteral("owner_tax_number"), owner.tax_number.trimmed()});
        connection.run(upsert, {QStringLiteral("owner_address"), owner.address.trimmed()});
    } else {
        if (owner.name.trimmed().isEmpty())
            throw std::invalid_argument("an owner needs a name");
        connection.run("UPDATE owners SET name = ?, tax_number = ?, address = ? WHERE id = ?",
                       {owner.name.trimmed(), owner.tax_number.trimmed(),
                        owner.address.trimmed(), owner.id});
    }
    transaction.commit();
}

void delete_owner(qint64 owner_id) {
    if (owner_id == FIRST_OWNER_ID)
        throw std::invalid_argument("the first owner is the landlord of the settings");
    Connection connection = get_connection();
    Transaction transaction(connection);
    if (!connection.scalar("SELECT 1 FROM property_owners WHERE owner_id = ?", {owner_id})
             .isNull() ||
        !connection.scalar("SELECT 1 FROM expenses WHERE owner_id = ?", {owner_id}).isNull())
        throw std::invalid_argument("the owner holds a share or bears an expense");
    connection.run("DELETE FROM owner_bank_accounts WHERE owner_id = ?", {owner_id});
    connection.run("DELETE FROM owners WHERE id = ?", {owner_id});
    transaction.commit();
}

QVector<OwnerShare> shares_or_first_owner(const QVector<OwnerShare>& stored) {
    if (stored.isEmpty())
        return {{FIRST_OWNER_ID, WHOLE_SHARE}};
    return stored;
}

QHash<qint64, QVector<OwnerShare>> get_all_property_shares(Connection& connection) {
    Statement rows(connection, "SELECT property_id, owner_id, share FROM property_owners "
                               "ORDER BY property_id, owner_id");
    QHash<qint64, QVector<OwnerShare>> shares;
    while (rows.step())
        shares[rows.integer(0)].append({rows.integer(1), int(rows.integer(2))});
    return shares;
}

QVector<OwnerShare> get_property_shares(qint64 property_id) {
    Connection connection = get_connection();
    Statement rows(connection, "SELECT owner_id, share FROM property_owners "
                               "WHERE property_id = ? ORDER BY owner_id");
    rows.bind(1, property_id);
    QVector<OwnerShare> shares;
    while (rows.step())
        shares.append({rows.integer(0), int(rows.integer(1))});
    return shares_or_first_owner(shares);
}

void set_property_shares(qint64 property_id, const QVector<OwnerShare>& shares) {
    QVector<int> parts;
    QVector<qint64> owners;
    for (const OwnerShare& share : shares) {
        parts.append(share.share);
        owners.append(share.owner_id);
    }
    std::sort(owners.begin(), owners.end());
    if (!shares_are_whole(parts) || std::adjacent_find(owners.begin(), owners.end()) != owners.end())
        throw std::invalid_argument("the shares must add up to exactly 100,00 %");
    Connection connection = get_connection();
    Transaction transaction(connection);
    for (qint64 owner : owners)
        if (!owner_exists(connection, owner))
            throw std::invalid_argument("no such owner");
    connection.run("DELETE FROM property_owners WHERE property_id = ?", {property_id});
    // The first owner alone is the default and needs no row.
    if (!(shares.size() == 1 && shares.front().owner_id == FIRST_OWNER_ID)) {
        Statement insert(connection,
                         "INSERT INTO property_owners (property_id, owner_id, share) "
                         "VALUES (?, ?, ?)");
        for (const OwnerShare& share : shares) {
            insert.reset();
            insert.bind(1, property_id).bind(2, share.owner_id).bind(3, share.share);
            insert.run();
        }
    }
    transaction.commit();
}

} // namespace core
