/*
 * Keeps the landlords, their bank accounts and their shares of each property, along with tax
 * details, dated periods and legal steps of properties and contracts. Functions that change data
 * open their own connection and transaction, and the commit is their last database step. Shares
 * are integers in hundredths of a percent, so they add up exactly, and money is split by them in
 * whole cents. FIRST_OWNER_ID is the default owner: a property without share rows belongs wholly
 * to that owner, and an account stored without an owner id is that owner's. Reads and writes both
 * have to keep this convention.
 */
#include "database/owners.h"

#include "base/formats.h"
#include "database/db.h"
#include "database/settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace core {
namespace {

// The query selects the constant 1, so a null result can only mean that no row matched, whatever
// the owner's own columns hold.
bool owner_exists(Connection& connection, qint64 owner_id) {
    return !connection.scalar("SELECT 1 FROM owners WHERE id = ?", {owner_id}).isNull();
}

} // namespace

// Reads a percentage typed with a comma or a point, with or without the percent sign, as
// hundredths of a percent. "33,3 %" gives 3330 and "50" gives 5000. Zero, anything above the
// whole, a third decimal or other text gives none.
std::optional<int> parse_share(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,3})(?:[.,](\\d{1,2}))?\\s*%?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Pads the decimals to two digits, so that "33,3" means 33,30 and not 33,03. With no decimals
    // the capture is empty and becomes "00".
    QString fraction = match.captured(2);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    const int share = match.captured(1).toInt() * 100 + fraction.toInt();
    if (share <= 0 || share > WHOLE_SHARE)
        return std::nullopt;
    return share;
}

// The inverse of parse_share: 3333 becomes "33,33 %". The remainder is padded to two digits, so
// 505 reads "5,05 %" and not "5,5 %".
QString share_text(int share) {
    return QStringLiteral("%1,%2 %").arg(share / 100).arg(share % 100, 2, 10, QLatin1Char('0'));
}

// An empty list is not whole. Shares of zero or less are refused before adding, since 15000 and
// -5000 would otherwise pass as 100 %. The sum starts from a 64-bit zero so that it is carried in
// 64 bits.
bool shares_are_whole(const QVector<int>& shares) {
    if (shares.isEmpty())
        return false;
    if (std::any_of(shares.begin(), shares.end(), [](int share) { return share <= 0; }))
        return false;
    return std::accumulate(shares.begin(), shares.end(), qint64(0)) == WHOLE_SHARE;
}

// Splits an amount so that the parts add up to it to the cent, given shares that pass
// shares_are_whole. Each part is first rounded down, then the cents left over are handed out. 100
// cents over 3333, 3333 and 3334 give 33 each, and the one cent left goes to the third: 33, 33,
// 34. The parts come back in the order of the shares.
QVector<qint64> split_by_shares(qint64 total_cents, const QVector<int>& shares) {
    QVector<qint64> parts(shares.size(), 0);
    if (shares.isEmpty())
        return parts;
    // The split works on the amount without its sign, so a refund mirrors the charge: 1001 cents
    // over two halves give 501 and 500, and -1001 give -501 and -500.
    const bool negative = total_cents < 0;
    const qint64 amount = negative ? -total_cents : total_cents;
    qint64 given = 0;
    for (int i = 0; i < shares.size(); ++i) {
        parts[i] = amount * shares[i] / WHOLE_SHARE;
        given += parts[i];
    }
    // The cents left, one each to the largest shares; equal shares in the order listed.
    QVector<int> order(shares.size());
    // Sorts positions instead of the shares themselves, so that the parts keep the caller's order.
    // The sort must be stable for equal shares to get their cents in the order listed.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return shares[a] > shares[b]; });
    // With whole shares, fewer cents are left than there are shares, so no part gets more than
    // one. The modulo keeps the index in range when the shares add up to less than the whole and
    // more cents remain.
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
        owners.append({rows.integer(0), rows.text(1), rows.text(2), rows.text(3)});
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
    // Read on the connection that made the insert, because SQLite keeps the last row id per
    // connection.
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void update_owner(const Owner& owner) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // An UPDATE that matches no row is not an error in SQL, so an unknown id has to be caught
    // here.
    if (!owner_exists(connection, owner.id))
        throw std::invalid_argument("no such owner");
    if (owner.id == FIRST_OWNER_ID) {
        // The settings are the first owner's details; the owners row follows them.
        write_setting(connection, QStringLiteral("owner_name"), owner.name.trimmed());
        write_setting(connection, QStringLiteral("owner_tax_number"), owner.tax_number.trimmed());
        write_setting(connection, QStringLiteral("owner_address"), owner.address.trimmed());
    } else if (owner.name.trimmed().isEmpty()) {
        // The name is required of the other owners only; the first owner's may be saved empty.
        throw std::invalid_argument("an owner needs a name");
    }
    // Runs for the first owner too, in the same transaction as the settings, so that the row and
    // the settings hold the same trimmed values.
    connection.run(
        "UPDATE owners SET name = ?, tax_number = ?, address = ? WHERE id = ?",
        {owner.name.trimmed(), owner.tax_number.trimmed(), owner.address.trimmed(), owner.id});
    transaction.commit();
}

// Refuses the first owner, and an owner who still holds a share or bears an expense. Otherwise the
// owner goes together with their accounts, while payments made into those accounts stay and only
// lose the reference.
void delete_owner(qint64 owner_id) {
    if (owner_id == FIRST_OWNER_ID)
        throw std::invalid_argument("the first owner is the landlord of the settings");
    Connection connection = get_connection();
    Transaction transaction(connection);
    if (!connection.scalar("SELECT 1 FROM property_owners WHERE owner_id = ?", {owner_id})
             .isNull() ||
        !connection.scalar("SELECT 1 FROM expenses WHERE owner_id = ?", {owner_id}).isNull())
        throw std::invalid_argument("the owner holds a share or bears an expense");
    // Payments recorded as paid into the owner's accounts no longer name an account.
    connection.run("UPDATE payments SET owner_account_id = NULL WHERE owner_account_id IN "
                   "(SELECT id FROM owner_bank_accounts WHERE owner_id = ?)",
                   {owner_id});
    // Has to come after the update of the payments, which finds them through these account rows.
    // With the accounts gone first, the subquery would be empty and the payments would keep ids of
    // deleted accounts.
    connection.run("DELETE FROM owner_bank_accounts WHERE owner_id = ?", {owner_id});
    connection.run("DELETE FROM owners WHERE id = ?", {owner_id});
    transaction.commit();
}

// Turns "no rows stored" into its meaning, the first owner with the whole share.
// set_property_shares relies on this when it stores no row for that case.
QVector<OwnerShare> shares_or_first_owner(const QVector<OwnerShare>& stored) {
    if (stored.isEmpty())
        return {{FIRST_OWNER_ID, WHOLE_SHARE}};
    return stored;
}

// Gives the stored rows as they are: a property left to the default has no entry here. A caller
// has to pass the looked-up list through shares_or_first_owner to get its owner.
QHash<qint64, QVector<OwnerShare>> get_all_property_shares(Connection& connection) {
    Statement rows(connection, "SELECT property_id, owner_id, share FROM property_owners "
                               "ORDER BY property_id, owner_id");
    QHash<qint64, QVector<OwnerShare>> shares;
    while (rows.step())
        shares[rows.integer(0)].append({rows.integer(1), int(rows.integer(2))});
    return shares;
}

// Never returns an empty list, because of the default. A property id that does not exist therefore
// also answers with the first owner.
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

// Replaces the whole set of shares of the property, so an owner left out of the list loses their
// share. The list is checked before the database is opened: the shares must be whole and no owner
// may appear twice.
void set_property_shares(qint64 property_id, const QVector<OwnerShare>& shares) {
    QVector<int> parts;
    QVector<qint64> owners;
    for (const OwnerShare& share : shares) {
        parts.append(share.share);
        owners.append(share.owner_id);
    }
    // Sorting puts equal ids side by side, where adjacent_find sees them. Owner 2 listed twice
    // with 5000 each adds up to the whole but is still refused.
    std::sort(owners.begin(), owners.end());
    if (!shares_are_whole(parts) ||
        std::adjacent_find(owners.begin(), owners.end()) != owners.end())
        throw std::invalid_argument("the shares must add up to exactly 100,00 %");
    Connection connection = get_connection();
    Transaction transaction(connection);
    for (qint64 owner : owners)
        if (!owner_exists(connection, owner))
            throw std::invalid_argument("no such owner");
    connection.run("DELETE FROM property_owners WHERE property_id = ?", {property_id});
    // The first owner alone is the default and needs no row.
    if (!(shares.size() == 1 && shares.front().owner_id == FIRST_OWNER_ID)) {
        Statement insert(connection, "INSERT INTO property_owners (property_id, owner_id, share) "
                                     "VALUES (?, ?, ?)");
        for (const OwnerShare& share : shares) {
            // The one prepared statement serves every row, and SQLite accepts new bindings only
            // after a statement that has run is reset.
            insert.reset();
            insert.bind(1, property_id).bind(2, share.owner_id).bind(3, share.share);
            insert.run();
        }
    }
    transaction.commit();
}

// Both texts stay empty when there is no such property; the caller can't tell this from a property
// without numbers.
PropertyTaxIds get_property_tax_ids(qint64 property_id) {
    Connection connection = get_connection();
    Statement row(connection, "SELECT electricity_supply_number, kaek FROM properties "
                              "WHERE id = ?");
    row.bind(1, property_id);
    PropertyTaxIds ids;
    if (row.step()) {
        ids.electricity_supply_number = row.text(0);
        ids.kaek = row.text(1);
    }
    return ids;
}

void set_property_tax_ids(qint64 property_id, const PropertyTaxIds& ids) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("UPDATE properties SET electricity_supply_number = ?, kaek = ? WHERE id = ?",
                   {ids.electricity_supply_number.trimmed(), ids.kaek.trimmed(), property_id});
    transaction.commit();
}

// The rows are sorted here by the parsed dates, not in SQL by the stored text. A date that can't
// be read becomes an invalid QDate, and a period with such a start sorts before the others.
QVector<PropertyPeriod> get_property_periods(qint64 property_id) {
    Connection connection = get_connection();
    Statement rows(connection, "SELECT id, kind, start_date, end_date, beneficiary_tax_number "
                               "FROM property_periods WHERE property_id = ?");
    rows.bind(1, property_id);
    QVector<PropertyPeriod> periods;
    while (rows.step()) {
        PropertyPeriod period;
        period.id = rows.integer(0);
        period.kind = rows.text(1);
        period.from = parse_date(rows.text(2)).value_or(QDate());
        period.to = parse_date(rows.text(3)).value_or(QDate());
        period.beneficiary_tax_number = rows.text(4);
        periods.append(period);
    }
    std::stable_sort(
        periods.begin(), periods.end(),
        [](const PropertyPeriod& a, const PropertyPeriod& b) { return a.from < b.from; });
    return periods;
}

// Accepts a period only with a known kind, valid dates in order and no day shared with another
// period of the property, of whatever kind. A period of a single day, with both dates equal, is
// allowed.
qint64 add_property_period(qint64 property_id, const PropertyPeriod& period) {
    if (!PROPERTY_PERIOD_KINDS.contains(period.kind))
        throw std::invalid_argument("unknown kind of period");
    if (!period.from.isValid() || !period.to.isValid() || period.to < period.from)
        throw std::invalid_argument("the period's dates are out of order");
    if (period.kind == QLatin1String("free_concession") &&
        period.beneficiary_tax_number.trimmed().isEmpty())
        throw std::invalid_argument("a free concession names the tax number it is given to");
    // Both ends belong to the period, hence <= on both sides. A period ending on 31 March clashes
    // with one that starts on 31 March, but not with one that starts on 1 April.
    for (const PropertyPeriod& other : get_property_periods(property_id))
        if (other.from <= period.to && period.from <= other.to)
            throw std::invalid_argument("the period overlaps another one");
    Connection connection = get_connection();
    Transaction transaction(connection);
    // The beneficiary is stored for a free concession only; for the other kinds the column is NULL
    // even if the caller filled it in.
    connection.run("INSERT INTO property_periods (property_id, kind, start_date, end_date, "
                   "beneficiary_tax_number) VALUES (?, ?, ?, ?, ?)",
                   {property_id, period.kind, date_text(period.from), date_text(period.to),
                    period.kind == QLatin1String("free_concession")
                        ? QVariant(period.beneficiary_tax_number.trimmed())
                        : QVariant()});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void delete_property_period(qint64 period_id) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("DELETE FROM property_periods WHERE id = ?", {period_id});
    transaction.commit();
}

// A missing contract gives the default details. A NULL exemption counts as not claimed, and any
// number but 0 as claimed.
ContractTaxDetails get_contract_tax_details(qint64 contract_id) {
    Connection connection = get_connection();
    Statement row(connection, "SELECT declaration_number, declaration_date, "
                              "vacant_home_exemption FROM contracts WHERE id = ?");
    row.bind(1, contract_id);
    ContractTaxDetails details;
    if (row.step()) {
        details.declaration_number = row.text(0);
        details.declaration_date = parse_date(row.text(1));
        details.vacant_home_exemption = !row.is_null(2) && row.integer(2) != 0;
    }
    return details;
}

// A missing declaration date is written as NULL, so saving without one clears an earlier date. The
// number is written as trimmed text, even when empty.
void set_contract_tax_details(qint64 contract_id, const ContractTaxDetails& details) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run(
        "UPDATE contracts SET declaration_number = ?, declaration_date = ?, "
        "vacant_home_exemption = ? WHERE id = ?",
        {details.declaration_number.trimmed(),
         details.declaration_date ? QVariant(date_text(*details.declaration_date)) : QVariant(),
         details.vacant_home_exemption ? 1 : 0, contract_id});
    transaction.commit();
}

// Oldest step first, by the parsed date. Steps of the same day keep the order in which the query
// returned them.
QVector<LegalStep> get_legal_steps(qint64 contract_id) {
    Connection connection = get_connection();
    Statement rows(connection, "SELECT id, kind, step_date, notes FROM contract_legal_steps "
                               "WHERE contract_id = ?");
    rows.bind(1, contract_id);
    QVector<LegalStep> steps;
    while (rows.step())
        steps.append({rows.integer(0), rows.text(1), parse_date(rows.text(2)).value_or(QDate()),
                      rows.text(3)});
    std::stable_sort(steps.begin(), steps.end(),
                     [](const LegalStep& a, const LegalStep& b) { return a.date < b.date; });
    return steps;
}

// The kind must be one of LEGAL_STEP_KINDS exactly and is stored untrimmed; the notes are trimmed
// and may be empty.
qint64 add_legal_step(qint64 contract_id, const LegalStep& step) {
    if (!LEGAL_STEP_KINDS.contains(step.kind))
        throw std::invalid_argument("unknown kind of legal step");
    if (!step.date.isValid())
        throw std::invalid_argument("a legal step needs its date");
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO contract_legal_steps (contract_id, kind, step_date, notes) "
                   "VALUES (?, ?, ?, ?)",
                   {contract_id, step.kind, date_text(step.date), step.notes.trimmed()});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

void delete_legal_step(qint64 step_id) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("DELETE FROM contract_legal_steps WHERE id = ?", {step_id});
    transaction.commit();
}

} // namespace core

namespace core {
namespace {

// Accounts of the first owner are stored with a NULL owner. An insert has to go through here: a
// row holding the first owner's id itself would be missed by the IS NULL search in
// get_owner_accounts.
QVariant stored_owner(qint64 owner_id) {
    return owner_id == FIRST_OWNER_ID ? QVariant() : QVariant(owner_id);
}

} // namespace

// Needs two queries, because in SQL a comparison with NULL by "=" is never true. The left joins
// keep an account in the list even if no owners row matches it.
QVector<OwnerAccount> get_owner_accounts(qint64 owner_id) {
    Connection connection = get_connection();
    Statement rows(connection,
                   owner_id == FIRST_OWNER_ID
                       ? "SELECT a.id, a.label, a.iban, o.name FROM owner_bank_accounts a "
                         "LEFT JOIN owners o ON o.id = 1 WHERE a.owner_id IS NULL ORDER BY a.id"
                       : "SELECT a.id, a.label, a.iban, o.name FROM owner_bank_accounts a "
                         "LEFT JOIN owners o ON o.id = a.owner_id WHERE a.owner_id = ? "
                         "ORDER BY a.id");
    // The query for the first owner has no placeholder, so there is nothing to bind in that case.
    if (owner_id != FIRST_OWNER_ID)
        rows.bind(1, owner_id);
    QVector<OwnerAccount> accounts;
    // The columns are read out of order, since OwnerAccount takes the owner's name before the
    // label and the IBAN.
    while (rows.step())
        accounts.append({rows.integer(0), owner_id, rows.text(3), rows.text(1), rows.text(2)});
    return accounts;
}

qint64 add_owner_account(qint64 owner_id, const QString& label, const QString& iban) {
    if (label.trimmed().isEmpty() || iban.trimmed().isEmpty())
        throw std::invalid_argument("an account needs a bank and an IBAN");
    Connection connection = get_connection();
    Transaction transaction(connection);
    if (!owner_exists(connection, owner_id))
        throw std::invalid_argument("no such owner");
    connection.run("INSERT INTO owner_bank_accounts (label, iban, owner_id) VALUES (?, ?, ?)",
                   {label.trimmed(), iban.trimmed(), stored_owner(owner_id)});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

// COALESCE turns the stored NULL back into the first owner's id, so callers never see the NULL
// form. None when the account does not exist.
std::optional<OwnerAccount> get_owner_account(qint64 account_id) {
    Connection connection = get_connection();
    Statement row(connection, "SELECT a.id, COALESCE(a.owner_id, 1), a.label, a.iban, o.name "
                              "FROM owner_bank_accounts a "
                              "LEFT JOIN owners o ON o.id = COALESCE(a.owner_id, 1) "
                              "WHERE a.id = ?");
    row.bind(1, account_id);
    if (!row.step())
        return std::nullopt;
    return OwnerAccount{row.integer(0), row.integer(1), row.text(4), row.text(2), row.text(3)};
}

// Payments made into the account are kept and only stop naming it; both changes are committed
// together.
void delete_owner_account(qint64 account_id) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("UPDATE payments SET owner_account_id = NULL WHERE owner_account_id = ?",
                   {account_id});
    connection.run("DELETE FROM owner_bank_accounts WHERE id = ?", {account_id});
    transaction.commit();
}

// Lists the accounts of everyone with a share in the contract's property, by owner and then by
// account id; the size of a share plays no part. Empty when the contract is missing or names no
// property.
QVector<OwnerAccount> get_contract_owner_accounts(Connection& connection, qint64 contract_id) {
    const QVariant property =
        connection.scalar("SELECT property_id FROM contracts WHERE id = ?", {contract_id});
    if (property.isNull())
        return {};
    QVector<qint64> owners;
    {
        Statement rows(connection, "SELECT owner_id FROM property_owners WHERE property_id = ? "
                                   "ORDER BY owner_id");
        rows.bind(1, property.toLongLong());
        while (rows.step())
            owners.append(rows.integer(0));
    }
    // The same default as in shares_or_first_owner, applied to plain ids.
    if (owners.isEmpty())
        owners.append(FIRST_OWNER_ID);
    Statement rows(connection, "SELECT a.id, COALESCE(a.owner_id, 1), a.label, a.iban, o.name "
                               "FROM owner_bank_accounts a "
                               "LEFT JOIN owners o ON o.id = COALESCE(a.owner_id, 1) "
                               "ORDER BY COALESCE(a.owner_id, 1), a.id");
    QVector<OwnerAccount> accounts;
    while (rows.step()) {
        // Already mapped from NULL to the first owner's id by the query, so it compares directly
        // with the ids gathered above.
        const qint64 owner = rows.integer(1);
        if (owners.contains(owner))
            accounts.append({rows.integer(0), owner, rows.text(4), rows.text(2), rows.text(3)});
    }
    return accounts;
}

QVector<OwnerAccount> get_contract_owner_accounts(qint64 contract_id) {
    Connection connection = get_connection();
    return get_contract_owner_accounts(connection, contract_id);
}

// The outer loop runs over the owners, so the result follows their ids and not the share list. The
// default of get_property_shares applies, and a share whose owner has no row is left out.
QVector<Owner> get_property_owners(qint64 property_id) {
    const QVector<OwnerShare> shares = get_property_shares(property_id);
    QVector<Owner> owners;
    for (const Owner& owner : get_owners())
        for (const OwnerShare& share : shares)
            if (share.owner_id == owner.id)
                owners.append(owner);
    return owners;
}

} // namespace core
