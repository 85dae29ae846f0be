// A tenant's personal data: who may be anonymised and why not, anonymisation keeping every
// figure while no personal text stays in the database file or a new backup, and the export of
// everything held about a tenant.

#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "core/records/bin.h"
#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "base/paths.h"
#include "core/records/personal_data.h"
#include "core/oversight/reports.h"
#include "core/oversight/statement.h"
#include "core/oversight/tax_year.h"
#include "core/files/zip_entries.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zip.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Runs the statement and reads the new id on one and the same connection, so the id belongs to
// this insert. Callers that run something else simply ignore the result.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    return get_connection().scalar(sql, values);
}

// Reads the raw file instead of querying it, so text that no query returns any more, but that
// still sits somewhere in the file, is found as well.
QByteArray bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The entries of a ZIP archive by name.
QMap<QString, QByteArray> unzip(const QString& path) {
    QMap<QString, QByteArray> entries;
    int error = 0;
    zip_t* zip = zip_open(zip_path(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty map. The anonymisation test therefore
    // asserts that MyData.db is among the entries before it searches them, or a search over
    // nothing would pass.
    if (!zip)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        // The buffer has the uncompressed size from the entry's stat, so one read takes the whole
        // entry and the tests search plain content, not compressed bytes.
        QByteArray data(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, data.data(), stat.size);
            zip_fclose(file);
        }
        entries.insert(QString::fromUtf8(stat.name), data);
    }
    // Closes the archive without writing anything back, which suits a read-only open.
    zip_discard(zip);
    return entries;
}

// The tax year's totals, as the tax year page shows them.
QString tax_year_line(int year) {
    // The year leads the line, so a failed comparison in amounts() shows which year moved.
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

// Every amount the dashboard, the reports and the statements show, without names.
QStringList amounts(const QList<qint64>& contracts) {
    // Each figure becomes part of a text line, so two calls can be compared as whole lists: a
    // changed amount, a missing row or a different order all show up as a difference.
    QStringList lines;
    const DashboardData dashboard = load_dashboard_data();
    lines << QStringLiteral("dashboard %1 %2 %3 %4")
                 .arg(dashboard.expected_current_month, 0, 'f', 2)
                 .arg(dashboard.received_current_month, 0, 'f', 2)
                 .arg(dashboard.outstanding_total, 0, 'f', 2)
                 .arg(dashboard.overdue_count);
    // Goes through whatever report_kinds() returns, so a newly added kind is compared without
    // touching this test.
    for (const QString& kind : report_kinds()) {
        ReportFilter filter;
        filter.kind = kind;
        // The range takes in the fixture's payments of 2019 and of January 2026.
        filter.from_text = "01/01/2018";
        filter.to_text = "31/12/2026";
        const ReportState report = build_report(filter);
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(kind)
                     .arg(report.summary.expected, 0, 'f', 2)
                     .arg(report.summary.received, 0, 'f', 2)
                     .arg(report.summary.balance, 0, 'f', 2)
                     .arg(report.summary.digital_duty, 0, 'f', 2);
        for (const QVariantList& row : report.rows) {
            // Only numeric cells are kept. Text cells may hold the tenant's name, which
            // anonymisation is meant to change, and would make the comparison fail for the wrong
            // reason. A row without numbers still adds an empty line, so the number of rows is
            // compared too.
            QStringList cells;
            for (const QVariant& cell : row)
                if (cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong)
                    cells << cell.toString();
            lines << cells.join("|");
        }
    }
    for (const qint64 contract : contracts) {
        const ContractStatement statement = build_statement(contract);
        lines << QStringLiteral("statement %1 %2 %3 %4")
                     .arg(contract)
                     .arg(statement.due_cents)
                     .arg(statement.balance_cents)
                     .arg(statement.months.size());
    }
    // 2019 is the year of the former tenant's lease and its prefilled amount, 2026 the year of the
    // current tenant's payment.
    lines << tax_year_line(2019);
    lines << tax_year_line(2026);
    return lines;
}

// The order matters, because the tests pick texts by index: 0 to 6 fill the former tenant's row, 7
// is the note on their contracts and 8 the note on their payments. A text added here must also be
// stored somewhere in SetUp, or searching for it proves nothing.
const char* const PERSONAL[] = {
    "Ευανθία Παλαιοπούλου", "Παλαιά Εταιρεία ΟΕ",    "998877665",
    "6912345678",           "evanthia@example.org",  "Οδός Μυστική 17",
    "ΣΗΜΕΙΩΣΗ-ΜΙΣΘΩΤΗ",     "ΣΗΜΕΙΩΣΗ-ΣΥΜΦΩΝΗΤΙΚΟΥ", "ΣΗΜΕΙΩΣΗ-ΠΛΗΡΩΜΗΣ"};

class PersonalDataTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The fixed clock decides which leases have ended and how long ago, and it also gives the
        // 20260615_100000 in the export's file name.
        set_now(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        // The property comes before any lease, since lease() puts its id in every contract.
        property = run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A1', 'apartment', 'Ερμού 5')");
        former = run("INSERT INTO tenants (full_name, company_name, tax_number, phone, email, "
                     "address, notes) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {PERSONAL[0], PERSONAL[1], PERSONAL[2], PERSONAL[3], PERSONAL[4], PERSONAL[5],
                      PERSONAL[6]});
        old_lease = lease(former, "01/01/2019", "31/12/2019", 500, PERSONAL[7]);
        // Twelve payments of 500 cover the 6000 of rent for 2019, so the former tenant owes
        // nothing. Month 3, for example, gives the date 05/03/2019 and the payment month 03/2019.
        for (int month = 1; month <= 12; ++month)
            run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, notes, "
                "reference_number) VALUES (?, ?, 500, ?, ?, 'REF-1')",
                {old_lease, QStringLiteral("05/%1/2019").arg(month, 2, 10, QChar('0')),
                 QStringLiteral("%1/2019").arg(month, 2, 10, QChar('0')), PERSONAL[8]});
        run("INSERT INTO tax_prefilled_amounts (tax_year, contract_id, amount) "
            "VALUES (2019, ?, 6000)",
            {old_lease});
        // The folder must exist first, as opening a QFile for writing does not create missing
        // folders.
        QDir(data_dir()).mkpath("contracts_files");
        QFile scan(QDir(data_dir()).filePath("contracts_files/id_card_1_0123456789.pdf"));
        scan.open(QIODevice::WriteOnly);
        scan.write("ID CARD SCAN");
        scan.close();
        // The row holds the path relative to the data folder, the same one the scan was written
        // under. The export test expects it again below documents/.
        run("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
            {old_lease, "contracts_files/id_card_1_0123456789.pdf"});

        // The current tenant is the control: their lease runs past the fixed date, and neither
        // their name nor their figures may change or turn up in the other tenant's export.
        current = run("INSERT INTO tenants (full_name) VALUES ('Τρέχων Ένοικος')");
        current_lease = lease(current, "01/01/2026", "31/12/2027", 700, "");
        run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
            "VALUES (?, '05/01/2026', 700, '01/2026')",
            {current_lease});
    }

    // Adds a contract on the fixture's single property and returns its id. Dates are passed on as
    // dd/mm/yyyy text.
    qint64 lease(qint64 tenant, const char* start, const char* end, double rent,
                 const char* notes) {
        return run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, notes) VALUES (?, ?, ?, ?, ?, ?)",
                   {property, tenant, QString(start), QString(end), rent, QString(notes)});
    }

    // Row ids, set by SetUp. GoogleTest builds a new fixture object for each test, so none carries
    // over.
    qint64 property = 0;
    qint64 former = 0;
    qint64 current = 0;
    qint64 old_lease = 0;
    qint64 current_lease = 0;
};

} // namespace

TEST_F(PersonalDataTest, OnlyASettledFormerTenantPastThePeriodIsOffered) {
    // Paid in full, 12 times 400, so that only the waiting period can stand in the way.
    const qint64 recent = run("INSERT INTO tenants (full_name) VALUES ('Πρόσφατος')");
    const qint64 recent_lease = lease(recent, "01/01/2023", "31/12/2023", 400, "");
    for (int month = 1; month <= 12; ++month)
        run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
            "VALUES (?, '05/01/2023', 400, ?)",
            {recent_lease, QStringLiteral("%1/2023").arg(month, 2, 10, QChar('0'))});
    // This lease ended in 2018, well past five years, which leaves the debt of 3 times 400, the
    // 1.200,00 € in the expected reason, as the obstacle.
    const qint64 owing = run("INSERT INTO tenants (full_name) VALUES ('Οφειλέτης')");
    lease(owing, "01/01/2018", "31/03/2018", 400, ""); // three months, nothing paid
    const qint64 none = run("INSERT INTO tenants (full_name) VALUES ('Χωρίς συμφωνητικό')");
    // The period counts from the end of the last lease. One ending 31/12/2023 is free from
    // 01/01/2029 with five years, but already from 01/01/2026 with two. The former tenant's, ended
    // 31/12/2019, is past five years on 15/06/2026 but not past seven.
    const struct {
        const char* name;
        qint64 tenant;
        int years;
        bool allowed;
        const char* reason;
    } cases[] = {
        {"former, settled", former, 5, true, ""},
        {"lease running", current, 5, false, "ισχύει ακόμη (λήγει 31/12/2027)"},
        {"ended too recently", recent, 5, false,
         "Το τελευταίο συμφωνητικό έληξε στις 31/12/2023· η ανωνυμοποίηση γίνεται μετά από 5 "
         "έτη (01/01/2029)."},
        {"shorter period", recent, 2, true, ""},
        {"money owed", owing, 5, false, "οφείλει ακόμη 1.200,00 €"},
        {"no lease", none, 5, false, "δεν έχει συμφωνητικό"},
        {"longer period", former, 7, false, "μετά από 7 έτη"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnonymisationCheck check = check_anonymisation(c.tenant, c.years);
        EXPECT_EQ(check.allowed, c.allowed);
        // Looks for a part of the reason only, so the wording around it may change.
        EXPECT_TRUE(check.reason.contains(QString::fromUtf8(c.reason)))
            << check.reason.toStdString();
    }
    EXPECT_EQ(anonymise_after_years(), 5);
    // The action refuses by itself, without a check beforehand, and the name read next shows that
    // the refusal changed nothing.
    EXPECT_THROW(anonymise_tenant(current), PersonalDataError);
    EXPECT_EQ(scalar("SELECT full_name FROM tenants WHERE id = ?", {current}).toString(),
              QString("Τρέχων Ένοικος"));
}

TEST_F(PersonalDataTest, AnonymisationKeepsEveryFigureAndLeavesNoPersonalText) {
    // A copy of their lease in the bin holds their data too.
    const qint64 spare = lease(former, "01/01/2018", "31/01/2018", 100, PERSONAL[7]);
    run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
        "VALUES (?, '05/01/2018', 100, '01/2018')",
        {spare});
    const qint64 spare_payment = run("INSERT INTO payments (contract_id, payment_date, amount, "
                                     "payment_month, notes) VALUES (?, '06/01/2018', 1, "
                                     "'01/2018', 'ΣΗΜΕΙΩΣΗ-ΠΛΗΡΩΜΗΣ')",
                                     {spare});
    // The payment goes first, so it becomes a bin item of its own. The contract then adds one
    // more, which makes the two items asserted below.
    ASSERT_TRUE(move_to_bin(BinKind::Payment, spare_payment));
    ASSERT_TRUE(move_to_bin(BinKind::Contract, spare));
    ASSERT_EQ(bin_items().size(), 2);
    const QList<qint64> contracts = {old_lease, current_lease};
    // Taken after the moves to the bin, so that anonymisation is the only thing between the two
    // lists. The spare lease is left out of them because it is no longer among the contracts.
    const QStringList before = amounts(contracts);

    anonymise_tenant(former);

    EXPECT_EQ(amounts(contracts), before);
    // The tenant's row stays and gets a name built from its id, so contracts and payments still
    // have a tenant to point to.
    EXPECT_EQ(scalar("SELECT full_name FROM tenants WHERE id = ?", {former}).toString(),
              QString("Ανώνυμος μισθωτής #%1").arg(former));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE contract_id = ?", {old_lease}).toInt(),
              12);
    EXPECT_EQ(
        scalar("SELECT SUM(amount) FROM payments WHERE contract_id = ?", {old_lease}).toDouble(),
        6000.0);
    // Both the row and the file on disk have to go, since either could survive without the other.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contract_files").toInt(), 0);
    EXPECT_FALSE(
        QFileInfo::exists(QDir(data_dir()).filePath("contracts_files/id_card_1_0123456789.pdf")));
    EXPECT_TRUE(bin_items().isEmpty());
    EXPECT_EQ(scalar("SELECT full_name FROM tenants WHERE id = ?", {current}).toString(),
              QString("Τρέχων Ένοικος"));

    // All three copies are made or read after anonymisation: the live file, a plain backup and a
    // full backup, whose entries are searched unpacked.
    const QByteArray database = bytes(database_file());
    const QByteArray backup = bytes(create_backup());
    const QMap<QString, QByteArray> archive = unzip(create_full_backup());
    ASSERT_TRUE(archive.contains("MyData.db"));
    for (const char* text : PERSONAL) {
        SCOPED_TRACE(text);
        const QByteArray needle = QString::fromUtf8(text).toUtf8();
        EXPECT_FALSE(database.contains(needle));
        EXPECT_FALSE(backup.contains(needle));
        for (const QByteArray& entry : archive)
            EXPECT_FALSE(entry.contains(needle));
    }
    EXPECT_FALSE(database.contains("ID CARD SCAN"));
    for (const QByteArray& entry : archive)
        EXPECT_FALSE(entry.contains("ID CARD SCAN"));
}

TEST_F(PersonalDataTest, TheExportHoldsEverythingAboutTheTenantInOneArchive) {
    const QString target = QDir(get_reports_folder()).filePath(tenant_export_file_name(former));
    EXPECT_EQ(QFileInfo(target).fileName(),
              QString("CasovelOne_tenant_%1_20260615_100000.zip").arg(former));
    // The returned path is the one really written. It equals the target only while that name is
    // free; the second export below gets -2 before the extension.
    const QString written = export_tenant_data(former, target);
    EXPECT_EQ(written, target);
#ifdef Q_OS_UNIX
    // (On Windows the user's profile keeps it; Qt reads no group or other rights there.)
    EXPECT_EQ(QFileInfo(written).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
#endif
    // A second export never replaces the first.
    EXPECT_EQ(QFileInfo(export_tenant_data(former, target)).fileName(),
              QString("CasovelOne_tenant_%1_20260615_100000-2.zip").arg(former));

    const QMap<QString, QByteArray> entries = unzip(written);
    EXPECT_EQ(entries.value("documents/contracts_files/id_card_1_0123456789.pdf"),
              QByteArray("ID CARD SCAN"));
    const QJsonObject data = QJsonDocument::fromJson(entries.value("data.json")).object();
    const QJsonObject tables = data.value("tables").toObject();
    // Stops the test here if data.json is missing or unreadable, as parsing then gives an empty
    // object and at(0) below would have no element to return.
    ASSERT_EQ(tables.value("tenants").toArray().size(), 1);
    const QJsonObject tenant = tables.value("tenants").toArray().at(0).toObject();
    EXPECT_EQ(tenant.value("full_name").toString(), QString::fromUtf8(PERSONAL[0]));
    EXPECT_EQ(tenant.value("tax_number").toString(), QString::fromUtf8(PERSONAL[2]));
    EXPECT_EQ(tables.value("contracts").toArray().size(), 1);
    // The database holds 13 payments; the one left out belongs to the current tenant.
    EXPECT_EQ(tables.value("payments").toArray().size(), 12);
    EXPECT_EQ(tables.value("contract_files").toArray().size(), 1);
    EXPECT_EQ(tables.value("tax_prefilled_amounts").toArray().size(), 1);
    // Nothing of another tenant.
    EXPECT_FALSE(entries.value("data.json").contains(QString("Τρέχων Ένοικος").toUtf8()));
    // No tenant has this id, so the export must throw.
    EXPECT_THROW(export_tenant_data(9999, target), PersonalDataError);
}
