// Report files read back: the workbook's XML parts through libzip and the PDF's text through
// poppler's pdftotext.

#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "core/tasks/task.h"
#include "support/zip_part.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace core;

namespace {

// Blocks for up to 60 seconds, then returns the program's standard output decoded as UTF-8. A
// program that does not start, runs over the time or exits with a code other than 0 gives a null
// string, so a failed tool looks like empty output and the callers' contains() checks fail.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A workbook is a zip archive, so a part is named by its path inside it, such as xl/styles.xml.
QString xlsx_part(const QString& workbook, const QString& part) {
    return zip_part(workbook, part);
}

// The final "-" sends the text to standard output, where run() collects it. pdftotext puts a form
// feed after each page, which the multi-page tests split on.
QString pdf_text(const QString& pdf) {
    return run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
}

// A report's columns as the core sets them for its kind: a Given money column totals to the
// card's figure (expected, received, balance, duty in that order), set by set_cards.
void set_columns(ReportState& state,
                 std::initializer_list<std::pair<const char*, ReportColumn>> columns) {
    // Headings and rules grow in step, so columns[i] and rules[i] describe the same column and a
    // row's cell i falls under both. Adding to one list alone would shift the rules of the columns
    // after it.
    for (const auto& [heading, rule] : columns) {
        state.columns << QString::fromUtf8(heading);
        state.rules << rule;
    }
}
const ReportColumn MONTH{ColumnKind::Month};
const ReportColumn TEXT{};
// Holds no figure itself: set_columns copies it into each report's rules, and set_cards then fills
// in the copies.
const ReportColumn CARD{ColumnKind::Money, TotalRule::Given};

// Call it after set_columns, since it walks the rules already there. Figures are dealt by position
// among the Given columns, not by heading: tenants_report's three get 918, 200 and 718, and its
// fourth figure is left unused.
void set_cards(ReportState& state, ReportSummary summary) {
    state.summary = summary;
    const double cards[] = {summary.expected, summary.received, summary.balance,
                            summary.digital_duty};
    // Advances only on a Given column, so text and month columns between the amounts use up no
    // figure. A fifth Given column would keep the value it had, as the array ends at four.
    int next = 0;
    for (ReportColumn& rule : state.rules)
        if (rule.total == TotalRule::Given && next < 4)
            rule.given = Cell::money(cards[next++]);
}

// Builds consecutive months from 01/2000, one a row, with the same amounts in each. The cards are
// left unset; a test that checks totals calls set_cards itself.
ReportState income_report(int rows) {
    ReportState state;
    state.title = "Έσοδα ανά μήνα";
    set_columns(state, {{"Μήνας", MONTH},
                        {"Αναμενόμενα", CARD},
                        {"Εισπράξεις", CARD},
                        {"Υπόλοιπο", CARD},
                        {"Ψηφιακό τέλος", CARD}});
    // The month cycles through 1 to 12, padded to two digits, and the year grows every twelve
    // rows: i = 0 gives 01/2000 and i = 299 gives 299 % 12 + 1 = 12 and 2000 + 24, so 12/2024.
    for (int i = 0; i < rows; ++i)
        state.rows.append({QString("%1/%2").arg(i % 12 + 1, 2, 10, QChar('0')).arg(2000 + i / 12),
                           1234.5, 1000.0, 234.5, 0.0});
    return state;
}

// Two rows whose amounts agree with the cards: 518 + 400 = 918 charged, 200 + 0 = 200 paid, 318 +
// 400 = 718 due. The workbook and PDF tests look for these exact figures and texts, so a change
// here must be carried over to them.
ReportState tenants_report() {
    ReportState state;
    state.title = "Οφειλές";
    set_columns(state, {{"Μήνας", MONTH},
                        {"Ακίνητο", TEXT},
                        {"Ενοικιαστής", TEXT},
                        {"Χρέωση", CARD},
                        {"Πληρωμένο", CARD},
                        {"Υπόλοιπο", CARD}});
    state.rows.append({"03/2025", "A1 - Ερμού 5", "Παπαδόπουλος Γιώργος", 518.0, 200.0, 318.0});
    state.rows.append(
        {"04/2025", "B2 - Σταδίου 10", "Κωνσταντίνου Ελένη - Αλφα ΑΕ", 400.0, 0.0, 400.0});
    set_cards(state, {918.0, 200.0, 718.0, 0.0});
    return state;
}

// GoogleTest builds a new fixture for each test, so each has its own empty folder, removed with
// its contents at the end. Tests can therefore reuse names such as r.pdf without meeting each
// other's files.
class ReportExportTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST(ReportFileNames, SafeNameOfTheTitle) {
    // A run of characters not allowed in file names becomes one underscore, so "/" and "::" each
    // give a single "_". Dots, spaces and underscores at the ends are dropped, and a title with
    // nothing left falls back to a fixed name.
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Ψηφιακό τέλος", "Ψηφιακό τέλος"}, {" <>:\"/\\|?* ", "CasovelOne_Report"},
        {"", "CasovelOne_Report"},          {"Έσοδα/ανά::μήνα", "Έσοδα_ανά_μήνα"},
        {"._ Αναφορά? _.", "Αναφορά"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_safe_report_filename(QString::fromUtf8(c.title)), QString::fromUtf8(c.name))
            << c.title;
}

TEST(ReportFileNames, PrintCopiesWithinOneSecondKeepEachOther) {
    QTemporaryDir folder;
    // A fixed moment passed to all three calls makes the names collide on purpose. It also has
    // one-digit parts, which must come out padded: 3 as 03, 5 as 05, 9 as 09.
    const QDateTime when(QDate(2025, 3, 7), QTime(14, 5, 9));
    const QString first = report_print_path(folder.path(), "Οφειλές", when);
    EXPECT_EQ(QFileInfo(first).fileName(), "Οφειλές_2025-03-07_14-05-09.pdf");
    // The suffix depends on which files exist, so the path just returned has to be created before
    // the next call. The temporary QFile leaves an empty file and closes at the end of the
    // statement.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = report_print_path(folder.path(), "Οφειλές", when);
    EXPECT_EQ(QFileInfo(second).fileName(), "Οφειλές_2025-03-07_14-05-09-2.pdf");
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(report_print_path(folder.path(), "Οφειλές", when)).fileName(),
              "Οφειλές_2025-03-07_14-05-09-3.pdf");
}

// Checks the raw XML by cell address. The title is in row 1, the scope in row 2 and the headings
// in row 4, so the two tenants' rows are 5 and 6 and the totals row is 7. One more line above the
// headings would move all of these references.
TEST_F(ReportExportTest, WorkbookKeepsNumbersStylesFrozenRowAndFilter) {
    const QString path = file("report.xlsx");
    ReportState state = tenants_report();
    write_report_workbook(state, {}, path);

    EXPECT_TRUE(xlsx_part(path, "xl/workbook.xml").contains("name=\"Αναφορά\""));
    const QString styles = xlsx_part(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<patternFill patternType=\"solid\"><fgColor rgb=\"FF2563EB\""))
        << qPrintable(styles);
    EXPECT_TRUE(styles.contains(QRegularExpression("<font><b/>.*<color rgb=\"FFFFFFFF\"/>")));
    EXPECT_TRUE(styles.contains("<alignment horizontal=\"center\""));

    // Money cells carry a € format of two decimals.
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00 &quot;€&quot;\"")) << qPrintable(styles);

    const QString sheet = xlsx_part(path, "xl/worksheets/sheet1.xml");
    // The title, then the scope line above the headings, the headings frozen with them.
    EXPECT_TRUE(sheet.contains(
        QRegularExpression("<c r=\"A1\" s=\"\\d+\" t=\"inlineStr\"><is><t>Οφειλές</t>")))
        << qPrintable(sheet);
    // The scope passed was empty: its two blank dates leave only the spaces around the dash, while
    // a blank property and tenant are written as the words for "all".
    EXPECT_TRUE(sheet.contains("<c r=\"A2\" t=\"inlineStr\"><is><t>Περίοδος:  -  · Ακίνητο: Όλα · "
                               "Ενοικιαστής: Όλοι</t>"))
        << qPrintable(sheet);
    // Rows 1 to 4 stay in view, so the first cell that scrolls is A5.
    EXPECT_TRUE(sheet.contains("<pane ySplit=\"4\" topLeftCell=\"A5\"")) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains("state=\"frozen\""));
    // The filter covers the headings and the report's rows, not the totals row under them.
    EXPECT_TRUE(sheet.contains("<autoFilter ref=\"A4:F6\"/>")) << qPrintable(sheet);
    // Amounts are numbers in the money format: a value without a string type.
    const QRegularExpression charge("<c r=\"D5\" s=\"(\\d+)\"><v>518</v></c>");
    EXPECT_TRUE(charge.match(sheet).hasMatch()) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"F6\" s=\"\\d+\"><v>400</v></c>")));
    // Months are the text "MM/YYYY".
    EXPECT_TRUE(sheet.contains("<t>03/2025</t>"));
    // The totals row: its label, then the cards' figures as numbers in bold, once.
    EXPECT_TRUE(sheet.contains(QRegularExpression(
        "<c r=\"A7\" s=\"\\d+\" t=\"inlineStr\"><is><t>Σύνολο</t></is></c>"
        "<c r=\"D7\" s=\"(\\d+)\"><v>918</v></c><c r=\"E7\" s=\"\\1\"><v>200</v></c>"
        "<c r=\"F7\" s=\"\\1\"><v>718</v></c>")))
        << qPrintable(sheet);
    EXPECT_EQ(sheet.count("<t>Σύνολο</t>"), 1);
    // Widths: the longest text plus 3 ("Κωνσταντίνου Ελένη - Αλφα ΑΕ" has 28 characters);
    // a money column as wide as its shown amounts ("518,00 €" and its symbol's room).
    EXPECT_TRUE(sheet.contains(QRegularExpression("<col min=\"3\" max=\"3\" width=\"31")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<col min=\"4\" max=\"4\" width=\"12")))
        << qPrintable(sheet);
    // Rows are streamed to disk (constant-memory mode), so texts are written in their cells.
    EXPECT_TRUE(sheet.contains(QRegularExpression(
        "<c r=\"C5\"(?: s=\"\\d+\")? t=\"inlineStr\"><is><t>Παπαδόπουλος Γιώργος</t>")))
        << qPrintable(sheet);

    // A report without rows keeps its heading row and a filter over it.
    state.rows.clear();
    // Writes over the first workbook at the same path. With no rows the filter shrinks from A4:F6
    // to A4:F4, the heading row alone.
    write_report_workbook(state, {}, path);
    EXPECT_TRUE(
        xlsx_part(path, "xl/worksheets/sheet1.xml").contains("<autoFilter ref=\"A4:F4\"/>"));
}

TEST_F(ReportExportTest, WorkbookThatCannotBeWrittenIsReported) {
    // A folder holding the target's name makes the write fail whatever rights the user has, so the
    // test also works as root.
    const QString folder_in_the_way = file("taken.xlsx");
    QDir().mkpath(folder_in_the_way);
    // Written as try and catch instead of EXPECT_THROW because the error's sentence and detail are
    // examined as well as its type.
    try {
        write_report_workbook(tenants_report(), {}, folder_in_the_way);
        FAIL() << "no error reported";
    } catch (const ReportExportError& error) {
        EXPECT_EQ(error.sentence(), "Δεν ήταν δυνατή η αποθήκευση:");
        // The path as the user knows it (with backslashes on Windows).
        EXPECT_TRUE(error.detail().startsWith(QDir::toNativeSeparators(folder_in_the_way) + "\n"));
        // The detail is the path, a line break and the reason, so anything longer than the path
        // plus one character has a reason. Native separators swap characters without changing the
        // length.
        EXPECT_GT(error.detail().size(), folder_in_the_way.size() + 1); // the reason
    }
}

// Why a workbook failed is said in the interface language, never in the library's English.
TEST_F(ReportExportTest, WorkbookFailuresSayWhyInTheInterfaceLanguage) {
    ReportState long_cell = tenants_report();
    // 40,000 characters are over the 32,767 limit, which fails on the content while the target
    // path itself is free.
    long_cell.rows[0][1] = QString(40000, QChar('x'));
    const QString folder_in_the_way = file("taken.xlsx");
    QDir().mkpath(folder_in_the_way);
    const struct {
        const char* language;
        bool long_cell;
        const char* reason;
    } cases[] = {
        {"el", true,
         "Ένα κελί έχει περισσότερους από 32.767 χαρακτήρες, όσους χωρά ένα κελί του "
         "Excel."},
        {"en", true, "A cell holds more than the 32,767 characters an Excel cell can hold."},
        {"el", false, "Το αρχείο δεν μπόρεσε να γραφτεί.\n"},
        {"en", false, "The file could not be written.\n"},
    };
    // Runs both kinds of failure in both languages. The checks inside are non-fatal, so one
    // failing case does not keep the loop from reaching the line that restores Greek.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.long_cell ? " long cell" : " folder"));
        // The language is a setting outside the report and outlasts this test, so it has to be put
        // back at the end for the tests that expect Greek.
        set_language(c.language);
        const QString path = c.long_cell ? file("long.xlsx") : folder_in_the_way;
        try {
            write_report_workbook(c.long_cell ? long_cell : tenants_report(), {}, path);
            ADD_FAILURE() << "no error reported";
        } catch (const ReportExportError& error) {
            const QString detail = error.detail();
            // The folder cases' reasons end in a line break, so they match only when the detail
            // goes on to a further line.
            EXPECT_TRUE(detail.startsWith(QDir::toNativeSeparators(path) + "\n" +
                                          QString::fromUtf8(c.reason)))
                << detail.toStdString();
            // Split at line breaks, part 0 is the path and part 1 the translated reason;
            // everything from part 2 on must hold some text.
            if (!c.long_cell) // the system's own words follow
                EXPECT_GT(detail.section('\n', 2).trimmed().size(), 0) << detail.toStdString();
            EXPECT_FALSE(detail.contains("xlsx file")) << detail.toStdString();
        }
    }
    set_language("el");
}

TEST_F(ReportExportTest, PdfFailuresCarryAReason) {
    QFile blocker(file("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(file("taken.pdf"));
    // Two ways to block a PDF: the parent of the first path is a plain file, so no folder can
    // exist there, and the second path is itself a folder.
    for (const QString& path : {file("not_a_folder/report.pdf"), file("taken.pdf")}) {
        try {
            _create_report_pdf(tenants_report(), {"01/01/2025", "31/05/2025"}, path);
            ADD_FAILURE() << "no error reported";
        } catch (const ReportExportError& error) {
            const QStringList lines = error.detail().split('\n');
            // Fatal on purpose: the next check reads lines.at(1), which needs at least two lines.
            ASSERT_GE(lines.size(), 2) << error.detail().toStdString();
            EXPECT_FALSE(lines.at(1).trimmed().isEmpty()) << error.detail().toStdString();
        }
    }
}

TEST_F(ReportExportTest, PdfHoldsTitlePeriodAndCellsOnA4Landscape) {
    // Neither folder in this path exists beforehand, so the export has to create them.
    const QString path = file("nested/folder/report.pdf");
    // The scope is read as start, end, property, tenant. The tenant is left out here, which the
    // line under the title shows as "Όλοι".
    EXPECT_EQ(
        _create_report_pdf(tenants_report(), {"01/01/2025", "31/05/2025", "A1 - Ερμού 5"}, path),
        path);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    // A non-empty answer is the reason the tool is missing. The skip comes after the file has been
    // written and measured, so a machine without the tool still tests that much.
    if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString text = pdf_text(path);
    EXPECT_TRUE(text.contains("Οφειλές")) << qPrintable(text);
    EXPECT_TRUE(text.contains(
        "Περίοδος: 01/01/2025 - 31/05/2025 · Ακίνητο: A1 - Ερμού 5 · Ενοικιαστής: Όλοι"));
    // The totals row under the table: the cards' figures.
    EXPECT_TRUE(text.contains("Σύνολο"));
    EXPECT_TRUE(text.contains("918,00 €"));
    EXPECT_TRUE(text.contains("718,00 €"));
    EXPECT_TRUE(text.contains("Παπαδόπουλος Γιώργος"));
    EXPECT_TRUE(text.contains("A1 - Ερμού 5"));
    EXPECT_TRUE(text.contains("518,00 €"));
    EXPECT_TRUE(text.contains("Πληρωμένο"));
    const QString info = run("pdfinfo", {path});
    // A4 is 210 by 297 mm, about 595 by 842 points; the larger number first means landscape.
    EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << qPrintable(info);
}

// The report is built with Greek headings, title and status, and the language is switched only
// before writing. The English texts in the files must therefore come from the writers, not from
// the stored report.
TEST_F(ReportExportTest, ExportsAreWrittenInTheInterfaceLanguage) {
    ReportState state;
    state.title = "Συμφωνητικά";
    // Only the status column's rule ends in true, and its cells are expected translated ("Ενεργό"
    // as "Active"). Names such as "Νίκου Ελένη" stay as stored.
    set_columns(state, {{"ID", {ColumnKind::Count}},
                        {"Ακίνητο", TEXT},
                        {"Ενοικιαστής", TEXT},
                        {"Έναρξη", {ColumnKind::Date}},
                        {"Λήξη", {ColumnKind::Date}},
                        {"Βασικό μίσθωμα", {ColumnKind::Money, TotalRule::Sum}},
                        {"Κατάσταση", {ColumnKind::Text, TotalRule::None, Cell(), true}}});
    state.rows.append({qint64(7), "A1 - Ερμού 5", "Παπαδόπουλος Γιώργος", "01/01/2025",
                       "31/12/2025", 500.10, "Ενεργό"});
    state.rows.append({qint64(8), "B2 - Σταδίου 10", "Νίκου Ελένη", "01/02/2025", "31/01/2026",
                       400.20, "Ληγμένο"});
    set_language("en");
    const QString xlsx = file("contracts.xlsx");
    // The blank third value becomes "All" for the property, while the fourth names the tenant.
    write_report_workbook(state, {"01/01/2025", "31/12/2025", "", "Νίκου Ελένη"}, xlsx);
    const QString pdf = file("contracts.pdf");
    _create_report_pdf(state, {"01/01/2025", "31/12/2025", "", "Νίκου Ελένη"}, pdf);
    // Restored before any check, because the skip further down leaves the test at once and would
    // otherwise leave English set for later tests.
    set_language("el");

    EXPECT_TRUE(xlsx_part(xlsx, "xl/workbook.xml").contains("name=\"Report\""));
    const QString sheet = xlsx_part(xlsx, "xl/worksheets/sheet1.xml");
    for (const char* piece :
         {"<t>Period: 01/01/2025 - 31/12/2025 · Property: All · Tenant: Νίκου Ελένη</t>",
          "<t>Base rent</t>", "<t>Status</t>", "<t>Active</t>", "<t>Expired</t>", "<t>Total</t>",
          // A money column without a card of its own adds its stored amounts, rounded once.
          "<v>900.3</v>"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(piece))) << piece << qPrintable(sheet);
    EXPECT_FALSE(sheet.contains("Ενεργό"));

    if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString text = pdf_text(pdf);
    for (const char* piece : {"Contracts", "Period: 01/01/2025 - 31/12/2025", "Base rent", "Active",
                              "Expired", "Total", "900,30 €"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << qPrintable(text);
    EXPECT_FALSE(text.contains("Συμφωνητικά"));
}

// The totals row comes from the columns' rules only: the cards' figures where a column
// totals to a card, a sum where it adds its cells, nothing elsewhere, whatever the headings.
TEST_F(ReportExportTest, TotalsRowComesFromTheColumnsRules) {
    ReportState income = income_report(3);
    // The cards match the three rows: 3 × 1234.5 = 3703.5, 3 × 1000 = 3000 and 3 × 234.5 = 703.5.
    set_cards(income, {3703.5, 3000.0, 703.5, 0.0});
    // value(0) gives an empty table when there is none, so a missing table fails the comparison
    // instead of ending the program.
    const DocumentTable table = report_document(income, {}).tables.value(0);
    EXPECT_EQ(table.totals_row(),
              (DocumentRow{Cell::text("Σύνολο"), Cell::money(3703.5), Cell::money(3000.0),
                           Cell::money(703.5), Cell::money(0.0)}));
    // Amounts that do not add up exactly in binary are added in whole cents.
    ReportState duty;
    set_columns(duty, {{"Μήνας", MONTH},
                       {"Ακίνητο", TEXT},
                       {"Ενοικιαστής", TEXT},
                       {"Μίσθωμα", {ColumnKind::Money, TotalRule::Sum}},
                       {"Συντελεστής", {ColumnKind::Rate}},
                       {"Ψηφιακό τέλος", CARD}});
    // Adding 0.1 three times as doubles gives 0.30000000000000004. In cents it is 10 + 10 + 10 =
    // 30, which is exactly the 0.3 expected below.
    for (int i = 0; i < 3; ++i)
        duty.rows.append({"01/2025", "A1", "T", 0.1, 3.6, 0.01});
    set_cards(duty, {0.0, 0.0, 0.0, 0.03});
    // The duty column is the only Given one here, so set_cards gave it the first figure, 0.0, and
    // not the fourth. The right amount is set by hand on the sixth column.
    duty.rules[5].given = Cell::money(0.03);
    EXPECT_EQ(report_document(duty, {}).tables.value(0).totals_row(),
              (DocumentRow{Cell::text("Σύνολο"), Cell(), Cell(), Cell::money(0.3), Cell(),
                           Cell::money(0.03)}));
    // A heading that once named money means nothing by itself: no rule, no total.
    ReportState words;
    // The second column is headed "balance" and its cell holds a number, yet as plain text without
    // a total rule it adds nothing, and the totals row is empty altogether.
    set_columns(words, {{"Μήνας", TEXT}, {"Υπόλοιπο", TEXT}});
    words.rows.append({"01/2025", 12.5});
    EXPECT_TRUE(report_document(words, {}).tables.value(0).totals_row().isEmpty());
    // In English the label is translated, the figures stay.
    set_language("en");
    // The same report is turned into a document again after the switch, so the label is translated
    // at that moment and not kept in the report.
    EXPECT_EQ(report_document(income, {}).tables.value(0).totals_row().value(0),
              Cell::text("Total"));
    set_language("el");
}

TEST_F(ReportExportTest, PdfThatCannotBeWrittenIsReported) {
    QFile blocker(file("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(_create_report_pdf(tenants_report(), {"01/01/2025", "31/05/2025"},
                                    file("not_a_folder/report.pdf")),
                 ReportExportError);
    QDir().mkpath(file("taken.pdf"));
    EXPECT_THROW(
        _create_report_pdf(tenants_report(), {"01/01/2025", "31/05/2025"}, file("taken.pdf")),
        ReportExportError);
}

// 300 monthly rows, 01/2000 to 12/2024, are enough to fill at least three pages.
TEST_F(ReportExportTest, LongPdfRepeatsTheHeadingOnEveryPage) {
    const QString path = file("long.pdf");
    _create_report_pdf(income_report(300), {"01/01/2000", "31/12/2024"}, path);
    if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList pages = pdf_text(path).split('\f', Qt::SkipEmptyParts);
    // Pages of white space alone are dropped, as they would fail the heading check below and could
    // pass for the last page.
    QStringList filled;
    for (const QString& page : pages)
        if (!page.trimmed().isEmpty())
            filled << page;
    ASSERT_GE(filled.size(), 3);
    for (const QString& page : filled) {
        EXPECT_TRUE(page.contains("Αναμενόμενα"));
        EXPECT_TRUE(page.contains("Ψηφιακό τέλος"));
    }
    EXPECT_TRUE(filled.last().contains("12/2024"));
    // 1234.5 in the Greek format: a dot between thousands, a comma before two decimals, then the
    // symbol.
    EXPECT_TRUE(filled.first().contains("1.234,50 €"));

    // Without rows only the heading row is written.
    ReportState empty = income_report(0);
    _create_report_pdf(empty, {"01/01/2025", "31/01/2025"}, file("empty.pdf"));
    EXPECT_TRUE(pdf_text(file("empty.pdf")).contains("Εισπράξεις"));
}

// --- Failed, cancelled and long exports -----------------------------------------------------

enum class Writer { Workbook, Pdf };

// One entry for both formats, so the failure, replacement and cancel tests can run the same steps
// on each. The workbook gets an empty scope, the PDF a period.
void write(Writer writer, const ReportState& report, const QString& path,
           TaskProgress* progress = nullptr) {
    if (writer == Writer::Workbook)
        write_report_workbook(report, {}, path, progress);
    else
        _create_report_pdf(report, {"01/01/2000", "31/12/2024"}, path, progress);
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    // The marker tells a file that is gone from one that is empty; both would otherwise read as an
    // empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

#ifdef Q_OS_UNIX
// Writes cut short by a file size limit, as on a full disk; the limit is lifted on the way out.
class FileSizeLimit {
public:
    // The limit holds for the whole process, not just the export, so an object of this class
    // should live only around the write under test.
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the exporter can report.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        // Only the soft limit is lowered. The hard limit stays as it was, so a process without
        // root rights may raise the soft one again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes first and the signal handler second, so at no moment is the low limit in
        // force with the default, fatal handler.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// A folder in which no file can be created or renamed (as root too, where the file system
// allows marking it immutable). False when neither works here.
bool make_unwritable(const QString& folder) {
    // The owner may still list and enter the folder, so the test can read the earlier file and
    // look for leftovers.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so root also needs the immutable flag, which not every
    // file system supports.
    if (geteuid() == 0)
        QProcess::execute("chattr", {"+i", folder});
    // Trying to create a file shows whether the steps above had an effect, without relying on
    // their results. A probe that succeeds is removed, so the folder is left as it was found.
    QFile probe(QDir(folder).filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

void make_writable(const QString& folder) {
    // The flag has to be cleared before the permissions, since an immutable folder refuses a
    // change of mode too.
    if (geteuid() == 0)
        QProcess::execute("chattr", {"-i", folder});
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
#endif

// Each case puts a known file at the target, makes the export fail, then requires an error naming
// the target, the known file unchanged and nothing else in the folder.
TEST_F(ReportExportTest, FailedExportKeepsTheEarlierFileAndLeavesNoPart) {
    ReportState too_long = tenants_report();
    // The oversized cell is in the third row, so two good rows come before the failure.
    too_long.rows.append({"05/2025", QString(40000, QChar(u'α')), "Ένοικος", 1.0, 0.0, 1.0});
    const struct {
        const char* failure;
        Writer writer;
        ReportState report;
    } cases[] = {
        {"a cell of 40,000 characters", Writer::Workbook, too_long},
        {"a full disk", Writer::Workbook, income_report(3000)},
        {"a full disk", Writer::Pdf, income_report(3000)},
        {"an unwritable folder", Writer::Workbook, tenants_report()},
        {"an unwritable folder", Writer::Pdf, tenants_report()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failure) + (c.writer == Writer::Pdf ? " (PDF)" : " (XLSX)"));
        // A new folder for each case lets the listing at the end be compared exactly.
        QTemporaryDir folder;
        const QString target = folder.filePath(c.writer == Writer::Pdf ? "r.pdf" : "r.xlsx");
        {
            // The inner block closes the file, and so puts its bytes on disk, before the export
            // starts.
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the landlord's earlier file");
        }
        const QString failure = QString::fromUtf8(c.failure);
        bool thrown = false;
        // Shared by all the failure setups below, which differ only in what surrounds the call.
        // Only ReportExportError is caught; another type of exception would leave the lambda and
        // fail the test.
        const auto attempt = [&] {
            try {
                write(c.writer, c.report, target);
            } catch (const ReportExportError& error) {
                thrown = true;
                EXPECT_TRUE(error.detail().startsWith(QDir::toNativeSeparators(target)))
                    << qPrintable(error.detail());
            }
        };
#ifndef Q_OS_UNIX
        // Windows has no file size limit to stand in for a full disk, and its owner may write
        // in any folder of theirs: those failures are tried on Linux only.
        if (failure != "a cell of 40,000 characters") {
            std::printf("[  SKIPPED ] %s: not on Windows (no file size limit, no folder that "
                        "refuses its owner)\n",
                        c.failure);
            continue;
        }
#else
        if (failure == "a full disk") {
            // 16 × 1024 = 16,384 bytes, far less than 3,000 rows need. The limit ends with this
            // branch, before the target is read back.
            FileSizeLimit limit(16 * 1024);
            attempt();
        } else if (failure == "an unwritable folder") {
            if (!make_unwritable(folder.path())) {
                // The skip leaves the whole test at once, so the rights have to be restored first
                // or the temporary folder could not be removed.
                make_writable(folder.path());
                GTEST_SKIP() << "no folder can be made unwritable here";
            }
            attempt();
            // Needed before the folder goes out of scope, as its files cannot be deleted while it
            // refuses changes.
            make_writable(folder.path());
        } else
#endif
        {
            // On Unix this block is the last else, for the long cell. Elsewhere it stands alone,
            // and only the long-cell case gets this far.
            attempt();
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(read_all(target), QByteArray("the landlord's earlier file"));
        // Hidden and system files are listed as well, so a partial file under a dotted name would
        // be noticed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QFileInfo(target).fileName()});
    }
}

TEST_F(ReportExportTest, ExportReplacesAnEarlierFileWhenComplete) {
    for (const Writer writer : {Writer::Workbook, Writer::Pdf}) {
        const QString target = file(writer == Writer::Pdf ? "r.pdf" : "r.xlsx");
        {
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        write(writer, tenants_report(), target);
        const QByteArray written = read_all(target);
        // The first bytes tell the new content from the old: a PDF begins with %PDF, and a
        // workbook, being a zip archive, with PK.
        EXPECT_TRUE(written.startsWith(writer == Writer::Pdf ? "%PDF" : "PK"));
    }
    // Both formats were written to the fixture's one folder, so exactly r.xlsx and r.pdf may
    // remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ReportExportTest, CancelledExportLeavesNoFile) {
    const struct {
        // The row counts are large so that the export is still at work when it is cancelled. If it
        // finished first, the checks on done() and result() would fail.
        Writer writer;
        int rows;
    } cases[] = {{Writer::Workbook, 200000}, {Writer::Pdf, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer == Writer::Pdf ? "PDF" : "XLSX");
        QTemporaryDir folder;
        const QString target = folder.filePath("r");
        const ReportState report = income_report(c.rows);
        report_pdf_font_family();
        // The work uses c, report and target by reference. They are declared before the task and
        // so destroyed after it, which keeps them valid until it has stopped.
        Task task([&](TaskProgress& progress) { write(c.writer, report, target, &progress); });
        // Waits for ten steps so that the cancel lands in the middle of the writing. The test of
        // finished() ends the wait if the export fails before its tenth step.
        while (task.progress().done() < 10 && !task.finished())
            QThread::msleep(1);
        task.cancel();
        EXPECT_TRUE(task.cancelled());
        // Fewer steps done than planned shows that the export was cut short and did not just run
        // to its end.
        EXPECT_LT(task.progress().done(), task.progress().total());
        // The cancellation reaches whoever asks for the result as an exception, so it cannot be
        // taken for a completed export.
        EXPECT_THROW(task.result(), TaskCancelled);
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(ReportExportTest, ExportCountsItsSteps) {
    TaskProgress workbook;
    write_report_workbook(income_report(50), {}, file("r.xlsx"), &workbook);
    // The workbook counts one step for each of its 50 rows; the PDF below counts 100 for the same
    // 50.
    EXPECT_EQ(workbook.total(), 50);
    EXPECT_EQ(workbook.done(), 50);
    TaskProgress pdf;
    _create_report_pdf(income_report(50), {"", ""}, file("r.pdf"), &pdf);
    EXPECT_EQ(pdf.total(), 100);
    EXPECT_EQ(pdf.done(), 100);
}

TEST_F(ReportExportTest, PdfRowTallerThanAPageContinuesOnTheNextPage) {
    ReportState report;
    report.title = "Συμφωνητικά";
    set_columns(report, {{"Ακίνητο", TEXT}, {"Σημειώσεις", TEXT}});
    // Numbered words of fixed width, w0001 to w4000, let the test see exactly which word is lost,
    // repeated or out of place.
    QStringList words;
    for (int i = 1; i <= 4000; ++i)
        words << QString("w%1").arg(i, 4, 10, QChar('0'));
    // Naming the list type makes each append one row of two cells, whatever else two strings in
    // braces could stand for.
    report.rows.append(QVariantList{"ΠΡΙΝ", "πρώτη γραμμή"});
    report.rows.append(QVariantList{"ΨΗΛΗ", words.join(QChar(' '))});
    report.rows.append(QVariantList{"ΜΕΤΑ", "τελευταία γραμμή"});
    const QString path = file("tall.pdf");
    _create_report_pdf(report, {"01/01/2025", "31/12/2025"}, path);
    if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    const QStringList pages = pdf_text(path).split('\f', Qt::SkipEmptyParts);
    QStringList filled;
    for (const QString& page : pages)
        if (!page.trimmed().isEmpty())
            filled << page;
    ASSERT_GE(filled.size(), 3) << "the tall row was cut to one page";
    // Every word is there once and in order, across the pages, none cut at a page's end.
    static const QRegularExpression word("w\\d{4}");
    // Pages are joined with a line break so that the last word of one cannot run into the first of
    // the next. A word cut in two would not match the four digits and would be absent from the
    // list.
    QStringList found;
    for (auto it = word.globalMatch(filled.join('\n')); it.hasNext();)
        found << it.next().captured();
    EXPECT_EQ(found, words);
    EXPECT_TRUE(filled.first().contains("ΠΡΙΝ"));
    EXPECT_TRUE(filled.first().contains("w0001"));
    EXPECT_TRUE(filled.last().contains("w4000"));
    // The row after the tall one begins on the page where the tall one ends, as the last page must
    // hold both w4000 and this text.
    EXPECT_TRUE(filled.last().contains("ΜΕΤΑ"));
    for (const QString& page : filled)
        EXPECT_TRUE(page.contains("Σημειώσεις")); // the heading row on every page
}

TEST(Tasks, CompleteFailOrStopOnRequest) {
    Task done([](TaskProgress& progress) {
        progress.set_total(3);
        for (int i = 0; i < 3; ++i)
            progress.advance();
    });
    // Returns once the work has ended, which is why the progress can be compared with 3 right
    // after it.
    done.result();
    EXPECT_FALSE(done.cancelled());
    EXPECT_EQ(done.progress().done(), 3);

    Task failing([](TaskProgress&) { throw std::runtime_error("disk full"); });
    // An exception thrown inside the work is kept and thrown again here, with its own type. It
    // counts as a failure and not as a cancellation.
    EXPECT_THROW(failing.result(), std::runtime_error);
    EXPECT_FALSE(failing.cancelled());

    // Atomic because the task's thread sets it while this one polls it. Waiting for it makes sure
    // that the cancel meets work already under way.
    std::atomic<bool> started{false};
    Task endless([&](TaskProgress& progress) {
        for (;;) {
            started = true;
            // The loop's only way out: after a cancel request this call throws TaskCancelled. Work
            // that never called it could not be stopped.
            progress.check();
            QThread::msleep(1);
        }
    });
    while (!started)
        QThread::msleep(1);
    EXPECT_FALSE(endless.finished());
    endless.cancel();
    EXPECT_TRUE(endless.cancelled());
    EXPECT_THROW(endless.result(), TaskCancelled);
}

TEST(Tasks, GoingOutOfScopeStopsTheWork) {
    // Declared outside the block so that it outlives the task and can be read after the task is
    // gone.
    std::atomic<bool> stopped{false};
    {
        Task endless([&](TaskProgress& progress) {
            try {
                for (;;) {
                    progress.check();
                    QThread::msleep(1);
                }
            } catch (const TaskCancelled&) {
                stopped = true;
                // Thrown on so that the task itself still sees the cancellation; the catch is
                // there only to record it.
                throw;
            }
        });
    }
    // True only if leaving the block both asked the work to stop and waited for it, since nothing
    // here calls cancel() or result().
    EXPECT_TRUE(stopped);
}

} // namespace

// The PDF writer needs the GUI's font system (on the offscreen platform here).
int main(int argc, char** argv) {
    // Created before any test and alive until the last has run. It takes Qt's own arguments out of
    // argv first, leaving the rest to GoogleTest.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
