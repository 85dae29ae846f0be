#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace core {

// Rent in force for one month: the base rent, the agreed increase and their sum, each
// rounded to cents.
struct RentDetails {
    double base_rent = 0.0;
    double increase_amount = 0.0;
    double rent = 0.0;
};

// What a contract charges for one month. `total` is the amount due that every page
// compares payments with.
struct MonthlyCharge {
    double base_rent = 0.0;
    double increase_amount = 0.0;
    double rent = 0.0;
    double digital_duty = 0.0;
    double digital_duty_rate = 0.0; // percent applied; 0 when the duty is off
    double total = 0.0;
};

// Deposit a contract requires in a month against what was paid over the whole
// continuation (same property and tenant). `status` is a Greek program text.
// `paid` is the deposit held: `received` (the contracts' deposit paid) less what was applied
// to arrears, returned or kept (core/deposits.h); without such movements the two are equal.
struct DepositStatus {
    double rent = 0.0;
    double months = 0.0;
    double required = 0.0;
    double paid = 0.0;
    double received = 0.0;
    double difference = 0.0;
    bool adjusts = false;
    QString status;
};

// Deposit status texts (Greek program texts, translated where shown).
inline constexpr const char* DEPOSIT_STATUS_MISSING = "Δεν υπάρχει";
inline constexpr const char* DEPOSIT_STATUS_COVERED = "Πλήρως καλυμμένη";
inline constexpr const char* DEPOSIT_STATUS_PENDING = "Εκκρεμεί συμπλήρωση";

// Rounds the exact binary value to the nearest hundredth, an exact tie going to the even
// digit, and returns the double nearest to that decimal: 2.675 -> 2.67, 0.125 -> 0.12,
// 530.4499999999999 -> 530.45. Same result as printf("%.2f") read back. Never returns -0.
double round_cents(double value);

// The amount as whole cents, rounded as round_cents does, held within ±CENTS_LIMIT (an
// infinite amount gives the limit of its sign, NaN gives 0), so that the difference of two
// never overflows.
inline constexpr qint64 CENTS_LIMIT = 4'000'000'000'000'000'000;
qint64 to_cents(double amount);

// The sum of two amounts in cents, held within ±CENTS_LIMIT: a sum of money never wraps, and
// one that reaches the limit shows as beyond the largest shown amount.
qint64 add_cents(qint64 a, qint64 b);

// How a month's payments stand against its amount due, compared in whole cents so that
// 300.10 + 217.90 settles 518.00 exactly. Nothing paid (zero or less) is Unpaid whatever
// is due; otherwise below the due amount is Partial, equal Paid, above Overpaid.
enum class MonthStatus { Unpaid, Partial, Paid, Overpaid };
MonthStatus compare_paid_to_due(double paid, double due);

// The rent breakdown of a contract for a month text "MM/YYYY" (one-digit month accepted).
// Runs on `connection` when given and leaves it open; otherwise opens and closes its own.
// A missing contract gives the zero record; an invalid month or start date gives the
// base rent with no increase. Database errors reach the caller.
RentDetails _contract_rent_details_for_month(qint64 contract_id, const QString& payment_month,
                                             Connection* connection = nullptr);

// The `rent` of the breakdown alone, on its own connection.
double get_contract_rent_for_month(qint64 contract_id, const QString& payment_month);

// Duty on a rent at `rate` percent, rounded to cents; 0 when off or the rate is 0.
double compute_digital_duty(double rent, double rate, bool enabled = true);

// The monthly charge; `connection` as for the breakdown. A missing contract gives zeros.
// Every call sees the database as it is: what a shared connection keeps of a contract
// between calls is used only while the database is unchanged since it was read.
MonthlyCharge get_contract_charge_for_month(qint64 contract_id, const QString& payment_month,
                                            Connection* connection = nullptr);

// The charges of `count` consecutive months from the month of `first`, on `connection`: the
// contract is read once and each month priced exactly as get_contract_charge_for_month prices
// it (month walks use this). A missing contract gives zero charges.
std::vector<MonthlyCharge> get_contract_charges_for_months(qint64 contract_id, const QDate& first,
                                                           int count, Connection& connection);

// The deposit status for a month text; an empty month means the current month. Runs on
// `connection` when given and leaves it open (a walk over every contract shares one);
// otherwise opens and closes its own. A missing contract gives zeros and
// DEPOSIT_STATUS_MISSING.
DepositStatus get_contract_deposit_status(qint64 contract_id,
                                          const QString& payment_month = QString(),
                                          Connection* connection = nullptr);

} // namespace core
