#pragma once

#include "core/records/deposits.h"
#include "database/rent.h"
#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>
#include <vector>

namespace core {

class MonthLedger;

// The tenant statement of one contract: what the lease charged month by month, every payment
// set against the month it was stored under, and what is left.
//
// One statement is one computation on one connection inside the read transaction of one month
// ledger: the contract with its property and tenant in one read, the contract's payments in
// one read, the charges of its months from one ledger walk (the contract read once), the
// deposit status and the owner's details on the same connection. It never writes.
//
// Which months: from the start month to the earlier of the end month and the month of the
// day the statement is taken at (today, or the chosen settlement day). A payment goes on the
// line of the month it is stored under when that text is the program's own "MM/YYYY" of a
// listed month, as every month walk matches it (the ledger); one stored under a later month
// of the lease is paid in advance; one under a month outside the lease, under any other text
// (an unreadable "13/2025", an older one-digit "3/2025") or under none is unmatched. No
// payment is ever left out: the balance is the amount due less every payment of the contract.
//
// Money: paid-versus-due is decided in whole cents (to_cents); sums add the stored amounts
// and are rounded to cents once, where they are shown.

// Program texts (Greek, translated where shown).
inline constexpr const char* STATEMENT_TITLE = "Καρτέλα μισθωτή";
inline constexpr const char* STATEMENT_ADVANCE = "Προπληρωμή";
inline constexpr const char* STATEMENT_UNMATCHED = "Χωρίς αντιστοίχιση";
inline constexpr const char* STATEMENT_NOT_FOUND = "Το συμφωνητικό δεν βρέθηκε.";
// The mark of a payment that the tax authority does not recognise as rent paid through a bank
// (cash paid on or after the day rent must go through a bank).
inline constexpr const char* STATEMENT_NOT_RECOGNISED = "Δεν αναγνωρίζεται φορολογικά";

// The contract asked for does not exist (any more). The text is the Greek program text.
class StatementError : public std::runtime_error {
public:
    explicit StatementError(const char* greek) : std::runtime_error(greek) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// One payment as stored. Missing texts are empty.
struct StatementPayment {
    qint64 id = 0;
    QString date; // `payment_date` as stored
    double amount = 0.0;
    QString month_text; // `payment_month` as stored
    QString method;     // stored code
    QString reference;
    // False for cash paid on or after the day rent must go through a bank
    // (core::recognised_for_tax); a date that does not read is taken as recognised.
    bool recognised_for_tax = true;
};

// One month of the lease.
struct StatementMonth {
    QDate month; // first day
    QString month_text;
    MonthlyCharge charge;
    // The month's payments, oldest payment date first (unreadable dates last), and the sum of
    // their stored amounts.
    std::vector<StatementPayment> payments;
    double paid = 0.0;
    // Amount due less paid, in whole cents; negative when overpaid.
    qint64 balance_cents = 0;
    // The month balances summed up to this month.
    qint64 running_cents = 0;
};

struct StatementHeader {
    QString owner_name;
    QString owner_tax_number;
    QString owner_address;
    QString tenant_name;
    QString tenant_company;
    QString tenant_tax_number;
    QString tenant_phone;
    QString tenant_email;
    QString property_code;
    QString property_address;
    QString start_text; // as stored
    QString end_text;
    // The lease declaration to the tax authority, when recorded.
    QString declaration_number;
    std::optional<QDate> declaration_date;
    // The rent in force in the month the statement is taken at (kept within the lease).
    double current_rent = 0.0;
    double deposit_required = 0.0;
    double deposit_paid = 0.0; // received over the continuation
    double deposit_held = 0.0; // received less applied, returned and kept

    // "{full name}" or "{full name} - {company name}".
    QString tenant_label() const;
    // "{code} - {address}".
    QString property_label() const;
};

// The end-of-lease settlement: the arrears against the deposit held.
struct Settlement {
    QDate date;         // the day settled at: the end date of an ended lease, or the chosen day
    bool ended = false; // the lease had ended by that day
    qint64 arrears_cents = 0;      // the balance when above zero, else 0
    qint64 deposit_held_cents = 0; // the deposit held now (the paid figure of the status)
    // Deposit held less arrears when the deposit covers them, else 0.
    qint64 to_return_cents = 0;
    // Arrears less deposit held when the deposit does not cover them, else 0.
    qint64 still_owed_cents = 0;
    // Indexes into ContractStatement::months of the months whose balance is above zero.
    std::vector<int> owing_months;
};

struct ContractStatement {
    qint64 contract_id = 0;
    QDate as_of; // the day the statement is taken at
    StatementHeader header;
    std::vector<StatementMonth> months;
    std::vector<StatementPayment> advance;   // by month, then payment date
    std::vector<StatementPayment> unmatched; // in the order they were entered
    qint64 due_cents = 0;
    qint64 paid_months_cents = 0; // on the month lines
    qint64 advance_cents = 0;
    qint64 unmatched_cents = 0;
    // The payments not recognised for tax (on the month lines, in advance and unmatched).
    int unrecognised_count = 0;
    qint64 unrecognised_cents = 0;
    // Amount due less every payment of the contract.
    qint64 balance_cents = 0;
    // For a lease ended by `as_of`, or when a settlement day was chosen.
    std::optional<Settlement> settlement;
    // The deposit's movements over the continuation (received, applied, returned, kept).
    DepositLedger deposit;
};

// The statement of a contract taken today (the clock); with `settle_at`, taken at that day
// and settled there (for a lease still running, or any chosen day). Throws StatementError
// for a missing contract; database errors reach the caller.
ContractStatement build_statement(qint64 contract_id, std::optional<QDate> settle_at = {});
ContractStatement build_statement(Connection& connection, qint64 contract_id,
                                  std::optional<QDate> settle_at = {});

// A contract offered by the statement window's chooser.
struct StatementChoice {
    qint64 contract_id = 0;
    // "#{id} · {property code} · {start} – {end}"
    QString label;
};

// Every contract of the tenant, newest start first (unreadable start dates last, ties by the
// higher identifier). Database errors reach the caller.
std::vector<StatementChoice> tenant_statement_choices(qint64 tenant_id);
// The one contract; none when it does not exist.
std::optional<StatementChoice> contract_statement_choice(qint64 contract_id);

// The balance of a lease over its months from the month of `start` to that of `last`: their
// amounts due less every payment of the contract, in whole cents, as a statement taken at
// `last` computes it. For walks over many contracts (the reminders) on one ledger.
qint64 lease_balance_cents(MonthLedger& ledger, qint64 contract_id, const QDate& start,
                           const QDate& last);

} // namespace core
