// The bin: each kind deleted and restored whole with every figure as before, what a deletion
// takes with it, refused restores that change nothing, emptying (by hand and by age, leaving
// no text in the file), and a process killed during a deletion or a restore.

#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/records/bin.h"
#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "base/paths.h"
#include "core/oversight/reports.h"
#include "core/oversight/tax_year.h"
#include "database/db.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The id is read from the connection that ran the statement, because SQLite keeps the last
// inserted rowid per connection. After an UPDATE the returned number has no meaning, and the tests
// that run one ignore it.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

// For queries that give a single value, mostly counts. Tests use it to look at the tables directly
// instead of through the functions being tested.
QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values);
}

// A file the program copied into one of its folders; returns the stored (relative) path.
QString stored_file(const QString& folder, const QString& name, const QByteArray& content) {
    // QFile creates a missing file but not a missing folder, so the folder is made first; mkpath
    // also succeeds when it already exists.
    QDir(data_dir()).mkpath(folder);
    QFile file(QDir(data_dir()).filePath(folder + "/" + name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // The path is returned relative to the data folder, which is the form the fixture stores in
    // the rows. Tests turn it back into a full path with resolve_data_path.
    return folder + "/" + name;
}

// Every row of every table the bin does not keep itself, and every file of the data folder
// outside the bin, with its content: the whole state a landlord can see.
QStringList state() {
    // Two calls can be compared with ==, so a test takes one list before an operation and one
    // after it. The bin's own tables and folder are left out, which means tests must check those
    // separately.
    QStringList lines;
    Connection connection = get_connection();
    QStringList tables;
    {
        // The change record counts every write, a restore from the bin too: no landlord's data.
        Statement rows(connection, "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'bin_%' AND name NOT LIKE 'sqlite_%' "
                                   "AND name <> 'data_changes' ORDER BY name");
        // The names are collected in a scope of their own, so that this statement has ended before
        // the tables themselves are read.
        while (rows.step())
            tables << rows.text(0);
    }
    // A table name cannot be bound as a parameter, so it is placed in the text between quotes.
    // Ordering by rowid needs tables that have one; a WITHOUT ROWID table would make this query
    // fail.
    for (const QString& table : tables) {
        Statement rows(connection,
                       QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (rows.step()) {
            QStringList cells;
            // The type name goes in with the value, so a restore that brought the number 5 back as
            // the text "5" would show as a difference although both print alike.
            for (int i = 0; i < rows.column_count(); ++i)
                cells << QStringLiteral("%1:%2").arg(rows.value(i).typeName(),
                                                     rows.value(i).toString());
            lines << table + "|" + cells.join("|");
        }
    }
    QDirIterator files(data_dir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(data_dir()).relativeFilePath(path);
        // The prefix also covers SQLite's side files, such as MyData.db-wal. The database is
        // compared through its rows above, as its bytes may differ while the rows are the same.
        if (relative.startsWith(BIN_FOLDER) || relative.startsWith("MyData.db"))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Hex keeps any content, line breaks and binary included, on one line that still compares
        // byte for byte.
        lines << "file|" + relative + "|" + QString::fromLatin1(file.readAll().toHex());
    }
    // QDirIterator promises no order, so without sorting two equal states could give different
    // lists.
    lines.sort();
    return lines;
}

// The tax year's totals, as the tax year page shows them.
QString tax_year_line(int year) {
    const TaxYearTotals t = build_tax_year(year).totals;
    return QStringLiteral("tax %1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(year)
        .arg(t.rent_due_cents)
        .arg(t.duty_cents)
        .arg(t.received_cents)
        .arg(t.uncollected_cents)
        .arg(t.expenses_cents)
        .arg(t.prefilled_cents)
        .arg(t.differing)
        .arg(t.vacant_spans);
}

// The dashboard's and every report's figures over the whole history.
QStringList figures() {
    // The figures are worked out by the program's own dashboard, report and tax code, so this
    // catches a restore that leaves the rows readable but the totals changed. Amounts are printed
    // to two decimals, which hides rounding noise far below a cent. Report rows keep their order,
    // so a changed order counts as a difference.
    QStringList lines;
    const DashboardData dashboard = load_dashboard_data();
    lines << QStringLiteral("dashboard %1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(dashboard.total_properties)
                 .arg(dashboard.rented_properties)
                 .arg(dashboard.active_contracts)
                 .arg(dashboard.expected_current_month, 0, 'f', 2)
                 .arg(dashboard.received_current_month, 0, 'f', 2)
                 .arg(dashboard.outstanding_total, 0, 'f', 2)
                 .arg(dashboard.overdue_count)
                 .arg(dashboard.partial_count);
    for (const QString& kind : report_kinds()) {
        ReportFilter filter;
        filter.kind = kind;
        // The fixture's payments, its expense and the start dates of both leases fall inside this
        // range; the leases themselves run on to 2027 and 2029.
        filter.from_text = "01/01/2023";
        filter.to_text = "31/12/2026";
        const ReportState report = build_report(filter);
        lines << QStringLiteral("%1 %2 %3 %4 %5 rows %6")
                     .arg(kind)
                     .arg(report.summary.expected, 0, 'f', 2)
                     .arg(report.summary.received, 0, 'f', 2)
                     .arg(report.summary.balance, 0, 'f', 2)
                     .arg(report.summary.digital_duty, 0, 'f', 2)
                     .arg(report.rows.size());
        for (const QVariantList& row : report.rows) {
            QStringList cells;
            for (const QVariant& cell : row)
                cells << cell.toString();
            lines << cells.join("|");
        }
    }
    // The fixture has something for both years: 2025 holds the pre-filled amount of 6000, which
    // equals twelve rents of 500, and 2026 holds the payments and the expense.
    lines << tax_year_line(2025);
    lines << tax_year_line(2026);
    return lines;
}

// The ids and relative file paths of the rows SetUp inserts, so tests need not assume particular
// numbers. An id of 0 means not inserted yet, as SQLite numbers new rows from 1 in an empty table.
struct Portfolio {
    qint64 property = 0;
    qint64 other_property = 0;
    qint64 tenant = 0;
    qint64 contract = 0;
    qint64 payment = 0;
    qint64 expense = 0;
    qint64 other_tenant = 0;
    QString lease_file;
    QString photo_file;
    QString certificate_file;
};

// The shared data is one tenant with a lease on the first property, carrying files, payments and a
// pre-filled tax amount, and a second tenant with a lease on the other property. The second set
// shows that a deletion leaves unrelated records alone.
class BinTest : public DatabaseTest {
protected:
    // Some tests call this again in the middle to start over, so it must build everything from the
    // empty data folder the base class prepares. Files are written before the rows because the
    // rows store their paths, and parents are inserted before the rows that refer to them.
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fixed clock makes the deletion time, the bin's ages and the dashboard's current month
        // the same on every run.
        set_now(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        p.certificate_file = stored_file("properties_files", "energy_a_0123456789.pdf", "cert");
        p.photo_file = stored_file("properties_files", "photo_a_0123456789.jpg", "photo");
        p.lease_file = stored_file("contracts_files", "lease_1_0123456789.pdf", "lease scan");
        p.property = run("INSERT INTO properties (code, property_type, address, status, "
                         "energy_certificate_path) VALUES ('A1', 'apartment', 'Ερμού 5', "
                         "'rented', ?)",
                         {p.certificate_file});
        run("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)",
            {p.property, p.photo_file});
        p.other_property = run("INSERT INTO properties (code, property_type, address) "
                               "VALUES ('B2', 'shop', 'Αθηνάς 9')");
        p.tenant = run("INSERT INTO tenants (full_name, tax_number, phone) "
                       "VALUES ('Ζωή Καραγιάννη', '123456789', '6900000000')");
        p.other_tenant = run("INSERT INTO tenants (full_name) VALUES ('Άλλος Ένοικος')");
        p.contract = run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                         "monthly_rent, deposit, deposit_paid, digital_duty_enabled) "
                         "VALUES (?, ?, '01/01/2025', '31/12/2027', 500, 1000, 1000, 1)",
                         {p.property, p.tenant});
        run("INSERT INTO contract_rent_periods (contract_id, period_number, start_date, "
            "end_date, monthly_rent) VALUES (?, 1, '01/01/2025', '31/12/2027', 500)",
            {p.contract});
        run("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
            {p.contract, p.lease_file});
        run("INSERT INTO tax_prefilled_amounts (tax_year, contract_id, amount) VALUES "
            "(2025, ?, 6000)",
            {p.contract});
        // Each pass overwrites the id, so p.payment ends as the payment for May. The five rows are
        // inserted one after another, so p.payment - 1 is April, - 2 is March and - 3 is February;
        // the test of the keeping period relies on this. Month 3 gives "05/03/2026" and "03/2026".
        for (int month = 1; month <= 5; ++month)
            p.payment = run("INSERT INTO payments (contract_id, payment_date, amount, "
                            "payment_month, payment_method, notes) VALUES (?, ?, 518, ?, "
                            "'cash', 'σημείωση')",
                            {p.contract, QStringLiteral("05/%1/2026").arg(month, 2, 10, QChar('0')),
                             QStringLiteral("%1/2026").arg(month, 2, 10, QChar('0'))});
        // This payment makes six in all. When the first tenant goes with five, exactly one must
        // remain.
        const qint64 other_contract =
            run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                "monthly_rent) VALUES (?, ?, '01/03/2026', '28/02/2029', 300)",
                {p.other_property, p.other_tenant});
        run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
            "VALUES (?, '03/03/2026', 300, '03/2026')",
            {other_contract});
        p.expense = run("INSERT INTO expenses (property_id, expense_date, category, amount, "
                        "notes) VALUES (?, '10/02/2026', 'Επισκευές', 120.5, 'θερμοσίφωνας')",
                        {p.property});
    }

    Portfolio p;
};

// The id is a pointer to a member of Portfolio, not a number, because the table is built before
// SetUp has inserted any row. The test reads the real id from its own fixture.
struct KindCase {
    const char* name;
    BinKind kind;
    qint64 Portfolio::*id;
    const char* gone_query; // counts the record itself
};

// Payment, tenant and contract belong to the same lease, so these cases touch overlapping rows.
// That works because each case restores its record before the next one starts.
const KindCase KIND_CASES[] = {
    {"payment", BinKind::Payment, &Portfolio::payment,
     "SELECT COUNT(*) FROM payments WHERE id = ?"},
    {"expense", BinKind::Expense, &Portfolio::expense,
     "SELECT COUNT(*) FROM expenses WHERE id = ?"},
    {"property", BinKind::Property, &Portfolio::other_property,
     "SELECT COUNT(*) FROM properties WHERE id = ?"},
    {"tenant", BinKind::Tenant, &Portfolio::tenant, "SELECT COUNT(*) FROM tenants WHERE id = ?"},
    {"contract", BinKind::Contract, &Portfolio::contract,
     "SELECT COUNT(*) FROM contracts WHERE id = ?"},
};

} // namespace

// All kinds run on one fixture without a new SetUp, so damage left by one restore would carry into
// the next case's starting state.
TEST_F(BinTest, EachKindIsDeletedAndRestoredWholeWithItsFigures) {
    for (const KindCase& c : KIND_CASES) {
        SCOPED_TRACE(c.name);
        const qint64 id = p.*(c.id);
        // The other property has a lease, which the core takes along with it.
        const QStringList before = state();
        const QStringList figures_before = figures();
        const std::optional<qint64> item = move_to_bin(c.kind, id);
        // A fatal check, since the item is dereferenced below and an empty optional must not be.
        ASSERT_TRUE(item);
        EXPECT_EQ(scalar(c.gone_query, {id}).toInt(), 0);
        // Guards the comparison further down: if state() failed to notice the deletion, finding it
        // equal after the restore would prove nothing.
        EXPECT_NE(state(), before);
        ASSERT_EQ(bin_items().size(), 1);
        EXPECT_EQ(bin_items().first().kind, bin_kind_code(c.kind));
        restore_from_bin(*item);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(figures(), figures_before);
        EXPECT_TRUE(bin_items().isEmpty());
        // The item's files lie in a folder named after its id inside the bin folder. An item
        // restored in full must not leave even an empty folder behind.
        EXPECT_FALSE(QFileInfo::exists(
            QDir(data_dir()).filePath(QStringLiteral("%1/%2").arg(BIN_FOLDER).arg(*item))));
    }
}

TEST_F(BinTest, ATenantTakesItsContractsWithAllOfTheirsAndTheFilesMoveIntoTheBin) {
    // Counting what a deletion would take changes nothing, so the same tenant can still be deleted
    // below and the stored counts compared with these.
    const std::optional<BinContents> contents = deletion_contents(BinKind::Tenant, p.tenant);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->contracts, 1);
    EXPECT_EQ(contents->payments, 5);
    EXPECT_EQ(contents->rent_periods, 1);
    EXPECT_EQ(contents->attachments, 1);
    EXPECT_EQ(contents->other, 1); // the pre-filled tax amount
    EXPECT_EQ(bin_contents_text(*contents),
              QString("1 συμφωνητικό, 5 πληρωμές, 1 περίοδος μισθώματος, 1 συνημμένο, "
                      "1 άλλη εγγραφή"));

    const std::optional<qint64> item = move_to_bin(BinKind::Tenant, p.tenant);
    ASSERT_TRUE(item);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contract_files").toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(resolve_data_path(p.lease_file)));
    // Inside the item's folder the file keeps its stored relative path, so
    // "contracts_files/lease_1_0123456789.pdf" is found under the bin folder and the item id.
    EXPECT_TRUE(QFileInfo::exists(
        QDir(data_dir())
            .filePath(QStringLiteral("%1/%2/%3").arg(BIN_FOLDER).arg(*item).arg(p.lease_file))));
    const QVector<BinItem> items = bin_items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().title, QString("Ζωή Καραγιάννη"));
    EXPECT_EQ(items.first().deleted_at, QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    EXPECT_EQ(items.first().contents.payments, 5);

    // The tenant no longer exists, so both calls answer with an empty optional instead of
    // throwing, and the second deletion adds no empty item to the bin.
    EXPECT_FALSE(deletion_contents(BinKind::Tenant, p.tenant));
    EXPECT_FALSE(move_to_bin(BinKind::Tenant, p.tenant));
    EXPECT_EQ(bin_items().size(), 1);
}

TEST_F(BinTest, APropertyTakesItsPhotosCertificateAndExpenses) {
    const std::optional<BinContents> contents = deletion_contents(BinKind::Property, p.property);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->contracts, 1); // a page refuses this; the core reports it
    EXPECT_EQ(contents->expenses, 1);
    // The energy certificate, the photo, and the scan of the lease, which is counted because the
    // contract goes with the property.
    EXPECT_EQ(contents->attachments, 3);
}

TEST_F(BinTest, ARestoreThatClashesIsRefusedAndChangesNothing) {
    // Each case deletes a record and returns its bin item, then changes the data so that the
    // restore must be refused. The reason is a piece of the expected message.
    struct Clash {
        const char* name;
        std::function<qint64(Portfolio&)> remove;
        std::function<void(Portfolio&)> since;
        const char* reason;
    };
    // In the last case the bin ends up with two items, the payment and then the contract it
    // belonged to, and it is the payment that is restored.
    const Clash clashes[] = {
        {"identifier reused",
         [](Portfolio& p) { return *move_to_bin(BinKind::Payment, p.payment); },
         [](Portfolio& p) {
             // The freed id is given explicitly, since an ordinary insert would take a new number
             // and cause no clash.
             run("INSERT INTO payments (id, contract_id, payment_date, amount, payment_month) "
                 "VALUES (?, ?, '01/06/2026', 10, '06/2026')",
                 {p.payment, p.contract});
         },
         "έχει δοθεί από τότε σε άλλη εγγραφή"},
        {"property code taken",
         [](Portfolio& p) { return *move_to_bin(BinKind::Property, p.other_property); },
         [](Portfolio&) {
             // The new property gets an id of its own, so the code B2 is the only thing that
             // clashes.
             run("INSERT INTO properties (code, property_type, address) "
                 "VALUES ('B2', 'house', 'Νέα 1')");
         },
         "Υπάρχει πλέον άλλο ακίνητο με τον κωδικό «B2»."},
        {"parent gone", [](Portfolio& p) { return *move_to_bin(BinKind::Payment, p.payment); },
         [](Portfolio& p) { move_to_bin(BinKind::Contract, p.contract); },
         "Η εγγραφή στην οποία ανήκει (Συμφωνητικό #"},
    };
    for (const Clash& clash : clashes) {
        SCOPED_TRACE(clash.name);
        // Starts over with fresh data, as the previous clash left its records and its refused item
        // behind. The ids in p are filled in again before the deletion uses them.
        SetUp();
        const qint64 item = clash.remove(p);
        clash.since(p);
        // Taken after the clashing change, so that change is part of what the refusal must leave
        // untouched.
        const QStringList before = state();
        try {
            restore_from_bin(item);
            ADD_FAILURE() << "restored";
        } catch (const BinError& error) {
            EXPECT_TRUE(error.message().startsWith("Η επαναφορά δεν έγινε· δεν άλλαξε τίποτα."));
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(clash.reason)))
                << error.message().toStdString();
        }
        EXPECT_EQ(state(), before);
        // state() does not cover the bin, so the item is looked up separately: a refused restore
        // must leave it there for another try. The search is by id because another item may be in
        // the bin too.
        bool held = false;
        for (const BinItem& entry : bin_items())
            held = held || entry.id == item;
        EXPECT_TRUE(held);
    }
}

TEST_F(BinTest, EmptyingRemovesForGoodAndLeavesNoTextInTheFile) {
    run("UPDATE tenants SET notes = 'ΜΥΣΤΙΚΗ-ΣΗΜΕΙΩΣΗ-ΕΝΟΙΚΟΥ' WHERE id = ?", {p.tenant});
    const qint64 tenant_item = *move_to_bin(BinKind::Tenant, p.tenant);
    // A second item shows that emptying one leaves the others in place.
    const qint64 expense_item = *move_to_bin(BinKind::Expense, p.expense);
    EXPECT_EQ(empty_bin_item(tenant_item), 1);
    ASSERT_EQ(bin_items().size(), 1);
    EXPECT_EQ(bin_items().first().id, expense_item);
    EXPECT_FALSE(QFileInfo::exists(
        QDir(data_dir()).filePath(QStringLiteral("%1/%2").arg(BIN_FOLDER).arg(tenant_item))));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bin_records WHERE item_id = ?", {tenant_item}).toInt(),
              0);
    // SQLite may leave the bytes of deleted rows in the file's free space, where a query cannot
    // see them. The raw file is therefore searched for the note and for the surname, which was
    // also the item's title.
    QFile file(database_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(QString("ΜΥΣΤΙΚΗ-ΣΗΜΕΙΩΣΗ-ΕΝΟΙΚΟΥ").toUtf8()));
    EXPECT_FALSE(bytes.contains(QString("Καραγιάννη").toUtf8()));
    EXPECT_EQ(empty_bin(), 1);
    EXPECT_TRUE(bin_items().isEmpty());
    // Once emptied, an item's id is refused with an error, not passed over silently.
    EXPECT_THROW(restore_from_bin(expense_item), BinError);
}

TEST_F(BinTest, ItemsOlderThanTheKeepingPeriodAreEmptied) {
    struct Deleted {
        QDate on;
        bool kept;
    };
    // Ages are counted to 15 June 2026. The dates lie one day either side of the 90-day limit, at
    // 91 and 89, with one far beyond it and one from the day before.
    const Deleted table[] = {
        {QDate(2026, 1, 1), false},  // 165 days before
        {QDate(2026, 3, 16), false}, // 91 days
        {QDate(2026, 3, 18), true},  // 89 days
        {QDate(2026, 6, 14), true},
    };
    const qint64 ids[] = {p.payment, p.payment - 1, p.payment - 2, p.payment - 3};
    QList<qint64> kept;
    for (int i = 0; i < 4; ++i) {
        // The clock is moved before each deletion, because the bin takes the deletion time from
        // it. It goes forward from row to row, as in real use.
        set_now(QDateTime(table[i].on, QTime(12, 0)));
        const qint64 item = *move_to_bin(BinKind::Payment, ids[i]);
        if (table[i].kept)
            kept << item;
    }
    // The same time of day as the deletions, so every age is a whole number of days.
    set_now(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    EXPECT_EQ(bin_keep_days(), 90);
    EXPECT_EQ(empty_bin_older_than(bin_keep_days()), 2);
    QList<qint64> left;
    for (const BinItem& item : bin_items())
        left << item.id;
    // The ids in kept are in order of deletion, which here is also rising order; sorting makes the
    // comparison independent of how bin_items lists them.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    run("INSERT OR REPLACE INTO app_settings (setting_key, setting_value) "
        "VALUES ('bin_keep_days', '30')");
    EXPECT_EQ(bin_keep_days(), 30);
    // At 30 days the item of 89 days goes too, and the one deleted the day before stays.
    EXPECT_EQ(empty_bin_older_than(bin_keep_days()), 1);
}

// The bin's files are part of a full backup: restored into an empty folder, the item still
// comes back whole with its files.
TEST_F(BinTest, AFullBackupCarriesTheBinWithItsFiles) {
    const QStringList whole = state();
    const qint64 item = *move_to_bin(BinKind::Tenant, p.tenant);
    QTemporaryDir keep;
    const QString archive = QDir(keep.path()).filePath("full.zip");
    // The archive is copied out of the data folder, because the next SetUp starts with another,
    // empty one. The temporary folder must live until the restore has read it.
    ASSERT_TRUE(QFile::copy(create_full_backup(), archive));

    // The base version is named on purpose: the fixture's own SetUp would insert the records
    // again. p keeps its ids and paths from the first run, and these must match what the backup
    // brings back.
    DatabaseTest::SetUp(); // an empty data folder
    restore_full_backup(archive);
    ASSERT_EQ(bin_items().size(), 1);
    EXPECT_EQ(bin_items().first().id, item);
    restore_from_bin(item);
    // The backup recorded its time among the settings and the restore left its safety copy
    // among the backups; everything else is as it was.
    const auto records = [](QStringList lines) {
        // The list is taken by value, so the filtering works on a copy. Joining it into one text
        // lets a failed comparison print the lines.
        lines.removeIf([](const QString& line) {
            return line.startsWith("app_settings|") || line.startsWith("file|Backups/");
        });
        return lines.join('\n').toStdString();
    };
    EXPECT_EQ(records(state()), records(whole));
    EXPECT_TRUE(QFileInfo::exists(resolve_data_path(p.lease_file)));
}

// ---- A process killed in the middle --------------------------------------------------

namespace {

// The path of the helper program comes from the build as a string macro.
QString child_program() {
    return QStringLiteral(BIN_CRASH_CHILD);
}

// Runs the child on this data folder; true when it was killed at the point.
bool run_killed(const QStringList& arguments) {
    QProcess child;
    child.start(child_program(), arguments);
    // After a minute without an end the answer is false, and QProcess kills the child when it is
    // destroyed. A child that ends normally also gives false, so a kill point that was not reached
    // fails the test instead of passing unnoticed.
    if (!child.waitForFinished(60000))
        return false;
    // A signal on Unix; the child's own exit code 9 where it terminates itself (Windows).
    return child.exitStatus() == QProcess::CrashExit || child.exitCode() == 9;
}

} // namespace

TEST_F(BinTest, AKilledDeletionOrRestoreIsAllOrNothing) {
    ASSERT_TRUE(QFileInfo::exists(child_program()));
    // The commit is the dividing line: killed before it, the operation must leave no trace; killed
    // after it, the operation counts as made, even if files were still to be moved.
    struct Point {
        const char* operation;
        const char* point;
        bool done; // the operation counts as made once the next start has settled
    };
    const Point points[] = {
        {"delete", "bin_rows_written", false},  {"delete", "bin_committed", true},
        {"delete", "bin_file_moved", true},     {"restore", "restore_rows_written", false},
        {"restore", "restore_committed", true}, {"restore", "restore_file_moved", true},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(std::string(point.operation) + " " + point.point);
        SetUp();
        QStringList before;
        QStringList after;
        qint64 item = 0;
        if (QString(point.operation) == "restore") {
            const QStringList whole = state();
            // The deletion is made whole in this process, so the child is killed during the
            // restore alone.
            item = *move_to_bin(BinKind::Tenant, p.tenant);
            before = state();
            after = whole;
        } else {
            before = state();
        }
        // The order is data folder, operation, tenant id, item id and kill point. For a deletion
        // the item id is 0, as there is none yet.
        ASSERT_TRUE(run_killed({data_dir(), point.operation, QString::number(p.tenant),
                                QString::number(item), point.point}));
        reset_database_file();
        // Settling must come before any state is read: a kill after the commit can leave files not
        // yet moved, and the checks below expect them in their final place.
        settle_bin(); // what the next start does
        const QStringList now_state = state();
        if (QString(point.operation) == "delete") {
            if (point.done) {
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM tenants WHERE id = ?", {p.tenant}).toInt(),
                          0);
                ASSERT_EQ(bin_items().size(), 1);
                EXPECT_FALSE(QFileInfo::exists(resolve_data_path(p.lease_file)));
                restore_from_bin(bin_items().first().id);
            }
            // Reached both ways: an unmade deletion must already equal the starting state, and a
            // made one must equal it after the restore just above, which proves that the
            // interrupted deletion lost nothing.
            EXPECT_EQ(state(), before);
        } else {
            if (point.done) {
                EXPECT_EQ(now_state, after);
                EXPECT_TRUE(bin_items().isEmpty());
            } else {
                EXPECT_EQ(now_state, before);
                ASSERT_EQ(bin_items().size(), 1);
                // The failed attempt must not have used up the item, so a second restore has to
                // succeed and bring everything back.
                restore_from_bin(item);
                EXPECT_EQ(state(), after);
            }
        }
    }
}
