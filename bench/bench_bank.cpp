// Proposing a bank statement of 20,000 lines against the generated portfolio of 4,000 contracts
// (payments stored in date order), beside its floor: a plain read of the same file by the
// workbook reader plus one read of the open months (the month ledger's grouped read and a walk
// of every contract's months up to the month after the statement's last line). The statement
// is the National Bank of Greece's XLSX layout: six months of rents of the running contracts
// (most exact, some partial, some from payers named only in the description), credits from
// strangers, and debits.
//
//   build/bench/bench_bank [repetitions]
//
// Peak memory at a larger scale, one stage in a process of its own, measured from outside
// (/usr/bin/time -v); a statement of more than 20,000 lines covers as many months up to
// 06/2026 as its rents need:
//   build/bench/bench_bank prepare FOLDER [lines=150000]   the portfolio and the statement
//   build/bench/bench_bank once FOLDER floor|read|propose  that stage once (read: the
//                                                           statement alone, nothing proposed)

#include "portfolio.h"
#include "timing.h"

#include "base/formats.h"
#include "base/paths.h"
#include "core/import/bank_matching.h"
#include "core/import/bank_statement.h"
#include "core/import/workbook_reader.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The statement's lines and the months its rents cover (set once, before anything is read).
int LINES = 20000;
QDate FIRST_MONTH(2026, 1, 1);
int MONTHS = 6;

// A statement of `lines` lines: the months up to 06/2026 that its rents need (six at least).
void set_statement_size(int lines) {
    LINES = lines;
    MONTHS = std::max(6, (lines * 3 / 4 + 3999) / 4000);
    FIRST_MONTH = core::add_months(QDate(2026, 6, 1), -(MONTHS - 1));
}

const char* const STATEMENT_NAME = "statementexport30-06-2026.xlsx";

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

// The stages one at a time, each in a process of its own, for its peak memory.
int run_apart(int argc, char** argv) {
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (mode == "prepare") {
        const int lines = argc > 3 ? std::max(1, std::atoi(argv[3])) : 150000;
        set_statement_size(lines);
        QDir().mkpath(folder);
        const bench::PortfolioCounts counts =
            bench::build_portfolio(folder, 2000, bench::PaymentOrder::Date);
        const std::vector<Line> statement = statement_lines();
        if (!write_nbg(QDir(folder).filePath(STATEMENT_NAME), statement))
            return 1;
        QFile count(QDir(folder).filePath("lines"));
        count.open(QIODevice::WriteOnly);
        count.write(QByteArray::number(lines));
        std::printf("%d contracts, %d payments; %zu lines over %d months from %s\n",
                    counts.contracts, counts.payments, statement.size(), MONTHS,
                    qPrintable(core::month_text(FIRST_MONTH)));
        return 0;
    }
    QFile count(QDir(folder).filePath("lines"));
    if (mode != "once" || argc < 4 || !count.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: bench_bank prepare FOLDER [lines] | once FOLDER "
                             "floor|propose\n");
        return 2;
    }
    set_statement_size(count.readAll().toInt());
    core::set_app_root(folder);
    const QString path = QDir(folder).filePath(STATEMENT_NAME);
    const QString stage = QString::fromLocal8Bit(argv[3]);
    qint64 found = 0;
    const bench::Times t = bench::time_once([&] {
        if (stage == "floor") {
            const core::import::Workbook workbook = core::import::read_xlsx(path);
            found = open_months_read() + workbook.sheets.value(0).rows.size();
        } else if (stage == "read") {
            // The statement read, nothing proposed.
            found = core::import::read_bank_statement(path).credits.size();
        } else {
            const core::import::BankStatement statement = core::import::read_bank_statement(path);
            const core::import::StatementReview review = core::import::propose_statement(statement);
            found = review.count(core::import::ProposalKind::Exact);
        }
    });
    std::printf("%s: %d lines, %lld found, %.1f ms wall, %.1f ms CPU\n", qPrintable(stage), LINES,
                static_cast<long long>(found), t.wall_ms, t.cpu_ms);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && !QChar(argv[1][0]).isDigit()) {
        QCoreApplication application(argc, argv);
        return run_apart(argc, argv);
    }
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
