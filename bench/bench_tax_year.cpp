// Building one tax year (2025) on generated portfolios of 250, 1,000, 2,000 and 4,000 contracts,
// beside its floor: the month ledger's grouped read with a walk of exactly the same
// contract-months (every contract's months that overlap the year, charges and payments), the
// least any figure of those months costs. The physical floor of every month walk (plain
// scans of the payments and the contracts) is shown too. Each computation opens its own
// connection, as a page's action does. Runs are interleaved and medians compared, since the
// machine may be busy with other work.
//
// Beside it, the year as the page builds it: the whole properties with the return's figures
// ("Όλοι"), and one owner's year, with every second property co-owned 50/50 by a second owner.
// Target: the owner's year at 4,000 contracts at most 1.5x the whole-property year. Both are
// computed afresh each time; the last column is the owner's year opened again on the unchanged
// file, given from the kept figures.
//
//   build/bench/bench_tax_year [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "base/formats.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/tax_year.h"
#include "core/oversight/tax_year_form.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/owners.h"
#include "database/rent.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int YEAR = 2025;

struct Walk {
    qint64 months = 0;
    qint64 cents = 0;
};

// The same contract-months the year lays out, through one ledger: its grouped read and a walk
// of each contract's months within the year.
Walk ledger_year_walk() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
    const QDate first(YEAR, 1, 1), last(YEAR, 12, 31);
    Walk walk;
    core::Statement contracts(connection, "SELECT id, start_date, end_date FROM contracts");
    while (contracts.step()) {
        const std::optional<QDate> start = core::parse_date_lenient(contracts.text(1));
        const std::optional<QDate> end = core::parse_date_lenient(contracts.text(2));
        if (!start || !end || *start > last || *end < first || *end < *start)
            continue;
        ledger.walk(contracts.integer(0), core::month_start(std::max(*start, first)),
                    core::month_start(std::min(*end, last)), [&](const core::LedgerMonth& month) {
                        ++walk.months;
                        walk.cents += core::to_cents(month.charge.rent) -
                                      std::min(core::to_cents(month.paid),
                                               core::to_cents(month.charge.total));
                    });
    }
    return walk;
}

// Every second property co-owned 50/50 by a second owner.
void add_co_owner() {
    const qint64 partner = core::add_owner({0, "Συνιδιοκτήτης", "", ""});
    std::vector<qint64> properties;
    {
        core::Connection connection = core::get_connection();
        core::Statement rows(connection, "SELECT id FROM properties ORDER BY id");
        while (rows.step())
            properties.push_back(rows.integer(0));
    }
    for (size_t i = 0; i < properties.size(); i += 2)
        core::set_property_shares(properties[i], {{core::FIRST_OWNER_ID, 5000}, {partner, 5000}});
}

qint64 year_months(const core::TaxYear& year) {
    qint64 months = 0;
    for (const core::TaxYearRow& row : year.rows)
        if (row.kind == core::TaxYearRow::Kind::Contract)
            months += row.months;
    return months;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("| contracts | rows | contract-months in %d | physical floor (ms) | ledger walk "
                "(ms) | tax year (ms) | ratio | ratio CPU | per contract | all owners with "
                "the return (ms) | one owner (ms) | owner / tax year | kept, opened again (ms) |\n",
                YEAR);
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool met = true;
    bool owner_met = true;
    std::vector<double> per_contract;
    for (const int properties : {125, 500, 1000, 2000}) {
        QTemporaryDir folder;
        const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), properties);
        add_co_owner();
        // Warms the file cache; checks that both walk the same contract-months.
        core::TaxYear year = core::build_tax_year(YEAR);
        const Walk walk = ledger_year_walk();
        if (walk.months != year_months(year)) {
            std::fprintf(stderr, "the year lays out %lld months, the ledger walk %lld\n",
                         static_cast<long long>(year_months(year)),
                         static_cast<long long>(walk.months));
            return 1;
        }
        std::vector<bench::Times> floors, walks, builds, forms, owners, kept;
        for (int i = 0; i < repetitions; ++i) {
            floors.push_back(bench::time_once([] { bench::month_walk_floor(); }));
            walks.push_back(bench::time_once([] { ledger_year_walk(); }));
            builds.push_back(bench::time_once([&] { year = core::build_tax_year(YEAR); }));
            // Computed afresh, nothing kept from an earlier opening.
            core::forget_kept_figures();
            forms.push_back(
                bench::time_once([] { core::build_tax_year_form(YEAR, std::nullopt); }));
            core::forget_kept_figures();
            owners.push_back(bench::time_once(
                [] { core::build_tax_year_form(YEAR, core::FIRST_OWNER_ID); }));
            // Opened again on the unchanged file: the form kept.
            kept.push_back(
                bench::time_once([] { core::build_tax_year_form(YEAR, core::FIRST_OWNER_ID); }));
        }
        const bench::Times floor = bench::median(floors);
        const bench::Times ledger = bench::median(walks);
        const bench::Times build = bench::median(builds);
        const bench::Times form = bench::median(forms);
        const bench::Times owner = bench::median(owners);
        const bench::Times again = bench::median(kept);
        const double owner_ratio = owner.wall_ms / build.wall_ms;
        if (counts.contracts == 4000)
            owner_met = owner_ratio <= 1.5;
        const double ratio = build.wall_ms / ledger.wall_ms;
        if (counts.contracts == 1000)
            met = ratio <= 2.0;
        per_contract.push_back(build.wall_ms / counts.contracts);
        std::printf("| %d | %lld | %lld | %.1f | %.1f | %.1f | %.2fx | %.2fx | %.1f us | %.1f | "
                    "%.1f | %.2fx | %.2f |\n",
                    counts.contracts, static_cast<long long>(year.rows.size()),
                    static_cast<long long>(walk.months), floor.wall_ms, ledger.wall_ms,
                    build.wall_ms, ratio, build.cpu_ms / ledger.cpu_ms,
                    1000.0 * per_contract.back(), form.wall_ms, owner.wall_ms, owner_ratio,
                    again.wall_ms);
        std::fflush(stdout);
    }
    const auto [low, high] = std::minmax_element(per_contract.begin(), per_contract.end());
    std::printf("\nTarget: the tax year at most 2.00x the ledger walk of the same contract-months "
                "on 1,000 contracts (%s); time per contract from 250 to 4,000 contracts within "
                "%.2fx of each other.\n",
                met ? "met" : "NOT met", *high / *low);
    std::printf("Target: one owner's year (with the return) at most 1.50x the whole-property year "
                "on 4,000 contracts (%s).\n",
                owner_met ? "met" : "NOT met");
    return 0;
}
