// Start-up's database step on the generated 1,000-contract portfolio, beside its floor:
// the same step on an empty file plus one scan of each labelled table testing every row for
// an older label, the least an upgrade that tests the data itself at every start can cost.
// Runs are interleaved and medians compared.
//
//   build/bench/bench_startup [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "base/paths.h"
#include "database/db.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void use_folder(const QString& folder) {
    core::set_app_root(folder);
    core::reset_database_file();
}

// One read of each labelled table with every older label tested, bound as values.
qint64 scan_for_labels() {
    core::Connection connection = core::get_connection();
    qint64 found = 0;
    found += connection
                 .scalar("SELECT COUNT(*) FROM properties WHERE TRIM(COALESCE(property_type, "
                         "'')) IN (?, ?, ?, ?, ?, ?, ?, ?) OR TRIM(COALESCE(status, '')) IN "
                         "(?, ?, ?, ?, ?)",
                         {"Διαμέρισμα", "Κατοικία", "Γραφείο", "Κατάστημα", "Αποθήκη",
                          "Θέση στάθμευσης", "Οικόπεδο", "Άλλο", "Διαθέσιμο", "Ενοικιασμένο",
                          "Υπό ανακαίνιση", "Υπό συντήρηση", "Μη διαθέσιμο"})
                 .toLongLong();
    found +=
        connection
            .scalar("SELECT COUNT(*) FROM payments WHERE TRIM(COALESCE(payment_method, "
                    "'')) IN (?, ?, ?, ?, ?, ?)",
                    {"Τραπεζική κατάθεση", "Μετρητά", "Κάρτα", "Πάγια εντολή", "Έμβασμα", "Άλλο"})
            .toLongLong();
    found += connection
                 .scalar("SELECT COUNT(*) FROM contracts WHERE TRIM(COALESCE(increase_type, "
                         "'')) IN (?, ?, ?, ?)",
                         {"Χωρίς αύξηση", "Ποσοστιαία αύξηση", "Σταθερή αύξηση ποσού",
                          "Προσυμφωνημένα ποσά ανά έτος"})
                 .toLongLong();
    return found;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir large;
    QTemporaryDir empty;
    const bench::PortfolioCounts counts = bench::build_portfolio(large.path());
    std::printf("Portfolio: %d contracts, %d payments\n", counts.contracts, counts.payments);

    std::vector<bench::Times> floors;
    std::vector<bench::Times> starts;
    for (int i = 0; i < repetitions; ++i) {
        floors.push_back(bench::time_once([&] {
            QFile::remove(QDir(empty.path()).filePath(core::DATABASE_NAME));
            use_folder(empty.path());
            core::create_database();
            use_folder(large.path());
            scan_for_labels();
        }));
        starts.push_back(bench::time_once([&] {
            use_folder(large.path());
            core::create_database();
        }));
    }
    const double floor = bench::median(floors).wall_ms;
    const double start = bench::median(starts).wall_ms;
    std::printf("floor (empty file + one label scan per table): %.1f ms\n", floor);
    std::printf("create_database on the portfolio: %.1f ms\n", start);
    std::printf("Ratio: %.2fx (target <= 1.50x: %s)\n", start / floor,
                start / floor <= 1.5 ? "met" : "NOT met");
    return 0;
}
