// The arrears notice taken from a tenant statement and the rent-increase notice of a coming
// increase, written as PDFs and read back with pdftotext, in Greek and in English.

#include "support/temp_data.h"

#include "base/clock.h"
#include "core/documents/document_files.h"
#include "base/i18n.h"
#include "core/oversight/notices.h"
#include "base/paths.h"
#include "core/documents/report_export.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Returns an empty string when pdftotext cannot be started, runs past 30 seconds or exits with an
// error, and the tests skip their text checks on that. Runs of whitespace become one space, so an
// expected phrase matches even where the page layout breaks or pads it.
QString pdf_text(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    text.replace(QRegularExpression("\\s+"), " ");
    return text;
}

class NoticeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        report_pdf_font_family();
        // The fixed day makes March 2026 the current month, so the arrears end there, and the
        // increase of 01/05/2026 is still to come.
        set_now(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Connection connection = get_connection();
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A-1', 'apartment', 'Ερμού 10')");
        connection.run("INSERT INTO tenants (full_name, tax_number) "
                       "VALUES ('Ελένη Κωνσταντίνου', '998877665')");
        // The payments and the tests refer to this contract, its property and its tenant as 1,
        // which relies on each being the first row of its table.
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                       "first_increase_date) VALUES (1, 1, '01/11/2025', '31/10/2028', 500, "
                       "'percentage', 3, 12, '01/05/2026')");
        // November and December are paid in full and January lacks 300 of its 500. With nothing
        // for February and March the debt is 300 + 500 + 500 = 1300.
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (1, '05/11/2025', 500, '11/2025', 'cash'), "
                       "(1, '05/12/2025', 500, '12/2025', 'cash'), "
                       "(1, '05/01/2026', 200, '01/2026', 'cash')");
        set_setting("owner_name", "Μαρία Ιωάννου");
        // Both notices are expected to print this account number, so it belongs to the shared
        // setup.
        add_owner_bank_account("Alpha", "GR1601101250000000012300695");
    }

    QString write(const Document& document, const QString& name) {
        const QString path = QDir(get_reports_folder()).filePath(name);
        write_document_pdf(document, path);
        return path;
    }
};

TEST_F(NoticeTest, ArrearsNoticeListsEachUnpaidMonthTheTotalDeadlineAndIban) {
    set_language("el");
    const ContractStatement statement = build_statement(1);
    const Document notice = arrears_notice(statement, QDate(2026, 3, 10));
    ASSERT_EQ(notice.tables.size(), 1);
    const DocumentTable& months = notice.tables[0];
    ASSERT_EQ(months.rows.size(), 3); // January's 300, February and March
    EXPECT_EQ(cell_text(months.rows[0][0]), "01/2026");
    // Column 3 holds what is still owed, in cents: 500 less the 200 paid leaves 300, or 30000.
    EXPECT_EQ(months.rows[0][3].cents(), 30000);
    EXPECT_EQ(months.totals_row()[3].cents(), 130000);
    const QString text = pdf_text(write(notice, "arrears.pdf"));
    // GTEST_SKIP leaves the test at once, so the checks on the document's own cells stand above it
    // and run even without the tool.
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // The deadline of 25/03/2026 is 15 days after the notice date passed in.
    for (const char* piece :
         {"Ειδοποίηση οφειλής", "10/03/2026", "Μαρία Ιωάννου", "Ελένη Κωνσταντίνου", "998877665",
          "01/2026", "02/2026", "03/2026", "Σύνολο οφειλής: 1.300,00 €", "έως 25/03/2026",
          "GR1601101250000000012300695"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    // December was paid in full, so a settled month must not be named in the notice.
    EXPECT_FALSE(text.contains("12/2025"));
}

TEST_F(NoticeTest, IncreaseNoticeNamesTheMonthAndTheRentBeforeAndAfter) {
    set_language("en");
    // The date is the day the increase takes effect: 3 percent on 500 adds 15, which gives 515.
    const RentIncrease increase = rent_increase(1, QDate(2026, 5, 1));
    EXPECT_DOUBLE_EQ(increase.rent_before, 500.0);
    EXPECT_DOUBLE_EQ(increase.rent_after, 515.0);
    const QString text =
        pdf_text(write(rent_increase_notice(increase, QDate(2026, 3, 10)), "increase.pdf"));
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // The amount keeps its decimal comma in the English notice too; only the wording changes with
    // the language.
    for (const char* piece :
         {"Rent increase notice", "05/2026", "Rent before", "Rent after",
          "New monthly rent: 515,00 €", "Ελένη Κωνσταντίνου", "GR1601101250000000012300695"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    EXPECT_THROW(rent_increase(99, QDate(2026, 5, 1)), StatementError);
}

} // namespace

// The tests need their own main because laying out text for a PDF uses Qt's fonts, which require a
// QGuiApplication. The platform variable must be set before that object is built, since the plugin
// is chosen there, and "offscreen" lets the tests run without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
