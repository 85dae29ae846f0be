#pragma once

#include "database/rent.h"
#include "database/sqlite.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace core {

class TaskProgress;

// How the payments of one contract-month stand against its amount due, as the payment
// history shows it: below the due amount "Μερική", above it "Επιπλέον", otherwise "Πλήρης".
enum class HistoryStatus : quint8 { Partial, Paid, Overpaid };

// The Greek program text of a status (translated where shown).
QString history_status_text(HistoryStatus status);

// A contract as the history and the payment form name it.
struct HistoryContract {
    qint64 id = 0;
    QString property; // "{code} - {address}"
    QString tenant;   // full name, or "{full name} - {company name}"
    // "{property} {tenant}" lower-cased, for the search.
    QString search_text;
};

// One contract-month that has payments: its charge and the sum of all its payments.
struct HistoryMonth {
    double rent = 0.0;
    double digital_duty = 0.0;
    double total = 0.0;
    double paid = 0.0;
    HistoryStatus status = HistoryStatus::Paid;
    // The month's amount due less its payments, in whole cents (negative when overpaid).
    qint64 balance_cents = 0;
};

// One payment row. Texts shared by many rows (contract, month, date, method) are kept once
// in the history and referred to by index, so a long history stays small in memory.
struct HistoryPayment {
    qint64 id = 0;
    double amount = 0.0;
    qint32 contract = 0;   // index into PaymentHistory::contracts
    qint32 month = 0;      // index into PaymentHistory::months
    qint32 month_text = 0; // index into PaymentHistory::texts
    qint32 date_text = 0;  // index into PaymentHistory::texts
    qint32 method = 0;     // index into PaymentHistory::texts (the stored value)
    // False for rent paid in cash on or after the day rent must go through a bank
    // (core::recognised_for_tax): the tax authority does not count it.
    bool tax_recognised = true;
};

// Every stored payment, whatever its contract: how many there are, the sum of their amounts,
// and the sum of those under one month.
struct PaymentTotals {
    qint64 count = 0;
    double total = 0.0;
    double month_total = 0.0;
    // The largest identifier stored, 0 when there is none.
    qint64 largest_id = 0;
};

// Every payment joined to its contract, property and tenant, newest payment first.
struct PaymentHistory {
    std::vector<HistoryPayment> payments;
    std::vector<HistoryContract> contracts;
    std::vector<HistoryMonth> months;
    // Month, date and method texts as stored (empty when missing), each kept once.
    std::vector<QString> texts;
    // The same texts lower-cased, index for index.
    std::vector<QString> lower_texts;
    // Made from the same read as the rows above, payments of no contract included.
    PaymentTotals totals;

    const QString& text(qint32 index) const { return texts[size_t(index)]; }
    const HistoryContract& contract_of(const HistoryPayment& row) const {
        return contracts[size_t(row.contract)];
    }
    const HistoryMonth& month_of(const HistoryPayment& row) const {
        return months[size_t(row.month)];
    }

    // What a history read a screenful at a time finds its contracts, texts and months by.
    struct Lookup {
        QHash<qint64, qint32> contract;             // contract id -> index into contracts
        QHash<QString, qint32> text;                // stored text -> index into texts
        QHash<QPair<qint32, qint32>, qint32> month; // (contract, month text or -1) -> month
    };
    Lookup lookup;
};

// Reads the whole history on `connection` inside the read transaction of one month ledger:
// the contracts with their property and tenant in one read, every payment in one read, the
// month sums from the ledger's grouped read, and each contract-month's charge priced once on
// the same connection (one ledger walk per contract and stretch of months). Payments whose
// contract, property or tenant is missing are left out of the rows but counted in the totals,
// whose month is `totals_month` ("MM/YYYY", as stored). Database errors reach the caller.
PaymentHistory read_payment_history(Connection& connection, const QString& totals_month = {});

// The rows (indexes into history.payments, in history order) whose text
// "{id} {month} {date} {property} {tenant} {method}" lower-cased contains `search` trimmed
// and lower-cased, or whose method's label in the current language contains it; every row
// when the search is empty. {method} is the stored value.
std::vector<qint32> filter_payment_history(const PaymentHistory& history, const QString& search);

// The history a screenful at a time, for a page that shows the newest payments first and
// reads older ones as the landlord scrolls: no read goes through every payment row.
//
// start_payment_history reads the contracts with their property and tenant (one read) and
// counts and sums every stored payment in the database (`totals_month` as for
// read_payment_history); it holds no payment row yet. Database errors reach the caller.
PaymentHistory start_payment_history(Connection& connection, const QString& totals_month = {});

// The next `limit` rows of `history` that match `search` (as filter_payment_history matches
// it), each older than the last row in history.payments, newest first, in one read
// transaction. Their texts and contract-months are added to `history` (each month priced once
// and summed in the database over every payment of that contract and month); the rows
// themselves are returned for the caller to append to history.payments. Fewer than `limit`
// rows means that no older row matches. Database errors reach the caller.
std::vector<HistoryPayment> read_payment_rows(Connection& connection, PaymentHistory& history,
                                              const QString& search, int limit);

// The rows of `history` with these identifiers (newest first, as listed), read as
// read_payment_rows reads them; an identifier no longer stored gives no row.
std::vector<HistoryPayment> read_payment_rows_by_id(Connection& connection, PaymentHistory& history,
                                                    const std::vector<qint64>& ids);

// What a search looks at in every payment (identifier, contract, month, date and method as
// stored), newest first, each distinct text kept once: read once on a thread of its own while
// a page is open, a search then goes through memory instead of through the file.
struct PaymentSearchIndex {
    struct Row {
        qint64 id = 0;
        qint64 contract_id = -1; // -1 for none
        qint32 month = 0;        // index into texts (empty when missing)
        qint32 date = 0;
        qint32 method = 0;
    };
    std::vector<Row> rows;
    std::vector<std::string> texts;
};

// Reads the index on `connection`, which it never waits on for a lock (a locked file is an
// error, the search then reads the file instead). `progress` is checked as it reads (its
// cancel stops the read with TaskCancelled). Database errors reach the caller.
PaymentSearchIndex read_payment_search_index(Connection& connection,
                                             TaskProgress* progress = nullptr);

// The identifiers in `index`, newest first, of the payments that match `search` as
// read_payment_rows matches it against the contracts of `history`.
std::vector<qint64> match_payment_search_index(const PaymentHistory& history,
                                               const PaymentSearchIndex& index,
                                               const QString& search);

// Drops the rows, texts and months of `history`, keeping its contracts and totals: the next
// read_payment_rows starts again at the newest payment.
void forget_payment_rows(PaymentHistory& history);

} // namespace core
