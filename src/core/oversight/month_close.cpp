/*
 * Prepares the closing of one month and records the payments that settle it. Loading selects the
 * contracts that run in the month and takes the charge and the paid sum of each from the month
 * ledger, in cents. Recording checks the whole list before it opens the database, then inserts the
 * entries in a single transaction under the month's text label.
 */
#include "core/oversight/month_close.h"

#include "base/formats.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <stdexcept>

namespace core {

namespace {

// The codes accepted for payment_method; the match is exact, including case.
const char* const METHOD_CODES[] = {"bank_deposit",   "cash",          "card",
                                    "standing_order", "bank_transfer", "other"};

bool known_method(const QString& code) {
    for (const char* known : METHOD_CODES)
        if (code == QLatin1String(known))
            return true;
    return false;
}

} // namespace

QVector<CloseRow> load_month_close(const QDate& month) {
    QVector<CloseRow> rows;
    if (!month.isValid())
        return rows;
    const QDate first = month_start(month);
    Connection connection = get_connection();
    MonthLedger ledger(connection);
    // A tenants table without company_name would make the query fail. An empty literal takes its
    // place, so the column numbers read below stay the same.
    const bool has_company = column_exists(connection, "tenants", "company_name");
    Statement select(connection,
                     QStringLiteral("SELECT c.id, c.start_date, c.end_date, COALESCE(p.code, ''), "
                                    "COALESCE(p.address, ''), COALESCE(t.full_name, ''), %1 "
                                    "FROM contracts c "
                                    "LEFT JOIN properties p ON p.id = c.property_id "
                                    "LEFT JOIN tenants t ON t.id = c.tenant_id "
                                    "ORDER BY c.id DESC")
                         .arg(has_company ? QStringLiteral("COALESCE(t.company_name, '')")
                                          : QStringLiteral("''")));
    while (select.step()) {
        const std::optional<QDate> start = parse_date(select.text(1).trimmed());
        const std::optional<QDate> end = parse_date(select.text(2).trimmed());
        // Whole months are compared: a lease from 20/03/2024 to 05/06/2024 is listed for March
        // through June. A missing or unreadable end counts as open, but an unreadable start drops
        // the contract.
        if (!start || month_start(*start) > first || (end && month_start(*end) < first))
            continue;
        const QString company = select.text(6);
        const QString tenant = company.trimmed().isEmpty()
                                   ? select.text(5)
                                   : select.text(5) + QStringLiteral(" - ") + company;
        CloseRow row;
        row.contract_id = select.integer(0);
        // The three texts are filled in by one arg call, so a "%1" inside an address or a name is
        // not taken for a placeholder.
        row.label = QStringLiteral("#%1 | %2 - %3 | %4")
                        .arg(row.contract_id)
                        .arg(select.text(3), select.text(4), tenant);
        const LedgerMonth ledger_month = ledger.month(row.contract_id, first);
        row.due_cents = to_cents(ledger_month.charge.total);
        row.paid_cents = to_cents(ledger_month.paid);
        // Paying 500.00 against 400.00 due leaves 0 here, not -100.00; the excess still shows in
        // paid_cents.
        row.remaining_cents = std::max<qint64>(0, row.due_cents - row.paid_cents);
        rows.append(row);
    }
    return rows;
}

int record_month_close(const QDate& month, const QVector<ClosePayment>& payments) {
    if (!month.isValid())
        throw std::invalid_argument("month");
    // One bad entry refuses the whole list before anything is opened or written. An empty list
    // passes and returns 0.
    for (const ClosePayment& payment : payments)
        if (payment.contract_id <= 0 || payment.cents <= 0 ||
            !amount_within_limit(double(payment.cents) / 100.0) ||
            !parse_date(payment.payment_date) || !known_method(payment.method))
            throw std::invalid_argument("payment");
    const QString month_label = month_text(month);
    Connection connection = get_connection();
    // An insert that throws skips the commit below, so the entries before it are not kept either.
    Transaction transaction(connection);
    Statement insert(
        connection,
        QStringLiteral("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, ?, '')"));
    for (const ClosePayment& payment : payments) {
        // SQLite refuses new bindings on a statement that has run and not been reset.
        insert.reset();
        // The table holds amounts in currency units, not cents: 45050 is stored as 450.5.
        insert.bind_all({payment.contract_id, payment.payment_date.trimmed(),
                         double(payment.cents) / 100.0, month_label, payment.method,
                         payment.reference});
        insert.run();
    }
    transaction.commit();
    return int(payments.size());
}

} // namespace core
