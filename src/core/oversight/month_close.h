#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace core {

// The month's close: one month of every contract that runs in it, what it owes, what was paid
// and what remains, from the month ledger in one read; and the remaining payments recorded in
// one step. One close is one read of one state of the database; recording writes every
// payment in one transaction, or none.

struct CloseRow {
    qint64 contract_id = 0;
    QString label;        // "#id | code - address | tenant"
    qint64 due_cents = 0; // the month's total
    qint64 paid_cents = 0;
    qint64 remaining_cents = 0; // due less paid, never below zero
};

// Contracts whose start month is at or before the month and whose end month at or after it,
// highest identifier first.
QVector<CloseRow> load_month_close(const QDate& month);

struct ClosePayment {
    qint64 contract_id = 0;
    qint64 cents = 0;
    QString payment_date; // "DD/MM/YYYY"
    QString method;       // a stored method code
    QString reference;
};

// Records one payment per entry for the month, in one transaction. An entry without a
// contract, a positive amount, a valid date or a known method code refuses them all with
// std::invalid_argument (nothing written); database failures pass on as DbError.
int record_month_close(const QDate& month, const QVector<ClosePayment>& payments);

} // namespace core
