// Importing 150,000 payments from a spreadsheet, against the physical floor of writing the
// same rows: a plain loop of bound inserts in one transaction, values already in memory.
//
//   build/bench/bench_import [payments] [repetitions]
//
// Stages, each timed on its own (median of the repetitions, payments emptied before each):
//   floor     the plain bound-insert loop
//   import    planning the read rows against the database and committing them, as the import
//             window does after reading (rows checked, references resolved, duplicates looked
//             up, one transaction)
//   csv       the whole import of a CSV file: read, decode, parse, plan, commit
//   xlsx      the whole import of an XLSX workbook: unzip, parse, plan, commit
// The target is import <= 3 x floor; the file stages are reported beside it.
//
// Peak memory, one stage in a process of its own, measured from outside (/usr/bin/time -v):
//   build/bench/bench_import prepare FOLDER [payments]   data folder with contracts and files
//   build/bench/bench_import once FOLDER floor|csv|xlsx  that stage once, payments emptied first
//   build/bench/bench_import once FOLDER read            the workbook's rows read, nothing planned
//   build/bench/bench_import hostile FOLDER              small files that once took gigabytes
//   build/bench/bench_import whole|plan FILE             one file read whole, or planned

#include "timing.h"

#include "core/import/spreadsheet_import.h"
#include "core/import/workbook_reader.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/sqlite.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <vector>

namespace {

// Contract ids run from 1 to this number. make_payments spreads the rows over them and
// create_contracts must have made them all, so a folder written by "prepare" fits only a build
// with the same value.
constexpr int CONTRACTS = 1000;

// One row to write. Month and date are kept as the text the payments table is given, so the floor
// loop binds them without converting anything.
struct Payment {
    qint64 contract_id;
    QString month;
    QString date;
    double amount;
    QString method;
};

// Builds the same rows for the same count every time, which lets the floor stage recreate in a new
// process what "prepare" wrote to the files. No contract gets two payments for one month: i = 2345
// gives contract 346, month 03/2010, date 05/03/2010, amount 945.45 and "bank_transfer".
std::vector<Payment> make_payments(int count) {
    std::vector<Payment> payments;
    payments.reserve(count);
    static const char* const methods[] = {"bank_deposit", "cash", "bank_transfer"};
    for (int i = 0; i < count; ++i) {
        const int contract = i % CONTRACTS + 1;
        // The month moves on once every contract has a payment in it, so 150,000 rows end at
        // 06/2022.
        const QDate month = QDate(2010, 1, 1).addMonths(i / CONTRACTS);
        payments.push_back({contract, month.toString("MM/yyyy"),
                            month.addDays(4 + i % 7).toString("dd/MM/yyyy"),
                            400.0 + (i % 900) + (i % 100) / 100.0, methods[i % 3]});
    }
    return payments;
}

// The loop number serves as the property and tenant id of each contract, so this needs a newly
// created database whose ids start at 1.
void create_contracts() {
    core::Connection connection = core::get_connection();
    core::Transaction transaction(connection);
    for (int i = 1; i <= CONTRACTS; ++i) {
        connection.run("INSERT INTO properties (code, property_type, address) VALUES (?, "
                       "'apartment', 'Οδός')",
                       {QStringLiteral("P-%1").arg(i)});
        connection.run("INSERT INTO tenants (full_name, tax_number) VALUES (?, ?)",
                       {QStringLiteral("Ενοικιαστής %1").arg(i), QString::number(100000000 + i)});
        // The term spans 252 months, so up to 252,000 generated payments fall inside it; a larger
        // count runs past the end date.
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent) VALUES (?, ?, '01/01/2010', '31/12/2030', 500)",
                       {i, i});
    }
    transaction.commit();
}

// Contracts, tenants and properties stay, as the next run refers to them. With no transaction
// opened here, the delete is committed by itself before the timed work starts.
void empty_payments() {
    core::Connection connection = core::get_connection();
    connection.exec("DELETE FROM payments");
}

// Does the least that still stores the rows: no checks, no lookups, and values already in memory.
// The commit is inside the function, so its cost counts in the floor as it does in the import.
void floor_loop(const std::vector<Payment>& payments) {
    core::Connection connection = core::get_connection();
    core::Transaction transaction(connection);
    // Prepared once outside the loop, so SQLite parses the SQL a single time for all the rows.
    core::Statement insert(connection, "INSERT INTO payments (contract_id, payment_month, "
                                       "payment_date, amount, payment_method, "
                                       "reference_number, notes) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QString empty("");
    for (const Payment& p : payments) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset; before
        // the first row the reset changes nothing.
        insert.reset();
        insert.bind(1, p.contract_id);
        insert.bind(2, p.month);
        insert.bind(3, p.date);
        insert.bind(4, p.amount);
        insert.bind(5, p.method);
        insert.bind(6, empty);
        insert.bind(7, empty);
        insert.run();
    }
    transaction.commit();
}

// Both writers place values by position, so the order here must stay that of the fields written by
// write_csv and write_xlsx.
const QStringList HEADINGS = {"Αριθμός συμφωνητικού", "Μήνας πληρωμής", "Ημερομηνία πληρωμής",
                              "Ποσό πληρωμής (€)", "Τρόπος πληρωμής"};

// Amounts carry a decimal comma, hence the semicolon between fields, as in
// "346;03/2010;05/03/2010;945,45;bank_transfer". Nothing is quoted, which holds only while no
// value contains a semicolon, a quote or a line break.
void write_csv(const QString& path, const std::vector<Payment>& payments) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The three leading bytes are the UTF-8 byte order mark, which tells a reader how the Greek
    // headings are encoded.
    QByteArray text = "\xEF\xBB\xBF" + HEADINGS.join(';').toUtf8() + "\r\n";
    for (const Payment& p : payments)
        text +=
            QStringLiteral("%1;%2;%3;%4;%5\r\n")
                .arg(p.contract_id)
                .arg(p.month, p.date, QString::number(p.amount, 'f', 2).replace('.', ','), p.method)
                .toUtf8();
    file.write(text);
}

void write_xlsx(const QString& path, const std::vector<Payment>& payments) {
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so rows must be written
    // from top to bottom; an earlier row can't be revisited.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Πληρωμές");
    for (int c = 0; c < HEADINGS.size(); ++c)
        worksheet_write_string(sheet, 0, c, HEADINGS[c].toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    for (const Payment& p : payments) {
        // Contract and amount go in as numeric cells, while month and date stay text, so the
        // importer meets both kinds of cell.
        worksheet_write_number(sheet, row, 0, double(p.contract_id), nullptr);
        worksheet_write_string(sheet, row, 1, p.month.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 2, p.date.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, row, 3, p.amount, nullptr);
        worksheet_write_string(sheet, row, 4, p.method.toUtf8().constData(), nullptr);
        ++row;
    }
    // The workbook file is assembled and the library's memory released only here; before this call
    // there is no finished file to read.
    workbook_close(book);
}

// Takes a sheet that is already parsed, so timing this leaves out reading and decoding the file.
void import_plan(const core::import::Sheet& sheet) {
    const core::import::ImportPlan plan =
        core::import::plan_sheet(sheet, core::import::RecordKind::Payments);
    core::import::commit_import(plan, true);
}

void import_file(const QString& path) {
    const core::import::ImportPlan plan =
        core::import::plan_file(path, core::import::RecordKind::Payments);
    // The table was emptied and the generated rows are all distinct, so each should be planned as
    // new. Any other outcome is reported, but the commit still goes ahead.
    if (plan.count(core::import::Outcome::New) != int(plan.rows.size()))
        std::fprintf(stderr, "unexpected outcomes in %s\n", qPrintable(path));
    core::import::commit_import(plan, true);
}

// Empties the table before each repetition and outside the timing; otherwise the second import
// would meet the rows of the first as duplicates. The row count is checked after the clock stops,
// and a mismatch is only printed: the median is returned all the same.
bench::Times run(int repetitions, const std::function<void()>& work, qint64 expected) {
    std::vector<bench::Times> runs;
    for (int r = 0; r < repetitions; ++r) {
        empty_payments();
        runs.push_back(bench::time_once(work));
        core::Connection connection = core::get_connection();
        if (connection.scalar("SELECT COUNT(*) FROM payments").toLongLong() != expected)
            std::fprintf(stderr, "wrong number of payments written\n");
    }
    return bench::median(runs);
}

} // namespace

// Small files that once took gigabytes: rows of one cell in the last column (IV), rows of
// empty CSV fields, and many one-character cells.
void write_hostile(const QString& folder) {
    QDir().mkpath(folder);
    for (const auto& [name, rows] :
         {std::pair{"far_small.xlsx", 68000}, std::pair{"far_large.xlsx", 700000}}) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book =
            workbook_new_opt(QFile::encodeName(QDir(folder).filePath(name)).constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Φύλλο");
        // Column 255 counts from zero, so it is the 256th. A reader that filled the gap before it
        // would hold 256 cells for each one stored, about 179 million for the 700,000 rows.
        for (int r = 0; r < rows; ++r)
            worksheet_write_number(sheet, r, 255, r, nullptr);
        workbook_close(book);
    }
    QFile empty(QDir(folder).filePath("empty_fields.csv"));
    empty.open(QIODevice::WriteOnly);
    // 255 separators make 256 empty fields in 256 bytes, so the 10 MB file holds 40,960 lines and
    // over ten million fields.
    const QByteArray line = QByteArray(255, ';') + "\n";
    for (qint64 written = 0; written < 10 * 1024 * 1024; written += line.size())
        empty.write(line);
    QFile cells(QDir(folder).filePath("small_cells.csv"));
    cells.open(QIODevice::WriteOnly);
    // Each line has 250 one-character cells and a last empty one, which makes five million filled
    // cells in about 10 MB.
    const QByteArray small = QByteArray("a;").repeated(250) + "\n";
    for (int r = 0; r < 20000; ++r)
        cells.write(small);
}

// One file read whole ("whole", as read_xlsx and read_csv give it) or planned ("plan").
int read_one(const QString& mode, const QString& file) {
    try {
        if (mode == "whole") {
            qint64 rows = 0;
            if (file.endsWith(".xlsx")) {
                for (const core::import::Sheet& sheet : core::import::read_xlsx(file).sheets)
                    rows += sheet.rows.size();
            } else {
                rows = core::import::read_csv(file).rows.size();
            }
            std::printf("%s: %lld rows kept\n", qPrintable(file), rows);
        } else {
            // Planning looks rows up in a database, so an empty one is made in a temporary folder,
            // which is deleted when this block ends. The rows are counted whatever their outcome.
            QTemporaryDir data;
            core::set_app_root(data.path());
            core::reset_database_file();
            core::create_database();
            const core::import::ImportPlan plan =
                core::import::plan_file(file, core::import::RecordKind::Payments);
            std::printf("%s: %lld rows planned\n", qPrintable(file), qint64(plan.rows.size()));
        }
    } catch (const core::import::ImportError& error) {
        // A refusal is a valid result here, so it is printed on one line and the exit code stays
        // 0.
        std::printf("%s: refused: %s\n", qPrintable(file),
                    qPrintable(error.message().replace('\n', ' ')));
    }
    return 0;
}

// The stages one at a time, each in a process of its own, for its peak memory.
int run_apart(int argc, char** argv) {
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (mode == "hostile") {
        write_hostile(folder);
        return 0;
    }
    // In these two modes the second argument is a file, not a data folder, so they branch off
    // before it is made the application root.
    if (mode == "whole" || mode == "plan")
        return read_one(mode, folder);
    core::set_app_root(folder);
    if (mode == "prepare") {
        const int count = argc > 3 ? std::atoi(argv[3]) : 150000;
        QDir().mkpath(folder);
        core::reset_database_file();
        core::create_database();
        create_contracts();
        const std::vector<Payment> payments = make_payments(count);
        write_csv(QDir(folder).filePath("payments.csv"), payments);
        write_xlsx(QDir(folder).filePath("payments.xlsx"), payments);
        // Later "once" processes read the row count from this file, to rebuild the floor's rows
        // and to check how many were written.
        QFile count_file(QDir(folder).filePath("count"));
        count_file.open(QIODevice::WriteOnly);
        count_file.write(QByteArray::number(count));
        return 0;
    }
    QFile count_file(QDir(folder).filePath("count"));
    // The file is opened as the last condition, so a folder that was never prepared also ends in
    // the usage message. The argument count is tested before argv[3] is read below.
    if (mode != "once" || argc < 4 || !count_file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: bench_import prepare FOLDER [payments] | once FOLDER "
                             "floor|csv|xlsx\n");
        return 2;
    }
    const int count = count_file.readAll().toInt();
    const QString stage = QString::fromLocal8Bit(argv[3]);
    empty_payments();
    // Built only for the floor and before the clock starts, so the other stages' peak memory
    // doesn't include these rows.
    const std::vector<Payment> payments =
        stage == "floor" ? make_payments(count) : std::vector<Payment>();
    const bench::Times t = bench::time_once([&] {
        if (stage == "floor") {
            floor_loop(payments);
        } else if (stage == "read") {
            // Reading the workbook's rows alone, planning nothing.
            const core::import::WorkbookFile workbook(QDir(folder).filePath("payments.xlsx"));
            qint64 cells = 0;
            for (int s = 0; s < workbook.sheet_count(); ++s)
                workbook.read_rows(s, [&cells](const core::import::SheetRow& row) {
                    cells += row.cells.size();
                    return true;
                });
            std::printf("%lld cells read\n", cells);
        } else
            import_file(QDir(folder).filePath("payments." + stage));
    });
    core::Connection connection = core::get_connection();
    const qint64 written = connection.scalar("SELECT COUNT(*) FROM payments").toLongLong();
    std::printf("%s: %d payments, %.1f ms wall, %.1f ms CPU\n", qPrintable(stage), count, t.wall_ms,
                t.cpu_ms);
    // The "read" stage writes nothing, so the row count can't judge it.
    return written == count || stage == "read" ? 0 : 1;
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // A first argument starting with a digit is a payment count, so "150000 5" goes on to the
    // timings below while "once FOLDER csv" runs a single stage.
    if (argc > 2 && !QChar(argv[1][0]).isDigit())
        return run_apart(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 150000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    core::set_app_root(folder.path());
    core::reset_database_file();
    core::create_database();
    create_contracts();

    const std::vector<Payment> payments = make_payments(count);
    const QString csv = folder.filePath("payments.csv");
    const QString xlsx = folder.filePath("payments.xlsx");
    write_csv(csv, payments);
    write_xlsx(xlsx, payments);
    // Parsed once, ahead of the timings, so that the import stage measures planning and committing
    // alone.
    const core::import::Sheet sheet = core::import::read_csv(csv);

    // The other three results are divided by this one when printed, so its own line shows x1.00.
    const bench::Times floor = run(
        repetitions, [&] { floor_loop(payments); }, count);
    const bench::Times planned = run(
        repetitions, [&] { import_plan(sheet); }, count);
    const bench::Times from_csv = run(
        repetitions, [&] { import_file(csv); }, count);
    const bench::Times from_xlsx = run(
        repetitions, [&] { import_file(xlsx); }, count);

    std::printf("%d payments, median of %d runs (wall / CPU, ms)\n", count, repetitions);
    const auto line = [&](const char* name, const bench::Times& t) {
        std::printf("%-8s %9.1f / %9.1f   x%.2f (CPU x%.2f) of the floor\n", name, t.wall_ms,
                    t.cpu_ms, t.wall_ms / floor.wall_ms, t.cpu_ms / floor.cpu_ms);
    };
    line("floor", floor);
    line("import", planned);
    line("csv", from_csv);
    line("xlsx", from_xlsx);
    std::printf("files: csv %.1f MB, xlsx %.1f MB\n", QFile(csv).size() / 1048576.0,
                QFile(xlsx).size() / 1048576.0);
    // Only the wall time of the import stage decides the exit code: with a floor of 400 ms it may
    // take up to 1,200 ms. The file stages and CPU times are just shown.
    return planned.wall_ms <= 3 * floor.wall_ms ? 0 : 1;
}
