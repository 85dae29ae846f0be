/*
 * Works out how much of a lease's deposit is still held and writes the movements that lower it. No
 * total is stored: a read sums three sources over the continuation, namely deposit_paid, payments
 * of the deposit method and the rows of deposit_movements. Both writers read the ledger inside
 * their own transaction, throw DepositError before the commit when a rule fails, and insert
 * amounts taken from whole cents. What they insert is what the next read subtracts, so a second
 * call sees the deposit already lowered.
 */
#include "core/records/deposits.h"

#include "base/formats.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/rent.h"

#include <algorithm>

namespace core {
namespace {

// The contracts of the continuation: this one and every other of its property and tenant.
const char* const CONTINUATION =
    "SELECT c2.id FROM contracts c1 JOIN contracts c2 ON c2.id = c1.id "
    "OR (c2.property_id = c1.property_id AND c2.tenant_id = c1.tenant_id) WHERE c1.id = ?";

} // namespace

// Payments can be edited or deleted on their own, so the parts may exceed what was received: 50000
// received less 30000 applied and 30000 returned is -10000, which counts as 0.
qint64 DepositLedger::held_cents() const {
    return std::max<qint64>(received_cents - applied_cents - returned_cents - kept_cents, 0);
}

DepositLedger read_deposit_ledger(Connection& connection, qint64 contract_id) {
    DepositLedger ledger;
    {
        // The subquery also matches the contract by its own id, because NULL = NULL is not true in
        // SQL and a contract with no property or tenant would otherwise drop out. An unknown id
        // selects no rows, which leaves the sums at zero.
        Statement row(connection, QStringLiteral("SELECT id, deposit_paid FROM contracts "
                                                 "WHERE id IN (%1) ORDER BY id")
                                      .arg(QString::fromLatin1(CONTINUATION)));
        row.bind(1, contract_id);
        double received = 0.0;
        while (row.step()) {
            const double amount = row.is_null(1) ? 0.0 : row.real(1);
            received += amount;
            if (to_cents(amount) != 0)
                ledger.movements.push_back({QStringLiteral("received"), QString(), amount,
                                            QString(), QString(), row.integer(0)});
        }
        ledger.received_cents = to_cents(received);
    }
    // Kept apart from the received amounts, which have no date and would sort last among these.
    std::vector<DepositMovement> later;
    {
        Statement row(connection,
                      QStringLiteral("SELECT payment_date, amount, payment_month, contract_id "
                                     "FROM payments WHERE payment_method = ? AND contract_id IN "
                                     "(%1) ORDER BY id")
                          .arg(QString::fromLatin1(CONTINUATION)));
        row.bind(1, QString::fromUtf8(DEPOSIT_METHOD)).bind(2, contract_id);
        double applied = 0.0;
        while (row.step()) {
            const double amount = row.is_null(1) ? 0.0 : row.real(1);
            applied += amount;
            later.push_back({QStringLiteral("applied"), row.text(0), amount,
                             QString::fromUtf8(DEPOSIT_METHOD), row.text(2),
                             row.integer(3)});
        }
        ledger.applied_cents = to_cents(applied);
    }
    {
        Statement row(connection,
                      QStringLiteral("SELECT kind, movement_date, amount, payment_method, "
                                     "contract_id FROM deposit_movements WHERE contract_id IN "
                                     "(%1) ORDER BY id")
                          .arg(QString::fromLatin1(CONTINUATION)));
        row.bind(1, contract_id);
        double returned = 0.0;
        double kept = 0.0;
        while (row.step()) {
            // Any kind other than DEPOSIT_KEPT is added to the returned sum, so held_cents() still
            // subtracts it.
            const QString kind = row.text(0);
            const double amount = row.is_null(2) ? 0.0 : row.real(2);
            (kind == QLatin1String(DEPOSIT_KEPT) ? kept : returned) += amount;
            later.push_back({kind, row.text(1), amount, row.text(3), QString(),
                             row.integer(4)});
        }
        ledger.returned_cents = to_cents(returned);
        ledger.kept_cents = to_cents(kept);
    }
    // Stable, so movements of one day keep the order they were read in: applied payments by id,
    // then returned and kept ones by id.
    std::stable_sort(later.begin(), later.end(),
                     [](const DepositMovement& a, const DepositMovement& b) {
                         const std::optional<QDate> first = parse_date_lenient(a.date);
                         const std::optional<QDate> second = parse_date_lenient(b.date);
                         // A readable date comes before an unreadable one, and two unreadable ones
                         // count as equal, which gives the consistent ordering std::stable_sort
                         // requires.
                         if (!first || !second)
                             return first.has_value() && !second;
                         return *first < *second;
                     });
    ledger.movements.insert(ledger.movements.end(), later.begin(), later.end());
    return ledger;
}

DepositApplication apply_deposit_to_arrears(qint64 contract_id, const QDate& date) {
    if (!date.isValid())
        throw DepositError(DEPOSIT_BAD_DATE);
    Connection connection = get_connection();
    Transaction transaction(connection);
    const ContractStatement statement = build_statement(connection, contract_id, date);
    const qint64 held = read_deposit_ledger(connection, contract_id).held_cents();
    if (held <= 0)
        throw DepositError(DEPOSIT_NOTHING_HELD);
    const qint64 arrears = std::max<qint64>(statement.balance_cents, 0);
    if (arrears <= 0)
        throw DepositError(DEPOSIT_NO_ARREARS);
    // With 80000 held and two months owing 50000 each, the budget is 80000: the first month gets
    // 50000, the second 30000 and stays partly unpaid.
    qint64 budget = std::min(held, arrears);
    DepositApplication application;
    Statement insert(connection, QStringLiteral("INSERT INTO payments (contract_id, payment_date, "
                                                "amount, payment_month, payment_method, "
                                                "reference_number, notes) "
                                                "VALUES (?, ?, ?, ?, ?, '', '')"));
    for (const StatementMonth& month : statement.months) {
        if (budget <= 0)
            break;
        if (month.balance_cents <= 0)
            continue;
        const qint64 cents = std::min(month.balance_cents, budget);
        // One prepared statement serves all the months; SQLite takes new bindings only after a
        // reset.
        insert.reset();
        insert.bind_all({contract_id, date_text(date), double(cents) / 100.0, month.month_text,
                         QString::fromUtf8(DEPOSIT_METHOD)});
        insert.run();
        application.months.push_back({month.month_text, cents, connection.last_insert_id()});
        application.total_cents += cents;
        budget -= cents;
    }
    // A positive balance alone does not prove that some month owes, so the loop can end with
    // nothing inserted.
    if (application.months.empty())
        throw DepositError(DEPOSIT_NO_ARREARS);
    transaction.commit();
    return application;
}

qint64 record_deposit_movement(qint64 contract_id, const QString& kind, const QDate& date,
                               double amount, const QString& method) {
    if (!date.isValid())
        throw DepositError(DEPOSIT_BAD_DATE);
    const qint64 cents = to_cents(amount);
    if (cents <= 0)
        throw DepositError(DEPOSIT_BAD_AMOUNT);
    // Only the two known codes reach the table: whatever is not DEPOSIT_KEPT is stored as
    // returned.
    const QString stored_kind = kind == QLatin1String(DEPOSIT_KEPT)
                                    ? QString::fromUtf8(DEPOSIT_KEPT)
                                    : QString::fromUtf8(DEPOSIT_RETURNED);
    Connection connection = get_connection();
    Transaction transaction(connection);
    const qint64 held = read_deposit_ledger(connection, contract_id).held_cents();
    if (held <= 0)
        throw DepositError(DEPOSIT_NOTHING_HELD);
    if (cents > held)
        throw DepositError(DEPOSIT_ABOVE_HELD);
    // The amount is written back from the checked cents, and a kept amount gets no payment method
    // even if the caller gave one.
    connection.run(QStringLiteral("INSERT INTO deposit_movements (contract_id, kind, "
                                  "movement_date, amount, payment_method) VALUES (?, ?, ?, ?, ?)"),
                   {contract_id, stored_kind, date_text(date), double(cents) / 100.0,
                    stored_kind == QLatin1String(DEPOSIT_KEPT) ? QString() : method});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

} // namespace core
