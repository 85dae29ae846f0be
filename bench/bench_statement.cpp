// The tenant statement of one 15-year lease (180 months, percentage increases and the duty,
// payments full, split in two, partial and overpaid, plus a few under no month of the lease)
// beside the month ledger's own cost for the same months: a ledger opened on a new connection
// that walks the 180 months with their charges and payments, as every page that walks a
// contract pays for them. A second, stricter floor walks the charges only and reads the
// contract's payment rows plainly. The lease is measured alone in a database of its own and
// inside the generated portfolio of 250 contracts. Each computation opens its own connection,
// as the window's action does; today is the portfolio's day. Runs are interleaved and medians
// compared, since the machine may be busy with other work.
//
//   build/bench/bench_statement [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/ledger.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile double benchmark_sink = 0.0;

const QDate LEASE_START(2011, 7, 1);
const QDate LEASE_END(2026, 6, 30); // 180 months, the last one the portfolio's current month

// Adds the lease with its payments in one transaction; returns its identifier.
qint64 add_long_lease() {
    core::Connection connection = core::get_connection();
    core::Transaction transaction(connection);
    connection.run("INSERT INTO properties (code, property_type, address, status) "
                   "VALUES ('LONG-1', 'apartment', 'Πανεπιστημίου 15', 'rented')");
    const qint64 property = connection.last_insert_id();
    connection.run("INSERT INTO tenants (full_name, tax_number, phone, email) VALUES "
                   "('Μακροχρόνιος Μισθωτής', '111222333', '2100000000', 'm@example.gr')");
    const qint64 tenant = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "digital_duty_enabled, digital_duty_rate, deposit_months, deposit_paid) "
                   "VALUES (?, ?, ?, ?, 480, 'percentage', 2.5, 12, 1, 3.6, 2, 960)",
                   {property, tenant, core::date_text(LEASE_START), core::date_text(LEASE_END)});
    const qint64 id = connection.last_insert_id();
    core::Statement insert(connection, "INSERT INTO payments (contract_id, payment_date, amount, "
                                       "payment_month, payment_method, reference_number) "
                                       "VALUES (?, ?, ?, ?, 'bank_transfer', ?)");
    int index = 0;
    for (QDate month = LEASE_START; month <= LEASE_END; month = month.addMonths(1), ++index) {
        const double due =
            core::get_contract_charge_for_month(id, core::month_text(month), &connection).total;
        const auto pay = [&](double amount, int day) {
            insert.bind_all({id, core::date_text(QDate(month.year(), month.month(), day)),
                             core::round_cents(amount), core::month_text(month),
                             QString("ΤΡ-%1-%2").arg(index).arg(day)});
            insert.run();
            insert.reset();
        };
        switch (index % 6) {
        case 0: // split in two
            pay(due * 0.6, 3);
            pay(due - core::round_cents(due * 0.6), 20);
            break;
        case 1: // partial
            pay(due - 50.0, 5);
            break;
        case 2: // overpaid
            pay(due + 50.0, 5);
            break;
        case 3: // unpaid
            break;
        default:
            pay(due, 4);
        }
    }
    // Under no month of the lease.
    for (const char* month : {"13/2020", "07/2026", "3/2015"}) {
        insert.bind_all({id, "01/01/2020", 10.0, QString(month), QString()});
        insert.run();
        insert.reset();
    }
    transaction.commit();
    return id;
}

// The ledger's cost for the lease's months: a new connection and ledger, the 180 months
// walked with their charges and payments.
double ledger_months(qint64 id) {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
    qint64 balance = 0;
    int months = 0;
    ledger.walk(id, LEASE_START, LEASE_END, [&](const core::LedgerMonth& month) {
        balance += core::to_cents(month.charge.total) - core::to_cents(month.paid);
        ++months;
    });
    if (months != 180)
        std::fprintf(stderr, "the ledger walked %d months\n", months);
    return double(balance);
}

// Stricter: the charges of the 180 months and a plain read of the lease's payment rows.
double charges_and_rows(qint64 id) {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection, core::MonthLedger::PaymentReading::WhenNeeded);
    double total = 0.0;
    ledger.walk_charges(id, LEASE_START, LEASE_END,
                        [&](const core::LedgerMonth& month) { total += month.charge.total; });
    core::Statement rows(connection, "SELECT id, payment_date, amount, payment_month, "
                                     "payment_method, reference_number FROM payments "
                                     "WHERE contract_id = ?");
    rows.bind(1, id);
    while (rows.step())
        total += rows.real(2) + double(rows.utf8(1).size() + rows.utf8(3).size() +
                                       rows.utf8(4).size() + rows.utf8(5).size());
    return total;
}

double statement_of(qint64 id) {
    const core::ContractStatement statement = core::build_statement(id);
    return double(statement.balance_cents + qint64(statement.months.size()));
}

struct Row {
    const char* where;
    int payments;
    bench::Times ledger;
    bench::Times strict;
    bench::Times statement;
};

Row measure(const char* where, qint64 id, int repetitions) {
    // Warms the file cache and checks the statement against the ledger once.
    const core::ContractStatement check = core::build_statement(id);
    if (check.months.size() != 180 || check.unmatched.size() != 3 || !check.advance.empty()) {
        std::fprintf(stderr, "unexpected statement: %zu months, %zu unmatched\n",
                     check.months.size(), check.unmatched.size());
        std::exit(1);
    }
    if (double(check.months.back().running_cents) != ledger_months(id)) {
        std::fprintf(stderr, "statement and ledger disagree\n");
        std::exit(1);
    }
    charges_and_rows(id);
    std::vector<bench::Times> ledgers, stricts, statements;
    for (int i = 0; i < repetitions; ++i) {
        ledgers.push_back(bench::time_once([&] { benchmark_sink = ledger_months(id); }));
        stricts.push_back(bench::time_once([&] { benchmark_sink = charges_and_rows(id); }));
        statements.push_back(bench::time_once([&] { benchmark_sink = statement_of(id); }));
    }
    core::Connection connection = core::get_connection();
    const int payments =
        int(connection.scalar("SELECT COUNT(*) FROM payments WHERE contract_id = ?", {id})
                .toLongLong());
    return {where, payments, bench::median(ledgers), bench::median(stricts),
            bench::median(statements)};
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    std::vector<Row> rows;
    {
        QTemporaryDir folder;
        bench::build_portfolio(folder.path(), 1); // the schema, two contracts
        rows.push_back(measure("alone", add_long_lease(), repetitions));
    }
    {
        QTemporaryDir folder;
        const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), 125);
        const qint64 id = add_long_lease();
        static char where[64];
        std::snprintf(where, sizeof where, "in %d contracts, %d payments", counts.contracts + 1,
                      counts.payments);
        rows.push_back(measure(where, id, repetitions));
    }
    std::printf("| lease | its payments | ledger walk (ms, wall / CPU) | charges + rows (ms) "
                "| statement (ms, wall / CPU) | statement / ledger (wall / CPU) | statement / "
                "charges + rows (wall / CPU) |\n|---|---|---|---|---|---|---|\n");
    bool met = true;
    for (const Row& row : rows) {
        const double ratio = row.statement.wall_ms / row.ledger.wall_ms;
        met = met && ratio < 2.0;
        std::printf("| %s | %d | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %.2fx / %.2fx | "
                    "%.2fx / %.2fx |\n",
                    row.where, row.payments, row.ledger.wall_ms, row.ledger.cpu_ms,
                    row.strict.wall_ms, row.strict.cpu_ms, row.statement.wall_ms,
                    row.statement.cpu_ms, ratio, row.statement.cpu_ms / row.ledger.cpu_ms,
                    row.statement.wall_ms / row.strict.wall_ms,
                    row.statement.cpu_ms / row.strict.cpu_ms);
    }
    std::printf("\nTarget: the statement of the 180-month lease under 2x the ledger's walk of its "
                "months (%s).\n",
                met ? "met" : "NOT met");
    return 0;
}
