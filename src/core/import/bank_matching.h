#pragma once

#include "core/import/bank_statement.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace core {
class TaskProgress;
}

namespace core::import {

// Matching a statement's credits to the rents due. One review is one computation over one
// state of the database (one read transaction: the contracts, the learned payers, the lines
// imported before and the month ledger's open months): every credit gets one proposal, and
// nothing is written. The credits are proposed in date order, each counting the credits
// proposed before it as paid, so a quarter's lines never pay one month three times.
//
// Open months of a contract for a line: from the contract's first month up to the line's month
// and the month after it (rent paid in advance), never past the contract's end, each with what
// the ledger says is still owed, in whole cents. A payer names a tenant by an account or name
// learned from an earlier confirmation, else by the tenant's name or company found in the
// payer's name or the description (bank_text.h).
//
// What stays with the caller: the user's decisions, and writing them with confirm_statement
// (one transaction), which checks the lines imported before again.

enum class ProposalKind { Exact, Partial, Over, Ambiguous, Unmatched, Duplicate };
// The kind's name as a Greek program text.
QString proposal_kind_name(ProposalKind kind);

// One payment a confirmed line becomes.
struct Allocation {
    qint64 contract_id = 0;
    QString month; // "MM/YYYY"
    qint64 cents = 0;
    bool operator==(const Allocation& other) const = default;
};

struct Proposal {
    int line = 0; // index in BankStatement::credits
    ProposalKind kind = ProposalKind::Unmatched;
    qint64 contract_id = 0;     // the one contract of an exact, partial or over proposal
    QVector<qint64> candidates; // the contracts that fit an ambiguous line
    // What confirming as proposed writes (exact, partial, over), oldest month first.
    QVector<Allocation> allocations;
    qint64 surplus_cents = 0; // over: beyond every open month, put on the last month
    QString reason;           // in the interface language
    QString line_key;         // the line's identity for finding it again in a later file
};

// A contract as a review offers it for a choice.
struct ContractOption {
    qint64 id = 0;
    qint64 tenant_id = 0;
    QString label; // "#id | code - address | tenant"
    QDate start, end;
};

struct StatementReview {
    // One per credit, in the statement's order.
    QVector<Proposal> proposals;
    // Every contract, highest identifier first, and the place of each by identifier.
    QVector<ContractOption> contracts;
    QHash<qint64, int> contract_places;
    int count(ProposalKind kind) const;
    const ContractOption* contract(qint64 id) const;
};

// The proposals for every credit of `statement`.
StatementReview propose_statement(const BankStatement& statement, TaskProgress* progress = nullptr);

// The identities of the lines: date, amount, reference, description and, for lines alike in
// all of these, their order among them; the same line of an overlapping later file gets the
// same key.
QVector<QString> statement_line_keys(const BankStatement& statement);

// Where `cents` goes when the user puts a line on a contract and month: the whole amount on that
// month when it covers no more than what is owed there (or the month is settled); otherwise that
// month and the following ones of the contract are paid whole, in order, the rest going to the
// next. `planned` are the allocations of the other lines of the same review, counted as paid.
QVector<Allocation> allocate_choice(qint64 contract_id, const QString& month, qint64 cents,
                                    const QVector<Allocation>& planned);

// A line the user confirmed, with its payments.
struct LineDecision {
    int line = 0;
    QVector<Allocation> allocations;
};

struct ConfirmSummary {
    int lines = 0;      // lines written
    int payments = 0;   // payments written
    int duplicates = 0; // lines left out because they were imported meanwhile
    qint64 cents = 0;
};

// Writes the confirmed lines in one transaction: each allocation one payment (the line's
// value date else its date, the amount, method bank_transfer, the bank's reference else the
// description, the month), the line as imported, and the payer's account and name learned for
// the tenant of the line's contract. A line imported before is left out. An allocation that
// names no contract, no month "MM/YYYY" or no positive amount refuses everything with
// ImportError; a database failure rolls everything back and passes the DbError on.
ConfirmSummary confirm_statement(const BankStatement& statement, const StatementReview& review,
                                 const QVector<LineDecision>& decisions);

} // namespace core::import
