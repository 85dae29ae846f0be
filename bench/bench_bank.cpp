// Proposing a bank statement of 20,000 lines against the generated portfolio of 4,000 contracts
// (payments stored in date order), beside its floor: a plain read of the same file by the
// workbook reader plus one read of the open months (the month ledger's grouped read and a walk
// of every contract's months up to the month after the statement's last line). The statement
// is the National Bank of Greece's XLSX layout: six months of rents of the running contracts
// (most exact, some partial, some from payers named only in the description), credits from
// strangers, and debits.
//
//   build/bench/bench_bank [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "base/formats.h"
#include "core/import/bank_matching.h"
#include "core/import/bank_statement.h"
#include "core/import/workbook_reader.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int LINES = 20000;
const QDate FIRST_MONTH(2026, 1, 1);
constexpr int MONTHS = 6;

struct Line {
    QString date, payer, description, amount;
};

QString amount_text(qint64 cents) {
    QString text = QString::number(cents / 100) + "," +
                   QString::number(std::llabs(cents) % 100).rightJustified(2, '0');
    return text;
}

// The lines: each running contract's rent for the six months, then strangers and debits.
std::vector<Line> statement_lines() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection, core::MonthLedger::PaymentReading::WhenNeeded);
    std::vector<Line> lines;
    core::Statement contracts(connection, "SELECT c.id, c.start_date, c.end_date, t.full_name "
                                          "FROM contracts c JOIN tenants t ON t.id = c.tenant_id "
                                          "ORDER BY c.id");
    const QDate last_month = core::add_months(FIRST_MONTH, MONTHS - 1);
    int n = 0;
    while (contracts.step() && int(lines.size()) < LINES * 3 / 4) {
        const std::optional<QDate> start = core::parse_date(contracts.text(1));
        const std::optional<QDate> end = core::parse_date(contracts.text(2));
        if (!start || !end || *start > last_month || *end < FIRST_MONTH)
            continue;
        const qint64 id = contracts.integer(0);
        const QString name = contracts.text(3).toUpper();
        for (int m = 0; m < MONTHS; ++m) {
            const QDate month = core::add_months(FIRST_MONTH, m);
            if (month < core::month_start(*start) || month > *end)
                continue;
            const qint64 due = core::to_cents(ledger.charge(id, core::month_text(month)).total);
            ++n;
            Line line;
            line.date = core::date_text(month.addDays(2 + n % 5));
            line.amount = amount_text(n % 11 == 0 ? due / 2 : due);
            if (n % 3 == 0) {
                line.description = "ΕΝΟΙΚΙΟ " + name + " " + core::month_text(month);
            } else {
                line.payer = name;
                line.description = "ΕΜΒΑΣΜΑ ΕΝΟΙΚΙΟΥ";
            }
            lines.push_back(line);
        }
    }
    for (int i = 0; int(lines.size()) < LINES; ++i) {
        Line line;
        line.date = core::date_text(FIRST_MONTH.addDays(i % (MONTHS * 30)));
        if (i % 2 == 0) {
            line.amount = "-" + amount_text(1000 + i % 5000);
            line.description = "ΠΛΗΡΩΜΗ ΛΟΓΑΡΙΑΣΜΟΥ";
        } else {
            line.amount = amount_text(12345 + i);
            line.payer = QString("ΑΓΝΩΣΤΟΣ ΠΛΗΡΩΤΗΣ %1").arg(i);
            line.description = "ΜΕΤΑΦΟΡΑ";
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return *core::parse_date(a.date) < *core::parse_date(b.date);
    });
    return lines;
}

bool write_nbg(const QString& path, const std::vector<Line>& lines) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const char* headings[] = {"Ημερομηνία",
                              "Valeur",
                              "Περιγραφή",
                              "Ποσό συναλλαγής",
                              "Χρέωση / Πίστωση",
                              "Ονοματεπώνυμο αντισυμβαλλόμενου",
                              "Λογαριασμός αντισυμβαλλόμενου",
                              "Αριθμός αναφοράς"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c], nullptr);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const lxw_row_t row = lxw_row_t(i + 1);
        worksheet_write_string(sheet, row, 0, l.date.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 1, l.date.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 2, l.description.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 3, l.amount.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 4, l.amount.startsWith('-') ? "Χρέωση" : "Πίστωση",
                               nullptr);
        if (!l.payer.isEmpty())
            worksheet_write_string(sheet, row, 5, l.payer.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 7, QString("REF%1").arg(i).toUtf8().constData(),
                               nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// One read of the open months: the ledger's grouped read and every contract's months from its
// start to the month after the statement.
qint64 open_months_read() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
    const QDate window_end = core::add_months(FIRST_MONTH, MONTHS);
    qint64 open = 0;
    core::Statement contracts(connection, "SELECT id, start_date, end_date FROM contracts");
    while (contracts.step()) {
        const std::optional<QDate> start = core::parse_date(contracts.text(1));
        const std::optional<QDate> end = core::parse_date(contracts.text(2));
        if (!start)
            continue;
        const QDate last = end ? std::min(core::month_start(*end), window_end) : window_end;
        ledger.walk(contracts.integer(0), core::month_start(*start), last,
                    [&](const core::LedgerMonth& month) {
                        if (core::to_cents(month.charge.total) > core::to_cents(month.paid))
                            ++open;
                    });
    }
    return open;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir folder;
    const bench::PortfolioCounts counts =
        bench::build_portfolio(folder.path(), 2000, bench::PaymentOrder::Date);
    const QString path = folder.filePath("statementexport30-06-2026.xlsx");
    const std::vector<Line> lines = statement_lines();
    if (!write_nbg(path, lines)) {
        std::fprintf(stderr, "the statement could not be written\n");
        return 1;
    }

    // Warms the file cache and shows what the proposals are.
    core::import::BankStatement statement = core::import::read_bank_statement(path);
    core::import::StatementReview review = core::import::propose_statement(statement);
    std::printf("%d contracts, %d payments; %zu lines: %lld credits, %d debits\n", counts.contracts,
                counts.payments, lines.size(), static_cast<long long>(statement.credits.size()),
                statement.debits);
    std::printf("proposals: exact %d, partial %d, over %d, ambiguous %d, unmatched %d, "
                "duplicate %d\n",
                review.count(core::import::ProposalKind::Exact),
                review.count(core::import::ProposalKind::Partial),
                review.count(core::import::ProposalKind::Over),
                review.count(core::import::ProposalKind::Ambiguous),
                review.count(core::import::ProposalKind::Unmatched),
                review.count(core::import::ProposalKind::Duplicate));

    std::vector<bench::Times> reads, opens, proposals;
    qint64 open = 0;
    for (int i = 0; i < repetitions; ++i) {
        reads.push_back(bench::time_once([&] { core::import::read_xlsx(path); }));
        opens.push_back(bench::time_once([&] { open = open_months_read(); }));
        proposals.push_back(bench::time_once([&] {
            statement = core::import::read_bank_statement(path);
            review = core::import::propose_statement(statement);
        }));
    }
    const bench::Times read = bench::median(reads);
    const bench::Times months = bench::median(opens);
    const bench::Times propose = bench::median(proposals);
    const double floor = read.wall_ms + months.wall_ms;
    std::printf("median of %d runs (wall / CPU, ms); %lld open contract-months\n", repetitions,
                static_cast<long long>(open));
    std::printf("plain read of the file   %8.1f / %8.1f\n", read.wall_ms, read.cpu_ms);
    std::printf("read of the open months  %8.1f / %8.1f\n", months.wall_ms, months.cpu_ms);
    std::printf("read and propose         %8.1f / %8.1f   x%.2f (CPU x%.2f) of the two\n",
                propose.wall_ms, propose.cpu_ms, propose.wall_ms / floor,
                propose.cpu_ms / (read.cpu_ms + months.cpu_ms));
    const bool met = propose.wall_ms <= 2000.0 && propose.wall_ms <= 3.0 * floor;
    std::printf("Target: at most 2 s and 3x the plain read plus the open months (%s).\n",
                met ? "met" : "NOT met");
    return met ? 0 : 2;
}
