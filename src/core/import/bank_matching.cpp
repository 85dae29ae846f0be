/*
 * Turns the credits of a bank statement into rent payments in two stages, with the user's
 * decisions between them. propose_statement runs a Matcher, which loads contracts, tenants,
 * learned payers and the months still owing, then takes the lines in date order and settles each
 * against what earlier lines left. allocate_choice spreads a line over months from one the user
 * picks, and confirm_statement stores the decided lines in one transaction. What is stored there
 * feeds the next proposal: line keys recognise a line already imported, payer accounts and names
 * identify its tenant. Amounts are compared and split in whole cents.
 */
#include "core/import/bank_matching.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "core/import/bank_text.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace core::import {

namespace {

// The most months a choice of the user spreads one line over.
constexpr int CHOICE_MONTHS = 36;
// Month numbers of contracts whose dates cannot be read.
constexpr qint64 NO_MONTH = std::numeric_limits<qint64>::min() / 4;

qint64 number_of(const QDate& date) {
    return month_number(date.year(), date.month());
}

// Expects months counted as year * 12 + month - 1: 24290 / 12 is 2024 and 24290 % 12 + 1 is 3,
// which gives "03/2024". The result has the form that allocations carry as their month.
QString text_of(qint64 number) {
    const int year = int(number / 12);
    const int month = int(number % 12) + 1;
    return QStringLiteral("%1/%2")
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

QString money(qint64 cents) {
    return format_money(double(cents) / 100.0);
}

QString tenant_label(const QString& name, const QString& company) {
    return company.trimmed().isEmpty() ? name : name + QStringLiteral(" - ") + company;
}

struct OpenMonth {
    qint64 number;
    QString text;
    qint64 due;       // cents
    qint64 remaining; // cents, what is still owed counting earlier proposals
};

// One contract as the proposals see it.
struct ContractState {
    qint64 id = 0;
    qint64 tenant_id = 0;
    qint64 first = NO_MONTH;       // start month
    qint64 last = NO_MONTH;        // end month
    std::vector<OpenMonth> months; // months still owing, oldest first
    size_t next = 0;               // the first of them still owing
    std::optional<qint64> indexed; // the remainder it is found under by amount

    // A contract counts from the month before its start, so that a first rent paid early finds it:
    // one from 05/2024 to 04/2025 runs in 04/2024 up to 04/2025. With unreadable dates both ends
    // are NO_MONTH and the answer is false.
    bool runs_in(qint64 month) const { return first <= month + 1 && last >= month; }
    // Looks at one month only, which is enough because reindex() keeps `next` on the first month
    // still owing. Null when nothing is owed or when that month lies after the window.
    const OpenMonth* oldest(qint64 window_end) const {
        return next < months.size() && months[next].number <= window_end ? &months[next] : nullptr;
    }
};

// What identifies the payer of a line.
enum class Identified { None, LearnedIban, LearnedName, NameInText };

QString identification_text(Identified how) {
    switch (how) {
    case Identified::LearnedIban:
        return tr_text("Γνωστός λογαριασμός πληρωτή");
    case Identified::LearnedName:
        return tr_text("Γνωστό όνομα πληρωτή");
    case Identified::NameInText:
        return tr_text("Το όνομα του μισθωτή βρέθηκε στην κίνηση");
    case Identified::None:
        break;
    }
    return tr_text("Μόνο το ποσό ταιριάζει");
}

QString months_text(const QVector<Allocation>& allocations) {
    QStringList months;
    for (const Allocation& allocation : allocations)
        if (!months.contains(allocation.month))
            months << allocation.month;
    return months.join(QStringLiteral(", "));
}

// Works through one statement, once: run() moves the review out at its end. The connection and the
// statement are held by reference and must outlive it. Contracts are referred to by their position
// in m_contracts, which stays valid because that vector grows in read_contracts() alone, before
// any line is matched. Each settled line lowers the remainders in memory, so the order in which
// lines are proposed changes the result.
class Matcher {
public:
    Matcher(Connection& connection, const BankStatement& statement)
        : m_connection(connection), m_statement(statement) {}

    StatementReview run(TaskProgress* progress);

private:
    void read_contracts();
    void read_learned();
    void read_open_months(qint64 window_end, TaskProgress* progress);
    QSet<QString> read_imported(const QVector<QString>& keys);
    QVector<qint64> tenants_in_text(const BankLine& line) const;
    void propose(Proposal& proposal, const BankLine& line);
    void classify(Proposal& proposal, ContractState& contract, qint64 window_end, qint64 line_month,
                  qint64 cents);
    // The number of open months from the oldest whose remainders add up to `cents`; 0 if none.
    int exact_run(const ContractState& contract, qint64 window_end, qint64 cents) const;
    void consume(ContractState& contract, const QVector<Allocation>& allocations);
    void reindex(ContractState& contract);

    Connection& m_connection;
    const BankStatement& m_statement;
    StatementReview m_review;
    std::vector<ContractState> m_contracts;
    QHash<qint64, size_t> m_contract_index;            // id -> m_contracts
    QHash<qint64, QVector<size_t>> m_tenant_contracts; // tenant -> m_contracts
    QHash<QString, qint64> m_learned_iban, m_learned_name;
    // Name search: every tenant's words, and each tenant under the rarest of its words (the
    // one fewest other tenants share), so a word every name holds costs nothing per line.
    QHash<qint64, QStringList> m_tenant_words;
    // Holds name keys, not tenant ids: tenant * 2 for the person's name and tenant * 2 + 1 for the
    // company's.
    QHash<QString, QVector<qint64>> m_word_tenants;
    void anchor_names();
    // Contracts by the remainder of their oldest open month, for a line no payer identifies.
    std::unordered_map<qint64, QSet<size_t>> m_by_remainder;
};

// Fills the review's contract list and the matching state side by side, newest contract first. The
// joins are outer ones, so a contract whose property or tenant is missing still appears, with
// empty texts. Where the company column does not exist an empty text takes its place, which keeps
// the column positions the same.
void Matcher::read_contracts() {
    const bool has_company = column_exists(m_connection, "tenants", "company_name");
    Statement select(m_connection,
                     QStringLiteral("SELECT c.id, c.tenant_id, c.start_date, c.end_date, "
                                    "COALESCE(p.code, ''), COALESCE(p.address, ''), "
                                    "COALESCE(t.full_name, ''), %1 "
                                    "FROM contracts c "
                                    "LEFT JOIN properties p ON p.id = c.property_id "
                                    "LEFT JOIN tenants t ON t.id = c.tenant_id "
                                    "ORDER BY c.id DESC")
                         .arg(has_company ? QStringLiteral("COALESCE(t.company_name, '')")
                                          : QStringLiteral("''")));
    while (select.step()) {
        ContractOption option;
        option.id = select.integer(0);
        option.tenant_id = select.integer(1);
        option.start = parse_date(select.text(2).trimmed()).value_or(QDate());
        option.end = parse_date(select.text(3).trimmed()).value_or(QDate());
        const QString name = select.text(6);
        const QString company = select.text(7);
        // The texts go in through a single arg() call, so that a "%3" inside an address or a name
        // is not taken for a placeholder.
        option.label = QStringLiteral("#%1 | %2 - %3 | %4")
                           .arg(option.id)
                           .arg(select.text(4), select.text(5), tenant_label(name, company));
        m_review.contract_places.insert(option.id, int(m_review.contracts.size()));
        m_review.contracts.append(option);

        ContractState state;
        state.id = option.id;
        state.tenant_id = option.tenant_id;
        // A contract without a readable start stays in the list for the user to choose but keeps
        // NO_MONTH, which leaves it out of every proposal. One without a readable end is treated
        // as running on; a quarter of the largest value leaves room for month arithmetic.
        if (option.start.isValid()) {
            state.first = number_of(option.start);
            state.last = option.end.isValid() ? number_of(option.end)
                                              : std::numeric_limits<qint64>::max() / 4;
        }
        m_contract_index.insert(state.id, m_contracts.size());
        m_tenant_contracts[state.tenant_id].append(m_contracts.size());
        m_contracts.push_back(std::move(state));
    }

    // Every tenant, with a contract or not, is found by the name of the person or by the
    // company's name: a payer without a contract is then never taken for another tenant.
    Statement tenants(m_connection,
                      QStringLiteral("SELECT id, COALESCE(full_name, ''), %1 FROM tenants")
                          .arg(has_company ? QStringLiteral("COALESCE(company_name, '')")
                                           : QStringLiteral("''")));
    while (tenants.step()) {
        for (int part = 0; part < 2; ++part) {
            const QStringList words = tenant_name_words(tenants.text(1 + part));
            // A single short word would turn up in too many descriptions, so a name of one word
            // counts from four characters on.
            const bool enough =
                words.size() >= 2 || (words.size() == 1 && words.first().size() >= 4);
            // The person and the company of a tenant are separate entries, since a line need name
            // just one of them. Tenant 7 gets the keys 14 and 15, and key / 2 leads back to 7 for
            // both.
            if (enough)
                m_tenant_words.insert(tenants.integer(0) * 2 + part, words);
        }
    }
    anchor_names();
}

// A name matches only when all its words are in the line, so filing it under one of them is
// enough: a line without that word cannot match. The least shared word gives the shortest lists to
// check. With words found in 40, 3 and 3 names, the first of the two with 3 is taken. first()
// relies on read_contracts() storing no empty word list.
void Matcher::anchor_names() {
    QHash<QString, int> sharing;
    for (auto it = m_tenant_words.cbegin(); it != m_tenant_words.cend(); ++it)
        for (const QString& word : *it)
            ++sharing[word];
    for (auto it = m_tenant_words.cbegin(); it != m_tenant_words.cend(); ++it) {
        const QString* rarest = &it->first();
        for (const QString& word : *it)
            if (sharing.value(word) < sharing.value(*rarest))
                rarest = &word;
        m_word_tenants[*rarest].append(it.key());
    }
}

// Loads the payers that confirm_statement() stored. A database without the table leaves both maps
// empty, and lines are then identified by their text or amount.
void Matcher::read_learned() {
    if (!m_connection.table_exists(QStringLiteral("bank_payers")))
        return;
    Statement select(m_connection,
                     QStringLiteral("SELECT payer_kind, payer_key, tenant_id FROM bank_payers"));
    while (select.step()) {
        if (select.text(0) == QLatin1String("iban"))
            m_learned_iban.insert(select.text(1), select.integer(2));
        else
            m_learned_name.insert(select.text(1), select.integer(2));
    }
}

// Collects, for each contract, the months with something left to pay, from its start to its end or
// `window_end`, whichever is earlier. The window is that of the latest line in the statement, so
// the list may reach past what an earlier line may pay; the matching methods therefore check each
// line's own window again. A month paid in full or overpaid is not kept.
void Matcher::read_open_months(qint64 window_end, TaskProgress* progress) {
    MonthLedger ledger(m_connection);
    for (ContractState& contract : m_contracts) {
        if (progress)
            progress->check();
        if (contract.first == NO_MONTH)
            continue;
        const qint64 last = std::min(contract.last, window_end);
        if (last < contract.first)
            continue;
        const QDate first_day(int(contract.first / 12), int(contract.first % 12) + 1, 1);
        const QDate last_day(int(last / 12), int(last % 12) + 1, 1);
        ledger.walk(contract.id, first_day, last_day, [&](const LedgerMonth& month) {
            const qint64 due = to_cents(month.charge.total);
            const qint64 remaining = due - to_cents(month.paid);
            if (remaining > 0)
                contract.months.push_back({month.number, month.month_text, due, remaining});
        });
        // Runs after the months are filled, since the amount index is built from the first of
        // them.
        reindex(contract);
    }
}

// Reads the stored lines between the earliest and the latest date of the statement and keeps those
// whose key is wanted, instead of one query per line. The dates are compared as text, which works
// because ISO dates sort in date order and confirm_statement() stores line.date in that form.
// Storing another date there would hide duplicates from this query.
QSet<QString> Matcher::read_imported(const QVector<QString>& keys) {
    QSet<QString> imported;
    if (!m_connection.table_exists(QStringLiteral("bank_imported_lines")) || keys.isEmpty())
        return imported;
    const QSet<QString> wanted(keys.begin(), keys.end());
    QDate first, last;
    for (const BankLine& line : m_statement.credits) {
        if (!first.isValid() || line.date < first)
            first = line.date;
        if (!last.isValid() || line.date > last)
            last = line.date;
    }
    Statement select(m_connection, QStringLiteral("SELECT line_key FROM bank_imported_lines "
                                                  "WHERE line_date BETWEEN ? AND ?"));
    select.bind(1, first.toString(Qt::ISODate)).bind(2, last.toString(Qt::ISODate));
    while (select.step()) {
        const QString key = select.text(0);
        if (wanted.contains(key))
            imported.insert(key);
    }
    return imported;
}

// Brings `next` and the amount index in line with the remainders, and must follow every change to
// them. The old entry is removed under the amount remembered in `indexed`, because the month's own
// remainder has already changed: after 20000 of 50000 cents are paid, the contract moves from
// 50000 to 30000. `next` never steps back, as proposals only lower remainders.
void Matcher::reindex(ContractState& contract) {
    const size_t index = m_contract_index.value(contract.id);
    if (contract.indexed) {
        auto found = m_by_remainder.find(*contract.indexed);
        if (found != m_by_remainder.end())
            found->second.remove(index);
        contract.indexed.reset();
    }
    while (contract.next < contract.months.size() && contract.months[contract.next].remaining <= 0)
        ++contract.next;
    if (contract.next < contract.months.size()) {
        contract.indexed = contract.months[contract.next].remaining;
        m_by_remainder[*contract.indexed].insert(index);
    }
}

// Finds the tenants whose full name or company name appears whole, in any word order, in the payer
// name and description together. Each word of the line leads to the names filed under it, and
// those are then checked word by word. Several tenants may come back, in no fixed order; a tenant
// found by both names comes back once.
QVector<qint64> Matcher::tenants_in_text(const BankLine& line) const {
    const QStringList words = name_words(line.payer_name + QLatin1Char(' ') + line.description);
    const QSet<QString> present(words.begin(), words.end());
    QSet<qint64> tried;
    QVector<qint64> tenants;
    for (const QString& word : present) {
        const auto found = m_word_tenants.constFind(word);
        if (found == m_word_tenants.constEnd())
            continue;
        for (const qint64 key : *found) {
            if (tried.contains(key))
                continue;
            tried.insert(key);
            const QStringList& needed = m_tenant_words[key];
            const bool all = std::all_of(needed.begin(), needed.end(),
                                         [&](const QString& w) { return present.contains(w); });
            if (all && !tenants.contains(key / 2))
                tenants.append(key / 2);
        }
    }
    return tenants;
}

// Adds up from the oldest open month without skipping one that is owed. With 300, 500 and 500
// owing, 800 gives 2, while 500 gives 0 although a later month owes just that, and 1000 gives 0
// because the sum goes from 800 to 1300. Months at or below zero are not counted, which keeps the
// count in step with the `open` list in classify().
int Matcher::exact_run(const ContractState& contract, qint64 window_end, qint64 cents) const {
    qint64 sum = 0;
    int count = 0;
    for (size_t i = contract.next; i < contract.months.size(); ++i) {
        const OpenMonth& month = contract.months[i];
        if (month.number > window_end)
            break;
        if (month.remaining <= 0)
            continue;
        sum += month.remaining;
        ++count;
        if (sum == cents)
            return count;
        if (sum > cents)
            break;
    }
    return 0;
}

// Takes a proposal's money off the contract in memory, so that the next line of the statement sees
// what is left and two equal rents do not both settle the same month. A surplus drives the last
// month below zero, which the matching treats as paid. A month that is not among the open ones
// changes nothing.
void Matcher::consume(ContractState& contract, const QVector<Allocation>& allocations) {
    for (const Allocation& allocation : allocations)
        for (size_t i = contract.next; i < contract.months.size(); ++i)
            if (contract.months[i].text == allocation.month) {
                contract.months[i].remaining -= allocation.cents;
                break;
            }
    reindex(contract);
}

// Decides how an amount falls on a contract already chosen, testing in turn for nothing owed, an
// exact run, too much and too little. The allocations add up to `cents` in each case. The contract
// must have a readable start, which propose() checks when it picks candidates, and consume() must
// follow for the months to count as paid.
void Matcher::classify(Proposal& proposal, ContractState& contract, qint64 window_end,
                       qint64 line_month, qint64 cents) {
    proposal.contract_id = contract.id;
    // Points into contract.months and reads the remainders as they were before this line, so
    // consume() may only run once the reason text is built.
    std::vector<const OpenMonth*> open;
    qint64 open_total = 0;
    for (size_t i = contract.next; i < contract.months.size(); ++i) {
        const OpenMonth& month = contract.months[i];
        if (month.number > window_end)
            break;
        if (month.remaining > 0) {
            open.push_back(&month);
            open_total += month.remaining;
        }
    }
    if (open.empty()) {
        // Nothing owed: the money is kept on the line's month (or the contract's last).
        proposal.kind = ProposalKind::Over;
        proposal.surplus_cents = cents;
        // Kept within the contract: for one from 01/2024 to 06/2024, money that arrives in 08/2024
        // goes to 06/2024.
        const qint64 month = std::max(contract.first, std::min(line_month, contract.last));
        proposal.allocations.append({contract.id, text_of(month), cents});
        proposal.reason = tr_text("Δεν οφείλεται κανένας μήνας· περισσεύουν %1").arg(money(cents));
        return;
    }
    if (const int run = exact_run(contract, window_end, cents); run > 0) {
        proposal.kind = ProposalKind::Exact;
        for (int i = 0; i < run; ++i)
            proposal.allocations.append(
                {contract.id, open[size_t(i)]->text, open[size_t(i)]->remaining});
        proposal.reason = tr_text("Εξοφλεί %1").arg(months_text(proposal.allocations));
        return;
    }
    // With 300 and 500 owing, 900 becomes 300 and 600, of which 100 is surplus. The surplus is
    // part of the last allocation, not an extra one.
    if (cents > open_total) {
        proposal.kind = ProposalKind::Over;
        for (const OpenMonth* month : open)
            proposal.allocations.append({contract.id, month->text, month->remaining});
        proposal.surplus_cents = cents - open_total;
        proposal.allocations.last().cents += proposal.surplus_cents;
        proposal.reason =
            tr_text("Εξοφλεί %1 και περισσεύουν %2 (στον τελευταίο μήνα)")
                .arg(months_text(proposal.allocations), money(proposal.surplus_cents));
        return;
    }
    // Here the amount is below the total owed, since an equal one was an exact run, so the loop
    // ends with nothing left. With 300 and 500 owing, 700 becomes 300 and 400, and the reason
    // tells of 400 out of 500.
    proposal.kind = ProposalKind::Partial;
    qint64 left = cents;
    for (const OpenMonth* month : open) {
        const qint64 part = std::min(left, month->remaining);
        proposal.allocations.append({contract.id, month->text, part});
        left -= part;
        if (left == 0)
            break;
    }
    const Allocation& last = proposal.allocations.last();
    // Allocations were added in the order of `open`, one per month, so the last of them belongs to
    // the open month at the same position.
    const OpenMonth* last_month = open[size_t(proposal.allocations.size() - 1)];
    proposal.reason =
        proposal.allocations.size() == 1
            ? tr_text("Μερική πληρωμή του %1: %2 από %3")
                  .arg(last.month, money(last.cents), money(last_month->remaining))
            : tr_text("Εξοφλεί %1 και μέρος του %2: %3 από %4")
                  .arg(months_text(proposal.allocations.mid(0, proposal.allocations.size() - 1)),
                       last.month, money(last.cents), money(last_month->remaining));
}

// Works in two steps: who paid, then which of that tenant's contracts the money is for. A learned
// account goes before a learned name, and both before names found in the text; the first that
// answers ends the search. The amount decides alone only when none of them does. A proposal that
// picks a contract is consumed at once, while an ambiguous or unmatched one leaves the months open
// for later lines.
void Matcher::propose(Proposal& proposal, const BankLine& line) {
    const qint64 line_month = number_of(line.date);
    // Rent may be paid one month ahead: a line of 03/2024 can settle 04/2024 but not 05/2024.
    const qint64 window_end = line_month + 1;

    Identified how = Identified::None;
    QVector<qint64> tenants;
    if (!line.payer_iban.isEmpty() && m_learned_iban.contains(line.payer_iban)) {
        tenants = {m_learned_iban.value(line.payer_iban)};
        how = Identified::LearnedIban;
    } else if (const QString key = payer_name_key(line.payer_name);
               !key.isEmpty() && m_learned_name.contains(key)) {
        tenants = {m_learned_name.value(key)};
        how = Identified::LearnedName;
    } else {
        tenants = tenants_in_text(line);
        if (!tenants.isEmpty())
            how = Identified::NameInText;
    }

    // The tenants' contracts that run at the line's date or still owe by then.
    QVector<size_t> candidates;
    for (const qint64 tenant : tenants)
        for (const size_t index : m_tenant_contracts.value(tenant)) {
            const ContractState& contract = m_contracts[index];
            if (contract.first == NO_MONTH)
                continue;
            if (contract.runs_in(line_month) || contract.oldest(window_end))
                candidates.append(index);
        }

    // A tenant's contract that runs in the line's month is the one the rent is for; an older
    // one of the same tenant that still owes takes the line only when the amount settles it
    // exactly and settles nothing of the running one.
    QVector<size_t> running;
    for (const size_t index : candidates)
        if (m_contracts[index].runs_in(line_month))
            running.append(index);
    // Needed only when running and older contracts are both present. If the running one owes 600
    // and the older one 450, a line of 450 fits the older alone and goes there. 600 goes to the
    // running one, and so does 1000, which fits neither.
    if (!running.isEmpty() && running.size() < candidates.size()) {
        QVector<size_t> fits;
        for (const size_t index : candidates)
            if (exact_run(m_contracts[index], window_end, line.cents) > 0)
                fits.append(index);
        candidates = fits.size() == 1 ? fits : running;
    }

    const QString by = identification_text(how);
    // With a single candidate the payer is reason enough, so the amount need not fit and the
    // result may be partial or over.
    if (candidates.size() == 1) {
        classify(proposal, m_contracts[candidates.first()], window_end, line_month, line.cents);
        proposal.reason += QStringLiteral(" · ") + by;
        consume(m_contracts[candidates.first()], proposal.allocations);
        return;
    }

    QVector<size_t> fitting;
    if (!candidates.isEmpty()) {
        // Several contracts are possible, so the amount has to single one out.
        for (const size_t index : candidates)
            if (exact_run(m_contracts[index], window_end, line.cents) > 0)
                fitting.append(index);
    } else if (tenants.isEmpty()) {
        // Nothing names the payer: a running contract whose oldest open month is owed exactly
        // this amount.
        const auto found = m_by_remainder.find(line.cents);
        // The index covers the window of the whole statement, so a contract found here may owe its
        // oldest month only after this line's own window; both conditions are checked again. A
        // known tenant without a usable contract does not reach this branch, which keeps that
        // money from going to someone else's contract of equal rent.
        if (found != m_by_remainder.end())
            for (const size_t index : found->second) {
                const ContractState& contract = m_contracts[index];
                if (contract.runs_in(line_month) && contract.oldest(window_end))
                    fitting.append(index);
            }
        std::sort(fitting.begin(), fitting.end());
    }
    if (fitting.size() == 1) {
        ContractState& contract = m_contracts[fitting.first()];
        classify(proposal, contract, window_end, line_month, line.cents);
        proposal.reason += QStringLiteral(" · ") + by;
        consume(contract, proposal.allocations);
        return;
    }
    // When several contracts fit the amount the choice is narrowed to those; when none does, all
    // the candidates are offered.
    const QVector<size_t>& shown = fitting.size() > 1 ? fitting : candidates;
    if (shown.size() > 1) {
        proposal.kind = ProposalKind::Ambiguous;
        for (const size_t index : shown)
            proposal.candidates.append(m_contracts[index].id);
        // The tenants come out of a hash set in no fixed order; sorting by id gives the user the
        // same list each time.
        std::sort(proposal.candidates.begin(), proposal.candidates.end());
        proposal.reason = tr_text("Ταιριάζουν %1 συμφωνητικά· διάλεξε ένα").arg(shown.size()) +
                          QStringLiteral(" · ") + by;
        return;
    }
    proposal.kind = ProposalKind::Unmatched;
    proposal.reason = tenants.isEmpty() ? tr_text("Κανένα συμφωνητικό δεν ταιριάζει")
                                        : tr_text("Ο μισθωτής δεν έχει συμφωνητικό σε ισχύ") +
                                              QStringLiteral(" · ") + by;
}

// Loads everything first, then proposes line by line. Contracts must be read before the open
// months, which are stored in them, and the window must span every line before those months are
// read. Without credits no months are read and the review holds just the contracts.
StatementReview Matcher::run(TaskProgress* progress) {
    const int count = int(m_statement.credits.size());
    m_review.proposals.resize(count);
    if (progress)
        progress->set_total(count);
    const QVector<QString> keys = statement_line_keys(m_statement);

    MonthLedger reading(m_connection, MonthLedger::PaymentReading::WhenNeeded);
    read_contracts();
    read_learned();
    qint64 window_end = NO_MONTH;
    for (const BankLine& line : m_statement.credits)
        window_end = std::max(window_end, number_of(line.date) + 1);
    if (count > 0)
        read_open_months(window_end, progress);
    const QSet<QString> imported = read_imported(keys);

    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Older payments come first so that they take the older months, however the bank orders its
    // file. Lines of the same day keep their order in the statement. Each proposal is still stored
    // at its line's own index, so the review follows the statement.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return m_statement.credits.at(a).date < m_statement.credits.at(b).date;
    });
    for (const int index : order) {
        if (progress) {
            progress->check();
            progress->advance();
        }
        Proposal& proposal = m_review.proposals[index];
        proposal.line = index;
        proposal.line_key = keys.at(index);
        // An imported line takes nothing off the open months: its payment is already in the
        // database, and subtracting it again would count it twice.
        if (imported.contains(proposal.line_key)) {
            proposal.kind = ProposalKind::Duplicate;
            proposal.reason = tr_text("Η κίνηση καταχωρήθηκε σε προηγούμενη εισαγωγή");
            continue;
        }
        propose(proposal, m_statement.credits.at(index));
    }
    return std::move(m_review);
}

} // namespace

QString proposal_kind_name(ProposalKind kind) {
    switch (kind) {
    case ProposalKind::Exact:
        return QStringLiteral("Ακριβής");
    case ProposalKind::Partial:
        return QStringLiteral("Μερική");
    case ProposalKind::Over:
        return QStringLiteral("Υπερβαίνει");
    case ProposalKind::Ambiguous:
        return QStringLiteral("Αμφίσημη");
    case ProposalKind::Unmatched:
        return QStringLiteral("Χωρίς αντιστοίχιση");
    case ProposalKind::Duplicate:
        return QStringLiteral("Διπλή");
    }
    return {};
}

int StatementReview::count(ProposalKind kind) const {
    return int(std::count_if(proposals.begin(), proposals.end(),
                             [kind](const Proposal& p) { return p.kind == kind; }));
}

// Null for an unknown id. The pointer leads into `contracts` and lasts as long as that list is
// left unchanged.
const ContractOption* StatementReview::contract(qint64 id) const {
    const auto found = contract_places.constFind(id);
    return found == contract_places.constEnd() ? nullptr : &contracts.at(*found);
}

// Gives one key per credit, in the same order, made from the line's content so that a later
// statement covering the same days yields the same keys. Keys are stored in the database, so
// changing what goes into them would make lines already imported look new.
QVector<QString> statement_line_keys(const BankStatement& statement) {
    QVector<QString> keys;
    keys.reserve(statement.credits.size());
    QHash<QByteArray, int> seen;
    for (const BankLine& line : statement.credits) {
        // The separator keeps the fields apart: without it "AB" and "C" would read the same as "A"
        // and "BC". Runs of spaces are reduced to one, so a different layout of the same text does
        // not change the key.
        const QByteArray identity =
            (line.date.toString(Qt::ISODate) + QChar(0x1F) + QString::number(line.cents) +
             QChar(0x1F) + line.reference.simplified() + QChar(0x1F) +
             line.description.simplified())
                .toUtf8();
        // Two equal payments on one day are both real: they are numbered 1 and 2 and get different
        // keys. Reading the same statement again numbers them the same way.
        const int occurrence = ++seen[identity];
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(identity);
        hash.addData(QByteArray::number(occurrence));
        keys.append(QString::fromLatin1(hash.result().toHex()));
    }
    return keys;
}

StatementReview propose_statement(const BankStatement& statement, TaskProgress* progress) {
    Connection connection = get_connection();
    // The open months of every contract touch most of the file: read through SQLite's own
    // small page cache rather than mapped whole into memory, so that what the proposal holds
    // stays that of the statement, however large the database.
    connection.exec(QStringLiteral("PRAGMA mmap_size = 0"));
    Matcher matcher(connection, statement);
    return matcher.run(progress);
}

// Spreads a line from the chosen month onwards, counting what `planned` already gives to the same
// contract's months. An unreadable month, an amount of zero or less, or no end date from the query
// gives an empty list; otherwise the allocations add up to `cents`.
QVector<Allocation> allocate_choice(qint64 contract_id, const QString& month, qint64 cents,
                                    const QVector<Allocation>& planned) {
    const std::optional<QDate> first = parse_month(month);
    if (!first || cents <= 0)
        return {};
    Connection connection = get_connection();
    QDate last = add_months(*first, CHOICE_MONTHS - 1);
    const QVariant end = connection.scalar(
        QStringLiteral("SELECT end_date FROM contracts WHERE id = ?"), {contract_id});
    if (end.isNull())
        return {};
    // Not past the contract's end, yet never before the chosen month: from 03/2024 with an end in
    // 08/2024 the walk stops at 08/2024, and with an end in 01/2024 it covers 03/2024 alone.
    if (const std::optional<QDate> end_date = parse_date(end.toString().trimmed()))
        last = std::max(*first, std::min(last, month_start(*end_date)));
    MonthLedger ledger(connection);
    QVector<Allocation> allocations;
    qint64 left = cents;
    bool first_month = true;
    ledger.walk(contract_id, *first, last, [&](const LedgerMonth& ledger_month) {
        if (left <= 0)
            return;
        qint64 remaining = to_cents(ledger_month.charge.total) - to_cents(ledger_month.paid);
        for (const Allocation& other : planned)
            if (other.contract_id == contract_id && other.month == ledger_month.month_text)
                remaining -= other.cents;
        // The user's month takes the whole amount when it owes nothing more or can hold it all.
        // Otherwise the money runs on: with 300, 500 and 500 owing, 900 becomes 300, 500 and 100.
        // If the first month owed nothing, all 900 would stay on it.
        if (first_month && (remaining <= 0 || left <= remaining)) {
            allocations.append({contract_id, ledger_month.month_text, left});
            left = 0;
            return;
        }
        first_month = false;
        if (remaining <= 0)
            return;
        const qint64 part = std::min(left, remaining);
        allocations.append({contract_id, ledger_month.month_text, part});
        left -= part;
    });
    // Money beyond the last month walked is added to the last allocation. The list is empty here
    // only when the walk gave no month at all, and the chosen month then takes everything.
    if (left > 0) {
        if (allocations.isEmpty())
            allocations.append({contract_id, month_text(*first), left});
        else
            allocations.last().cents += left;
    }
    return allocations;
}

// Checks all decisions before it opens the transaction, then writes payments, imported lines and
// learned payers together. commit() is reached only when every line went through. The statement
// and the review must be the pair that the decisions were made on, since lines and keys are found
// by index.
ConfirmSummary confirm_statement(const BankStatement& statement, const StatementReview& review,
                                 const QVector<LineDecision>& decisions) {
    for (const LineDecision& decision : decisions) {
        if (decision.line < 0 || decision.line >= statement.credits.size() ||
            decision.line >= review.proposals.size() || decision.allocations.isEmpty())
            throw ImportError(tr_text("Μια επιβεβαιωμένη κίνηση δεν έχει πληρωμή."));
        for (const Allocation& allocation : decision.allocations)
            if (allocation.contract_id <= 0 || allocation.cents <= 0 ||
                !program_month(allocation.month.toUtf8()))
                throw ImportError(tr_text("Μια επιβεβαιωμένη κίνηση δεν έχει πληρωμή."));
    }
    ConfirmSummary summary;
    Connection connection = get_connection();
    Transaction transaction(connection);
    Statement imported(connection,
                       QStringLiteral("SELECT 1 FROM bank_imported_lines WHERE line_key = ?"));
    Statement tenant_of(connection, QStringLiteral("SELECT tenant_id FROM contracts WHERE id = ?"));
    Statement insert_payment(
        connection,
        QStringLiteral("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    Statement insert_line(
        connection,
        QStringLiteral("INSERT INTO bank_imported_lines (line_key, line_date, amount, reference, "
                       "description, payer_name, payer_iban, contract_id) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement learn(connection,
                    QStringLiteral("INSERT INTO bank_payers (payer_kind, payer_key, tenant_id) "
                                   "VALUES (?, ?, ?) ON CONFLICT(payer_kind, payer_key) DO UPDATE "
                                   "SET tenant_id = excluded.tenant_id, "
                                   "updated_at = CURRENT_TIMESTAMP"));
    const QString note = QStringLiteral("Από την κίνηση του λογαριασμού");
    QSet<int> done;
    for (const LineDecision& decision : decisions) {
        // A line decided twice is stored once, by its first decision.
        if (done.contains(decision.line))
            continue;
        done.insert(decision.line);
        const BankLine& line = statement.credits.at(decision.line);
        const QString& key = review.proposals.at(decision.line).line_key;
        // The prepared statements serve every line; SQLite refuses new values on one that has been
        // stepped and not reset.
        imported.reset();
        imported.bind(1, key);
        // Asked again although the review marks duplicates, because the line may have been stored
        // since the review was made.
        if (imported.step()) {
            ++summary.duplicates;
            continue;
        }
        const QString date = date_text(line.effective_date());
        const QString reference = line.reference.isEmpty() ? line.description : line.reference;
        for (const Allocation& allocation : decision.allocations) {
            tenant_of.reset();
            tenant_of.bind(1, allocation.contract_id);
            // The contract may have been deleted since the review. The exception leaves before
            // commit(), so the lines handled earlier in this call are not committed either.
            if (!tenant_of.step())
                throw ImportError(
                    tr_text("Το συμφωνητικό #%1 δεν υπάρχει πλέον.").arg(allocation.contract_id));
            insert_payment.reset();
            insert_payment.bind_all({allocation.contract_id, date, double(allocation.cents) / 100.0,
                                     allocation.month, QStringLiteral("bank_transfer"), reference,
                                     note});
            insert_payment.run();
            ++summary.payments;
            summary.cents += allocation.cents;
        }
        // A line split over several contracts is recorded under the first, and its payer is
        // learned as that contract's tenant.
        const qint64 contract_id = decision.allocations.first().contract_id;
        insert_line.reset();
        // Stores line.date, not the effective date the payments carry, because read_imported()
        // searches by it and the key is built from it.
        insert_line.bind_all({key, line.date.toString(Qt::ISODate), double(line.cents) / 100.0,
                              line.reference, line.description, line.payer_name, line.payer_iban,
                              contract_id});
        insert_line.run();
        ++summary.lines;

        tenant_of.reset();
        tenant_of.bind(1, contract_id);
        if (tenant_of.step()) {
            const qint64 tenant = tenant_of.integer(0);
            const QString name_key = payer_name_key(line.payer_name);
            // The account and the name are learned separately, so either one identifies the payer
            // next time. The name goes through payer_name_key() as in propose(), or the lookup
            // there would miss it. A payer already known is moved to the tenant confirmed last,
            // which lets a new choice replace an earlier one.
            if (!line.payer_iban.isEmpty()) {
                learn.reset();
                learn.bind_all({QStringLiteral("iban"), line.payer_iban, tenant});
                learn.run();
            }
            if (!name_key.isEmpty()) {
                learn.reset();
                learn.bind_all({QStringLiteral("name"), name_key, tenant});
                learn.run();
            }
        }
    }
    transaction.commit();
    return summary;
}

} // namespace core::import
