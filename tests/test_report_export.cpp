// Report files read back: the workbook's XML parts through unzip and the PDF's text through
// poppler's pdftotext.

#include "core/i18n.h"
#include "core/report_export.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString xlsx_part(const QString& workbook, const QString& part) {
    return run("unzip", {"-p", workbook, part});
}

QString pdf_text(const QString& pdf) {
    return run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
}

ReportState income_report(int rows) {
    ReportState state;
    state.title = "Έσοδα ανά μήνα";
    state.columns = QStringList{"Μήνας", "Αναμενόμενα", "Εισπράξεις", "Υπόλοιπο", "Ψηφιακό τέλος"};
    for (int i = 0; i < rows; ++i)
        state.rows.append({QString("%1/%2").arg(i % 12 + 1, 2, 10, QChar('0')).arg(2000 + i / 12),
                           1234.5, 1000.0, 234.5, 0.0});
    return state;
}

ReportState tenants_report() {
    ReportState state;
    state.title = "Οφειλές";
    state.columns =
        QStringList{"Μήνας", "Ακίνητο", "Ενοικιαστής", "Χρέωση", "Πληρωμένο", "Υπόλοιπο"};
    state.rows.append({"03/2025", "A1 - Ερμού 5", "Παπαδόπουλος Γιώργος", 518.0, 200.0, 318.0});
    state.rows.append(
        {"04/2025", "B2 - Σταδίου 10", "Κωνσταντίνου Ελένη - Αλφα ΑΕ", 400.0, 0.0, 400.0});
    return state;
}

class ReportExportTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST(ReportFileNames, SafeNameOfTheTitle) {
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
    const QDateTime when(QDate(2025, 3, 7), QTime(14, 5, 9));
    const QString first = report_print_path(folder.path(), "Οφειλές", when);
    EXPECT_EQ(QFileInfo(first).fileName(), "Οφειλές_2025-03-07_14-05-09.pdf");
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = report_print_path(folder.path(), "Οφειλές", when);
    EXPECT_EQ(QFileInfo(second).fileName(), "Οφειλές_2025-03-07_14-05-09-2.pdf");
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(report_print_path(folder.path(), "Οφειλές", when)).fileName(),
              "Οφειλές_2025-03-07_14-05-09-3.pdf");
}

TEST_F(ReportExportTest, WorkbookKeepsNumbersStylesFrozenRowAndFilter) {
    const QString path = file("report.xlsx");
    ReportState state = tenants_report();
    write_report_workbook(state, path);

    EXPECT_TRUE(xlsx_part(path, "xl/workbook.xml").contains("name=\"Αναφορά\""));
    const QString styles = xlsx_part(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<patternFill patternType=\"solid\"><fgColor rgb=\"FF2563EB\""))
        << qPrintable(styles);
    EXPECT_TRUE(styles.contains(QRegularExpression("<font><b/>.*<color rgb=\"FFFFFFFF\"/>")));
    EXPECT_TRUE(styles.contains("<alignment horizontal=\"center\"/>"));

    const QString sheet = xlsx_part(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\"")) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains("state=\"frozen\""));
    EXPECT_TRUE(sheet.contains("<autoFilter ref=\"A1:F3\"/>"));
    // Amounts are numbers: a value without a shared-string type.
    EXPECT_TRUE(sheet.contains("<c r=\"D2\"><v>518</v></c>"));
    EXPECT_TRUE(sheet.contains("<c r=\"F3\"><v>400</v></c>"));
    // Widths: the longest text plus 3 ("Κωνσταντίνου Ελένη - Αλφα ΑΕ" has 28 characters);
    // a column of short texts is as wide as its heading.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<col min=\"3\" max=\"3\" width=\"31")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<col min=\"4\" max=\"4\" width=\"9")));
    EXPECT_TRUE(xlsx_part(path, "xl/sharedStrings.xml").contains("Παπαδόπουλος Γιώργος"));

    // A report without rows keeps its heading row and a filter over it.
    state.rows.clear();
    write_report_workbook(state, path);
    EXPECT_TRUE(
        xlsx_part(path, "xl/worksheets/sheet1.xml").contains("<autoFilter ref=\"A1:F1\"/>"));
}

TEST_F(ReportExportTest, WorkbookThatCannotBeWrittenIsReported) {
    const QString folder_in_the_way = file("taken.xlsx");
    QDir().mkpath(folder_in_the_way);
    try {
        write_report_workbook(tenants_report(), folder_in_the_way);
        FAIL() << "no error reported";
    } catch (const ReportExportError& error) {
        EXPECT_EQ(error.sentence(), "Δεν ήταν δυνατή η αποθήκευση:");
        EXPECT_TRUE(error.detail().startsWith(folder_in_the_way + "\n"));
        EXPECT_GT(error.detail().size(), folder_in_the_way.size() + 1); // the reason
    }
}

// Why a workbook failed is said in the interface language, never in the library's English.
TEST_F(ReportExportTest, WorkbookFailuresSayWhyInTheInterfaceLanguage) {
    ReportState long_cell = tenants_report();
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.long_cell ? " long cell" : " folder"));
        set_language(c.language);
        const QString path = c.long_cell ? file("long.xlsx") : folder_in_the_way;
        try {
            write_report_workbook(c.long_cell ? long_cell : tenants_report(), path);
            ADD_FAILURE() << "no error reported";
        } catch (const ReportExportError& error) {
            const QString detail = error.detail();
            EXPECT_TRUE(detail.startsWith(QDir::toNativeSeparators(path) + "\n" +
                                          QString::fromUtf8(c.reason)))
                << detail.toStdString();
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
    for (const QString& path : {file("not_a_folder/report.pdf"), file("taken.pdf")}) {
        try {
            _create_report_pdf(tenants_report(), "01/01/2025", "31/05/2025", path);
            ADD_FAILURE() << "no error reported";
        } catch (const ReportExportError& error) {
            const QStringList lines = error.detail().split('\n');
            ASSERT_GE(lines.size(), 2) << error.detail().toStdString();
            EXPECT_FALSE(lines.at(1).trimmed().isEmpty()) << error.detail().toStdString();
        }
    }
}

TEST_F(ReportExportTest, PdfHoldsTitlePeriodAndCellsOnA4Landscape) {
    const QString path = file("nested/folder/report.pdf");
    EXPECT_EQ(_create_report_pdf(tenants_report(), "01/01/2025", "31/05/2025", path), path);
    const QString text = pdf_text(path);
    EXPECT_TRUE(text.contains("Οφειλές")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Περίοδος: 01/01/2025 - 31/05/2025"));
    EXPECT_TRUE(text.contains("Παπαδόπουλος Γιώργος"));
    EXPECT_TRUE(text.contains("A1 - Ερμού 5"));
    EXPECT_TRUE(text.contains("518,00 €"));
    EXPECT_TRUE(text.contains("Πληρωμένο"));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << qPrintable(info);
}

TEST_F(ReportExportTest, PdfThatCannotBeWrittenIsReported) {
    QFile blocker(file("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(_create_report_pdf(tenants_report(), "01/01/2025", "31/05/2025",
                                    file("not_a_folder/report.pdf")),
                 ReportExportError);
    QDir().mkpath(file("taken.pdf"));
    EXPECT_THROW(
        _create_report_pdf(tenants_report(), "01/01/2025", "31/05/2025", file("taken.pdf")),
        ReportExportError);
}

TEST_F(ReportExportTest, LongPdfRepeatsTheHeadingOnEveryPage) {
    const QString path = file("long.pdf");
    _create_report_pdf(income_report(300), "01/01/2000", "31/12/2024", path);
    const QStringList pages = pdf_text(path).split('\f', Qt::SkipEmptyParts);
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
    EXPECT_TRUE(filled.first().contains("1.234,50 €"));

    // Without rows only the heading row is written.
    ReportState empty = income_report(0);
    _create_report_pdf(empty, "01/01/2025", "31/01/2025", file("empty.pdf"));
    EXPECT_TRUE(pdf_text(file("empty.pdf")).contains("Εισπράξεις"));
}

} // namespace

// The PDF writer needs the GUI's font system (on the offscreen platform here).
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
