/*
 * Builds a tenant's account for one contract and the lists from which a contract is picked. The
 * contract, owner details and payments are read as rows, the month charges come from a walk of the
 * ledger, and each payment is then placed on a month line, in advance or among the unmatched.
 * Month lines must exist before payments are placed, because a payment finds its line by its
 * distance from the start month. Balances, current rent, deposit and settlement follow from those
 * lists. A separate function gives the same balance on a ledger the caller already holds.
 */
#include "core/oversight/statement.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/oversight/tax_rules.h"
#include "database/db.h"
#include "database/ledger.h"

#include <algorithm>

namespace core {
namespace {

qint64 month_number_of(const QDate& month) {
    return month_number(month.year(), month.month());
}

// The month number of a text in the program's own "MM/YYYY" exactly, as the ledger matches
// payments to months; none for any other text.
std::optional<qint64> program_month_of(const QString& text) {
    // The length test comes first, so a six-character "3/2025" is turned away before parsing.
    if (text.size() != 7)
        return std::nullopt;
    return program_month(QByteArrayView(text.toUtf8()));
}

// The two date texts are held beside the header because build_statement moves the header out and
// still has to parse them afterwards.
struct ContractRead {
    QString start_text;
    QString end_text;
    StatementHeader header;
};

ContractRead read_contract(Connection& connection, qint64 contract_id) {
    // Naming a column the table lacks would make the whole query fail, so an empty literal takes
    // its place and index 10 stays valid either way.
    const bool has_company = column_exists(connection, "tenants", "company_name");
    const QString sql =
        QStringLiteral("SELECT c.start_date, c.end_date, p.code, p.address, t.full_name, "
                       "t.tax_number, t.phone, t.email, c.declaration_number, "
                       "c.declaration_date, ") +
        (has_company ? QStringLiteral("t.company_name") : QStringLiteral("''")) +
        QStringLiteral(" FROM contracts c LEFT JOIN properties p ON p.id = c.property_id "
                       "LEFT JOIN tenants t ON t.id = c.tenant_id WHERE c.id = ?");
    // The left joins keep a contract whose property or tenant row is gone: "not found" is thrown
    // only when the contract itself has no row.
    Statement row(connection, sql);
    row.bind(1, contract_id);
    if (!row.step())
        throw StatementError(STATEMENT_NOT_FOUND);
    ContractRead read;
    read.start_text = row.text(0);
    read.end_text = row.text(1);
    StatementHeader& header = read.header;
    header.start_text = read.start_text;
    header.end_text = read.end_text;
    header.property_code = row.text(2);
    header.property_address = row.text(3);
    header.tenant_name = row.text(4);
    header.tenant_tax_number = row.text(5);
    header.tenant_phone = row.text(6);
    header.tenant_email = row.text(7);
    header.declaration_number = row.is_null(8) ? QString() : row.text(8).trimmed();
    header.declaration_date = row.is_null(9) ? std::nullopt : parse_date_lenient(row.text(9));
    header.tenant_company = row.text(10);
    return read;
}

void read_owner(Connection& connection, StatementHeader& header) {
    Statement row(connection, QStringLiteral("SELECT setting_key, setting_value FROM app_settings "
                                             "WHERE setting_key IN (?, ?, ?)"));
    row.bind_all({QStringLiteral("owner_name"), QStringLiteral("owner_tax_number"),
                  QStringLiteral("owner_address")});
    // Rows may come in any order, so each is recognised by its key. The last branch can assume the
    // address only because the query asks for just these three keys; a fourth key would need its
    // own test. A setting without a row leaves its field empty.
    while (row.step()) {
        const QString key = row.text(0);
        const QString value = row.text(1);
        if (key == QLatin1String("owner_name"))
            header.owner_name = value;
        else if (key == QLatin1String("owner_tax_number"))
            header.owner_tax_number = value;
        else
            header.owner_address = value;
    }
}

// Identifier order matters to the callers: it is the order kept in the unmatched list and the
// tie-break of the stable sorts.
std::vector<StatementPayment> read_payments(Connection& connection, qint64 contract_id) {
    Statement row(connection, QStringLiteral("SELECT id, payment_date, amount, payment_month, "
                                             "payment_method, reference_number FROM payments "
                                             "WHERE contract_id = ? ORDER BY id"));
    row.bind(1, contract_id);
    std::vector<StatementPayment> payments;
    while (row.step()) {
        StatementPayment payment;
        payment.id = row.integer(0);
        payment.date = row.text(1);
        // A null amount counts as zero, and the payment still appears in the statement.
        payment.amount = row.is_null(2) ? 0.0 : row.real(2);
        payment.month_text = row.text(3);
        payment.method = row.text(4);
        payment.reference = row.text(5);
        if (const std::optional<QDate> paid_on = parse_date_lenient(payment.date))
            payment.recognised_for_tax = recognised_for_tax(*paid_on, payment.method);
        payments.push_back(std::move(payment));
    }
    return payments;
}

// Oldest payment date first, unreadable dates after all others; ties keep the entry order.
void sort_by_date(std::vector<StatementPayment>& payments) {
    std::stable_sort(payments.begin(), payments.end(),
                     [](const StatementPayment& a, const StatementPayment& b) {
                         const std::optional<QDate> first = parse_date_lenient(a.date);
                         const std::optional<QDate> second = parse_date_lenient(b.date);
                         // Two unreadable dates compare as equal, since neither goes before the
                         // other; the sort needs this consistency to be well defined.
                         if (!first || !second)
                             return first.has_value() && !second;
                         return *first < *second;
                     });
}

// Adds unrounded amounts; callers convert the result to cents once.
double sum_of(const std::vector<StatementPayment>& payments) {
    double sum = 0.0;
    for (const StatementPayment& payment : payments)
        sum += payment.amount;
    return sum;
}

} // namespace

QString StatementHeader::tenant_label() const {
    return tenant_company.isEmpty() ? tenant_name
                                    : tenant_name + QStringLiteral(" - ") + tenant_company;
}

QString StatementHeader::property_label() const {
    return property_code + QStringLiteral(" - ") + property_address;
}

ContractStatement build_statement(qint64 contract_id, std::optional<QDate> settle_at) {
    Connection connection = get_connection();
    return build_statement(connection, contract_id, settle_at);
}

// The ledger is created before the first read, so that the reads below fall within its
// transaction. The connection must outlive the call.
ContractStatement build_statement(Connection& connection, qint64 contract_id,
                                  std::optional<QDate> settle_at) {
    // Charges only from the ledger: the contract's own payments are read row by row below,
    // so the grouped sums of every contract are never needed.
    MonthLedger ledger(connection, MonthLedger::PaymentReading::WhenNeeded);
    ContractStatement statement;
    statement.contract_id = contract_id;
    statement.as_of = settle_at.value_or(today());
    ContractRead contract = read_contract(connection, contract_id);
    statement.header = std::move(contract.header);
    read_owner(connection, statement.header);

    const std::optional<QDate> start = parse_date_lenient(contract.start_text);
    const std::optional<QDate> end = parse_date_lenient(contract.end_text);
    // The last listed month is the earlier of the two: taken on 15/06/2025 with a lease ending
    // 31/03/2025, it is March 2025. Without a readable end date it is the month of the statement
    // day.
    QDate last = month_start(statement.as_of);
    if (end)
        last = std::min(last, month_start(*end));
    // Without a readable start there are no month lines, and every payment ends up unmatched.
    if (start) {
        ledger.walk_charges(contract_id, *start, last, [&](const LedgerMonth& month) {
            StatementMonth line;
            line.month = month.month;
            line.month_text = month.month_text;
            line.charge = month.charge;
            statement.months.push_back(std::move(line));
        });
    }

    // The zero used for a missing start is never an index, because in_lease also requires a start.
    const qint64 first_number = start ? month_number_of(*start) : 0;
    const qint64 last_number = month_number_of(last);
    double all_paid = 0.0;
    double paid_on_months = 0.0;
    double unrecognised = 0.0;
    for (StatementPayment& payment : read_payments(connection, contract_id)) {
        all_paid += payment.amount;
        if (!payment.recognised_for_tax) {
            ++statement.unrecognised_count;
            unrecognised += payment.amount;
        }
        const std::optional<qint64> month = program_month_of(payment.month_text);
        const qint64 number = month.value_or(0);
        // With no readable end date the lease counts as open, so any later month is still inside
        // it.
        const bool in_lease = month && start && number >= first_number &&
                              (!end || number <= month_number_of(*end));
        // The offset is a valid index only while the walk yields one line per month from start to
        // last: with a start in March 2024, a payment for May 2024 goes to index 2. For a lease
        // that starts after the statement day, last_number is below first_number, so this branch
        // is not reached and its payments count as advance.
        if (in_lease && number <= last_number) {
            paid_on_months += payment.amount;
            statement.months[size_t(number - first_number)].payments.push_back(std::move(payment));
        } else if (in_lease) {
            statement.advance.push_back(std::move(payment));
        } else {
            statement.unmatched.push_back(std::move(payment));
        }
    }

    double due = 0.0;
    qint64 running = 0;
    for (StatementMonth& line : statement.months) {
        sort_by_date(line.payments);
        line.paid = sum_of(line.payments);
        // Each side is rounded before subtracting: a charge of 500.00 with 450.50 paid leaves 4950
        // cents.
        line.balance_cents = to_cents(line.charge.total) - to_cents(line.paid);
        running = add_cents(running, line.balance_cents);
        line.running_cents = running;
        due += line.charge.total;
    }
    // Sorting by date first and by month second gives month order with dates ordered inside each
    // month, because the second sort is stable. Swapping the two would lose the month order.
    sort_by_date(statement.advance);
    std::stable_sort(statement.advance.begin(), statement.advance.end(),
                     [](const StatementPayment& a, const StatementPayment& b) {
                         // Both dereferences rely on the placing loop above, which puts a payment
                         // in advance only after its month text was read.
                         return *program_month_of(a.month_text) <
                                *program_month_of(b.month_text);
                     });
    statement.due_cents = to_cents(due);
    statement.paid_months_cents = to_cents(paid_on_months);
    statement.advance_cents = to_cents(sum_of(statement.advance));
    statement.unmatched_cents = to_cents(sum_of(statement.unmatched));
    // Takes off advance and unmatched payments too, so it can differ from the last running
    // balance: 1500.00 due, 1000.00 paid on the months and 500.00 in advance give 0 here, while
    // the running balance ends at 500.00.
    statement.balance_cents = statement.due_cents - to_cents(all_paid);
    statement.unrecognised_cents = to_cents(unrecognised);

    // The rent in force in the month taken at, kept within the lease.
    QDate rent_month = month_start(statement.as_of);
    if (end)
        rent_month = std::min(rent_month, month_start(*end));
    // Applied after the end limit, so the start month wins. A lease starting in September, looked
    // at in June, shows September's rent.
    if (start)
        rent_month = std::max(rent_month, month_start(*start));
    // The last line already holds the charge when it is the rent month; otherwise, as for a lease
    // not yet started, the ledger is asked for that one month.
    statement.header.current_rent =
        !statement.months.empty() && statement.months.back().month == rent_month
            ? statement.months.back().charge.rent
            : ledger.charge(contract_id, month_text(rent_month)).rent;
    const DepositStatus deposit =
        get_contract_deposit_status(contract_id, month_text(rent_month), &connection);
    // The names cross here: the status's received figure becomes deposit_paid, and its paid figure
    // is the deposit still held.
    statement.header.deposit_required = deposit.required;
    statement.header.deposit_paid = deposit.received;
    statement.header.deposit_held = deposit.paid;
    statement.deposit = read_deposit_ledger(connection, contract_id);

    // Strictly before: a lease ending on the statement day gets no settlement by itself, but when
    // that day is chosen as settle_at the settlement is marked as ended.
    const bool ended = end && *end < statement.as_of;
    if (settle_at || ended) {
        Settlement settlement;
        // The end date can be dereferenced because, without a chosen day, this block is entered
        // only when ended is true, which requires an end.
        settlement.date = settle_at ? *settle_at : *end;
        settlement.ended = ended || (end && *end <= settlement.date);
        settlement.arrears_cents = std::max<qint64>(statement.balance_cents, 0);
        settlement.deposit_held_cents = to_cents(deposit.paid);
        // At most one of the two results is above zero: arrears of 800.00 against 500.00 held
        // leave 300.00 owed and nothing to return, while arrears of 200.00 leave 300.00 to return.
        const qint64 net = settlement.arrears_cents - settlement.deposit_held_cents;
        settlement.still_owed_cents = std::max<qint64>(net, 0);
        settlement.to_return_cents = std::max<qint64>(-net, 0);
        // Judged by each month's own balance, so months can be listed even when arrears are zero,
        // for example when unmatched payments cover them.
        for (int i = 0; i < int(statement.months.size()); ++i)
            if (statement.months[size_t(i)].balance_cents > 0)
                settlement.owing_months.push_back(i);
        statement.settlement = std::move(settlement);
    }
    return statement;
}

// Sums the charges unrounded and rounds once, as build_statement does, so both reach the same
// cents. The last month is passed on as given, whereas build_statement first limits its own to the
// end month; callers wanting the same figure must do likewise.
qint64 lease_balance_cents(MonthLedger& ledger, qint64 contract_id, const QDate& start,
                           const QDate& last) {
    double due = 0.0;
    ledger.walk_charges(contract_id, start, last,
                        [&](const LedgerMonth& month) { due += month.charge.total; });
    return to_cents(due) - to_cents(ledger.paid_total(contract_id));
}

namespace {

// The condition is pasted into the SQL text, so it must be a fixed expression with exactly one
// placeholder, which takes the id. Values belong in the binding, not in the condition.
std::vector<StatementChoice> read_choices(const QString& where, qint64 id) {
    Connection connection = get_connection();
    Statement row(connection,
                  QStringLiteral("SELECT c.id, p.code, c.start_date, c.end_date FROM contracts c "
                                 "LEFT JOIN properties p ON p.id = c.property_id WHERE ") +
                      where + QStringLiteral(" ORDER BY c.id DESC"));
    row.bind(1, id);
    // Keeps the parsed start next to the choice for sorting, since the choice itself carries only
    // the label.
    struct Read {
        StatementChoice choice;
        std::optional<QDate> start;
    };
    std::vector<Read> read;
    while (row.step()) {
        const QString start = row.text(2);
        const QString end = row.text(3);
        Read entry;
        entry.choice.contract_id = row.integer(0);
        // The last three values go in through a single arg call, so a property code that happens
        // to contain "%3" is not replaced in turn. An empty date shows as a dash.
        entry.choice.label =
            QStringLiteral("#%1 · %2 · %3 – %4")
                .arg(entry.choice.contract_id)
                .arg(row.text(1), start.isEmpty() ? "—" : start, end.isEmpty() ? "—" : end);
        entry.start = parse_date_lenient(start);
        read.push_back(std::move(entry));
    }
    // Equal or unreadable starts keep the query's descending identifier order, which holds only
    // because the sort is stable.
    std::stable_sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        if (!a.start || !b.start)
            return a.start.has_value() && !b.start;
        return *a.start > *b.start;
    });
    std::vector<StatementChoice> choices;
    for (Read& entry : read)
        choices.push_back(std::move(entry.choice));
    return choices;
}

} // namespace

std::vector<StatementChoice> tenant_statement_choices(qint64 tenant_id) {
    return read_choices(QStringLiteral("c.tenant_id = ?"), tenant_id);
}

std::optional<StatementChoice> contract_statement_choice(qint64 contract_id) {
    std::vector<StatementChoice> choices = read_choices(QStringLiteral("c.id = ?"), contract_id);
    // Must precede front(), which is undefined on an empty vector.
    if (choices.empty())
        return std::nullopt;
    return choices.front();
}

} // namespace core
