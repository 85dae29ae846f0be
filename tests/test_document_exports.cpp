// Every document the program writes (the seven reports, the tenant statement, the tax year),
// exported through the one export flow from its page or window, in Greek and in English, and
// read back: the PDF's text through poppler's pdftotext (where it exists), the workbook's
// sheet and styles through libzip. Each carries exactly one totals row, and its figures are the page's cards.

#include "support/page_harness.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "base/clock.h"
#include "core/documents/document_files.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "core/oversight/reports.h"
#include "core/oversight/statement.h"
#include "core/oversight/statement_export.h"
#include "core/oversight/tax_year_export.h"
#include "database/settings.h"
#include "screens/page.h"
#include "screens/reports/reports_page.h"
#include "screens/statement/statement_window.h"
#include "screens/tax_year/tax_year_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// Gives back the program's standard output, or an empty string when it can't start, exits with an
// error code or runs longer than 60 seconds. Callers see no difference between these cases and a
// program that printed nothing.
QString run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The wait also returns false for a program that never started, so a missing tool needs no
    // check of its own here.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether the PDF's text can be read back here with poppler's pdftotext (not under Wine, which
// cannot wait for a Linux program); when not, the check is named as skipped and the document
// model's own checks stand alone.
bool pdf_text_readable(const char* check) {
    // The reason is empty when the tool can be used, so an empty text means yes.
    const QString why = testing_support::missing_tool("pdftotext");
    if (why.isEmpty())
        return true;
    // The skip is only logged. QSKIP would end the whole test function, and with it the checks
    // that need no pdftotext.
    qInfo("SKIPPED CHECK: %s: %s", check, qPrintable(why));
    return false;
}

// The lines of the PDF's laid-out text that are a totals row: the label alone in its cell,
// followed by the row's other cells (the notes' "Σύνολο οφειλής: …" are not).
QStringList totals_lines(const QString& pdf, const QString& label) {
    // With -layout the cells of a printed row stay on one line, parted by runs of spaces, and the
    // pattern below depends on that. The final "-" sends the text to standard output.
    const QString text = run_tool("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
    // After the label comes either the end of the line or at least two blanks. "Σύνολο   1.234,50
    // €" matches, while "Σύνολο έτους   1.234,50 €" does not, having one space before its next
    // word. A leading form feed counts as a blank, so a totals row that opens a page is found too.
    // The label is escaped because it is plain text, not a pattern.
    const QRegularExpression row("^\\s*" + QRegularExpression::escape(label) + "(\\s{2,}.*)?$");
    QStringList lines;
    for (const QString& line : text.split('\n'))
        if (row.match(line).hasMatch())
            lines << line;
    return lines;
}

// One cell of a sheet as written: its style, its type and its value or text.
struct SheetCell {
    // Index into the workbook's list of cell formats; a cell written without a style reads as 0.
    int style = 0;
    // The cell's t attribute: "inlineStr" for text written in place, empty for a plain number.
    QString type;
    // The content with its markup removed and its entities decoded, numbers included, so callers
    // convert it themselves.
    QString value;
};

// &amp; is decoded last. Were it first, the text "&amp;lt;" would turn into "&lt;" and then
// wrongly into "<", instead of stopping at "&lt;".
QString unescaped(QString text) {
    return text.replace("&quot;", "\"")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&amp;", "&");
}

// The first sheet of a workbook and the number formats of its styles.
class Sheet {
public:
    // Reads the two parts with patterns instead of an XML parser, so it depends on how the
    // workbook is written: attributes in the order r, s, t, and a row's markup without line
    // breaks. A cell element that closes itself is not matched and later reads as an empty cell.
    explicit Sheet(const QString& path) {
        const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
        static const QRegularExpression row_pattern("<row r=\"(\\d+)\"[^>]*>(.*?)</row>");
        // Captures the column letters, the style, the type and the inner markup. Style and type
        // are optional, and a missing one is captured as an empty string.
        static const QRegularExpression cell_pattern(
            "<c r=\"([A-Z]+)\\d+\"(?: s=\"(\\d+)\")?(?: t=\"(\\w+)\")?>(.*?)</c>");
        for (auto rows = row_pattern.globalMatch(sheet); rows.hasNext();) {
            const auto row = rows.next();
            // The subscript adds the row even when no cell is found in it, so a row without
            // content still counts for empty().
            QMap<QString, SheetCell>& cells = m_rows[row.captured(1).toInt()];
            for (auto found = cell_pattern.globalMatch(row.captured(2)); found.hasNext();) {
                const auto cell = found.next();
                QString content = cell.captured(4);
                // Tags go before the entities are decoded. In the other order a "<" that belongs
                // to the text would be taken for the start of a tag.
                content.remove(QRegularExpression("<[^>]+>"));
                cells.insert(cell.captured(1),
                             {cell.captured(2).toInt(), cell.captured(3), unescaped(content)});
            }
        }
        const QString styles = zip_part(path, "xl/styles.xml");
        // Formats 0 and 14 are built into the workbook standard and are not declared in the styles
        // part, so they are entered by hand before the declared ones are added.
        QMap<int, QString> formats{{0, "General"}, {14, "mm-dd-yy"}};
        static const QRegularExpression format_pattern(
            "<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\"/>");
        for (auto found = format_pattern.globalMatch(styles); found.hasNext();) {
            const auto format = found.next();
            // Quotation marks inside a format code are written as entities, so the code is decoded
            // before it can be compared with the constants of the export.
            formats.insert(format.captured(1).toInt(), unescaped(format.captured(2)));
        }
        // Only the cellXfs block is read. The styles part may hold other xf elements, such as
        // those of cellStyleXfs, and counting them would shift the index that the cells' s
        // attribute refers to.
        const QString xfs = styles.section("<cellXfs", 1).section("</cellXfs>", 0, 0);
        static const QRegularExpression xf_pattern("<xf numFmtId=\"(\\d+)\"");
        // The formats are appended in file order, so the position in the list is the style number.
        // An id that was neither built in nor declared becomes "?", which equals no expected
        // format.
        for (auto found = xf_pattern.globalMatch(xfs); found.hasNext();)
            m_formats << formats.value(found.next().captured(1).toInt(), "?");
    }

    // No row at all was read; check_workbook stops on this before it looks for totals.
    bool empty() const { return m_rows.isEmpty(); }
    // The numbers of the rows holding a text cell `text`.
    QList<int> rows_with(const QString& text) const {
        // Row numbers come out in rising order, since the map is sorted by them. Only cells typed
        // as inline text are compared, so a number that happens to read the same is not a match.
        QList<int> found;
        for (auto row = m_rows.begin(); row != m_rows.end(); ++row)
            for (const SheetCell& cell : row.value())
                if (cell.type == "inlineStr" && cell.value == text) {
                    // One hit is enough: leaving the inner loop keeps a row with the text in two
                    // cells from being listed twice.
                    found << row.key();
                    break;
                }
        return found;
    }
    // A row or column that was not written gives a default cell, with style 0 and an empty type
    // and value, and the lookup adds nothing to the maps. That is how the checks see a blank cell.
    SheetCell cell(int row, const QString& column) const { return m_rows.value(row).value(column); }
    // A style number beyond the list gives an empty string, which fails the comparison with an
    // expected format.
    QString format(const SheetCell& cell) const { return m_formats.value(cell.style); }

private:
    // Keyed by the sheet's row number, counted from 1, then by column letters.
    QMap<int, QMap<QString, SheetCell>> m_rows;
    // The format code of each style, with the style number as the index.
    QStringList m_formats;
};

// Takes a column counted from 0. The letters have no zero digit, hence the n - 1 in both steps: 0
// gives "A", 25 gives "Z", and 26 starts with n = 27, which gives "A", leaves n = 1 and puts
// another "A" in front, so "AA".
QString column_letter(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar('A' + (n - 1) % 26));
    return letters;
}

// The figure a workbook holds for a typed cell: cents, a count, or a date's serial number.
double workbook_value(const core::Cell& cell) {
    // Rates are divided by 100 for the sheet, so a rate of 50 is expected there as 0.5.
    if (cell.kind() == core::ColumnKind::Rate)
        return cell.number_value() / 100.0;
    // Workbook dates count days from 30 December 1899, so 01/01/2025 is 45658. Starting on that
    // day allows for the 29 February 1900 that the serial numbers count although it never existed.
    if (cell.kind() == core::ColumnKind::Date)
        return double(QDate(1899, 12, 30).daysTo(cell.date_value()));
    return cell.number_value();
}

// Checks a workbook against the document it was written from: exactly one totals row per
// table holding the table's totals (money in the € format), and in the rows every money cell
// a number in the € format, every date a date cell, every month the text "MM/YYYY".
void check_workbook(const QString& path, const core::Document& document) {
    const Sheet sheet(path);
    // The macros return from this function only, so a failure here does not stop the test that
    // called it. A caller with more work to do has to ask QTest::currentTestFailed().
    QVERIFY2(!sheet.empty(), qPrintable(path));
    for (const core::DocumentTable& table : document.tables) {
        // The label is looked for in the whole sheet, not just under this table, so two tables of
        // one document must not share a totals label.
        const QList<int> totals = sheet.rows_with(table.totals_label);
        // Also guards first() on the next line, which needs a list that is not empty.
        QCOMPARE(totals.size(), 1);
        const int totals_row = totals.first();
        // The rows are expected to stand directly above their totals, without a gap. With 3 rows
        // and the totals on row 9, the rows start at 6 and the headings are on row 5.
        const int first_row = totals_row - int(table.rows.size());
        // The heading row right above the rows.
        QCOMPARE(sheet.cell(first_row - 1, "A").value, table.columns.first().heading);
        // The expected figures are worked out from the typed document, not from the sheet, so a
        // sum that went wrong in the writer shows up.
        const core::DocumentRow expected = table.totals_row();
        for (int c = 0; c < table.columns.size(); ++c) {
            const QString letter = column_letter(c);
            const core::Cell& total = expected.at(c);
            const SheetCell written = sheet.cell(totals_row, letter);
            // A column without a total must stay blank; a 0 written there is a failure.
            if (total.empty()) {
                QVERIFY2(written.value.isEmpty(), qPrintable(letter));
                continue;
            }
            // Text in the totals row, such as its label, is compared as it stands and has no
            // number to convert.
            if (total.kind() == core::ColumnKind::Text) {
                QCOMPARE(written.value, total.text_value());
                continue;
            }
            // QCOMPARE allows doubles a tiny relative difference, so the trip through decimal text
            // does not cause a failure.
            QCOMPARE(written.value.toDouble(), workbook_value(total));
            if (total.kind() == core::ColumnKind::Money)
                QCOMPARE(sheet.format(written), QString(core::WORKBOOK_MONEY_FORMAT));
        }
        for (int r = 0; r < table.rows.size(); ++r) {
            for (int c = 0; c < table.columns.size(); ++c) {
                // value() gives a default cell where a row is shorter than the list of columns, so
                // short rows are not read past their end.
                const core::Cell& cell = table.rows[r].value(c);
                const SheetCell written = sheet.cell(first_row + r, column_letter(c));
                // The cell's address, such as "C7", for the failure message. It is kept in a
                // variable because QVERIFY2 takes a pointer into it.
                const QByteArray where =
                    QString("%1%2").arg(column_letter(c)).arg(first_row + r).toUtf8();
                if (cell.empty()) {
                    QVERIFY2(written.value.isEmpty(), where);
                    continue;
                }
                switch (cell.kind()) {
                case core::ColumnKind::Money:
                    // A cell without a type attribute is a number. An amount written as text would
                    // look alike on screen but could not be summed.
                    QVERIFY2(written.type.isEmpty(), where);
                    QCOMPARE(written.value.toDouble(), cell.number_value());
                    QCOMPARE(sheet.format(written), QString(core::WORKBOOK_MONEY_FORMAT));
                    break;
                case core::ColumnKind::Date:
                    // Dates are numbers as well; only the format makes them show as dates, so both
                    // the serial number and the format are checked.
                    QVERIFY2(written.type.isEmpty(), where);
                    QCOMPARE(written.value.toDouble(), workbook_value(cell));
                    QCOMPARE(sheet.format(written), QString(core::WORKBOOK_DATE_FORMAT));
                    break;
                case core::ColumnKind::Month:
                    // A month is written as text, so it must carry the text type. The pattern two
                    // lines down is a check apart from month_text: if that function changed its
                    // form, the comparison alone would still pass.
                    QCOMPARE(written.type, QString("inlineStr"));
                    QCOMPARE(written.value, core::month_text(cell.date_value()));
                    QVERIFY(QRegularExpression("^\\d\\d/\\d{4}$").match(written.value).hasMatch());
                    break;
                case core::ColumnKind::Text:
                    QCOMPARE(written.value, cell.text_value());
                    break;
                default:
                    // The remaining kinds, rates among them, must be numbers with the right value;
                    // their format is not compared.
                    QVERIFY2(written.type.isEmpty(), where);
                    QCOMPARE(written.value.toDouble(), workbook_value(cell));
                    break;
                }
            }
        }
    }
}

// With CASOVEL_SHOTS set, the first pages of the PDF as pictures in that folder, for the eye.
void keep_pictures(const QString& pdf, const QString& name) {
    // Without the variable nothing is drawn, so ordinary runs neither need pdftoppm nor leave
    // files behind.
    const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Waits for the program and ignores its result: a missing pdftoppm costs the pictures, not the
    // test. The name is only a prefix, to which pdftoppm adds the page number.
    QProcess::execute("pdftoppm",
                      {"-png", "-r", "80", "-f", "1", "-l", "3", pdf, QDir(folder).filePath(name)});
}

// Writes the document once more, straight through the writer, for its record of the page.
core::PdfRecord pdf_record(const core::Document& document) {
    // The folder and the PDF in it are deleted on return; only the record outlives the call.
    QTemporaryDir folder;
    return core::write_document_pdf(document, folder.filePath("record.pdf"));
}

// The result of the insert is used as the new row's id, which init() passes on to the contracts
// and expenses.
qint64 add_property(const QString& code, const QString& address) {
    return execute("INSERT INTO properties (code, property_type, address, square_meters) "
                   "VALUES (?, 'apartment', ?, 85.5)",
                   {code, address});
}

// Without a company the default QVariant is bound, which stores NULL and not an empty text.
qint64 add_tenant(const QString& name, const QVariant& company = QVariant()) {
    return execute("INSERT INTO tenants (full_name, company_name, tax_number) VALUES (?, ?, "
                   "'123456789')",
                   {name, company});
}

// The increase value 3, its 12 months, the 2 months of deposit and the 800 paid are fixed in the
// statement. Tests vary only the kind of increase and its first date.
qint64 add_contract(qint64 property, qint64 tenant, double rent, const QString& start,
                    const QString& end, int duty, const QString& increase,
                    const QVariant& first_increase) {
    // The values are bound by position, and the order differs from the parameters: first_increase
    // comes before duty, as in the column list.
    return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "first_increase_date, digital_duty_enabled, deposit_months, deposit_paid) "
                   "VALUES (?, ?, ?, ?, ?, ?, 3, 12, ?, ?, 2, 800)",
                   {property, tenant, start, end, rent, increase, first_increase, duty});
}

// Month and date are both strings and easy to swap: the month comes before the amount, the date
// after it.
void pay(qint64 contract, const QString& month, double amount, const QString& date) {
    execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
            "payment_method) VALUES (?, ?, ?, ?, 'bank_transfer')",
            {contract, date, amount, month});
}

} // namespace

// Each test gets a new harness and the same small set of data from init(). A test sets the
// language, opens its page or window, queues the path the save dialog will answer with, and clicks
// the export button. It then compares three things: the labels on the screen, the document the
// core builds from the same data, and the file read back. Tests share nothing but the language and
// the clock, which hold for the whole process and which cleanup() puts back.
class DocumentExportsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // The contract on A1, with the digital duty, a percentage increase and three payments of 2025.
    qint64 m_first = 0;
    // The contract on B2, without the duty; the statement test exports this one.
    qint64 m_second = 0;

    // A label that does not exist gives a text such as "<no duty_card_value>", so the comparison
    // fails and names the missing widget, where a null pointer would crash the run.
    QString label(QWidget* root, const QString& name) {
        auto* found = root->findChild<QLabel*>(name);
        return found ? found->text() : QString("<no %1>").arg(name);
    }
    // The placeholder is never written; it only serves to find the harness's folder, where the
    // exports go.
    QString out(const QString& name) {
        return QFileInfo(m_harness->user_file("placeholder")).dir().filePath(name);
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Qt Test calls this before each test function.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        // The clock is fixed so that what counts as due does not depend on the day the tests run.
        core::set_now(QDateTime(QDate(2025, 5, 20), QTime(14, 5, 9)));
        core::set_setting("owner_name", "Ελένη Ιδιοκτήτρια");
        core::set_setting("owner_tax_number", "111222333");
        const qint64 a = add_property("A1", "Ερμού 5, Αθήνα");
        const qint64 b = add_property("B2", "Σταδίου 10");
        const qint64 george = add_tenant("Παπαδόπουλος Γιώργος");
        const qint64 helen = add_tenant("Κωνσταντίνου Ελένη", "Αλφα ΑΕ");
        m_first = add_contract(a, george, 1234.5, "15/03/2024", "14/03/2026", 1, "percentage",
                               "01/03/2025");
        m_second =
            add_contract(b, helen, 650.0, "01/02/2024", "31/01/2027", 0, "fixed", "01/04/2025");
        // The payment date is built from the month: "01/2025" gives "05/01/2025".
        for (const char* month : {"01/2025", "02/2025", "03/2025"})
            pay(m_first, month, 1278.94, "05/" + QString(month).left(2) + "/2025");
        // The first February of the contract is paid in full, and March 2025 only in part, with
        // 300 of a rent of 650.
        pay(m_second, "02/2024", 650.0, "03/02/2024");
        pay(m_second, "03/2025", 300.0, "04/03/2025");
        // There is no month 13/2024, so this payment belongs to no month of the contract. It is
        // still money received, and the statement test needs it in the sum paid.
        pay(m_second, "13/2024", 20.0, "04/03/2025");
        // Both expenses fall in 2024, the year that the tax year test exports. Together they make
        // 120.50 + 80.25 = 200.75.
        execute("INSERT INTO expenses (property_id, expense_date, category, amount) "
                "VALUES (?, '10/06/2024', 'Επισκευές', 120.5)",
                {a});
        execute("INSERT INTO expenses (property_id, expense_date, category, amount) "
                "VALUES (?, '11/07/2024', 'Κοινόχρηστα', 80.25)",
                {b});
    }

    // Runs after a failed test too, so an early return cannot leave English or a fixed clock to
    // the next one.
    void cleanup() {
        m_harness.reset();
        core::clear_now();
        core::set_language("el");
    }

    void every_report_kind_in_both_languages() {
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            // Opened after the language is set, and again for the second language, so that its
            // texts are made in that language.
            auto* page = m_harness->open<ui::ReportsPage>(ui::show_reports);
            auto* kinds = m_harness->child<QComboBox>("kind_combo");
            for (const QString& kind : core::report_kinds()) {
                const QByteArray trace = (QString(language) + " " + kind).toUtf8();
                // Found by the kind stored with the entry, since the visible text changes with the
                // language.
                kinds->setCurrentIndex(kinds->findData(kind));
                m_harness->click("generate_button");
                // Makes sure the report on the page is the one just chosen, not the one left from
                // the round before.
                QCOMPARE(page->report().title, kind);
                // Read after the report is generated, as the exact texts on the cards, so that
                // they can be looked for in the PDF.
                const QString cards[] = {
                    label(page, "expected_card_value"), label(page, "received_card_value"),
                    label(page, "balance_card_value"), label(page, "duty_card_value")};
                // Built from the page's own report, so it stands for what both exports should
                // contain.
                const core::Document document = core::report_document(page->report(), {});
                const core::DocumentTable& table = document.tables.at(0);
                const core::DocumentRow totals = table.totals_row();
                QVERIFY2(!totals.isEmpty(), trace);

                const QString pdf = out(QString("report_%1.pdf").arg(language));
                // The answer has to be queued before the click, because the export asks for its
                // path while the click is being handled.
                m_harness->dialogs.files.enqueue({pdf});
                m_harness->click("pdf_button");
                QVERIFY2(QFileInfo::exists(pdf), trace);
                if (pdf_text_readable("the report's totals row as printed")) {
                    const QStringList lines = totals_lines(pdf, core::tr_text("Σύνολο"));
                    QVERIFY2(lines.size() == 1, trace + "\n" + lines.join('\n').toUtf8());
                    // The totals row shows every total of the core, and the cards' figures
                    // where a column totals to a card.
                    for (int c = 1; c < totals.size(); ++c) {
                        if (totals[c].empty())
                            continue;
                        // Formatted by the core's own function, so the search is for the text as
                        // it is printed, separators and currency sign included.
                        const QString figure = core::cell_text(totals[c]);
                        QVERIFY2(lines.first().contains(figure), trace + " " + figure.toUtf8());
                        // Money totals that are given, rather than summed from the rows, must also
                        // appear on one of the four cards. Summed totals need no card.
                        if (table.columns[c].total == core::TotalRule::Given &&
                            totals[c].kind() == core::ColumnKind::Money)
                            QVERIFY2(std::find(std::begin(cards), std::end(cards), figure) !=
                                         std::end(cards),
                                     trace + " " + figure.toUtf8());
                    }
                }
                // The next kind uses the same name. With the old file left in place, the check
                // that it exists would pass even if nothing had been written.
                QFile::remove(pdf);
                const core::PdfRecord record = pdf_record(document);
                QVERIFY2(record.smallest_point_size >= 8.0, trace);
                QCOMPARE(record.totals_rows, 1);

                const QString xlsx = out(QString("report_%1.xlsx").arg(language));
                m_harness->dialogs.files.enqueue({xlsx});
                m_harness->click("excel_button");
                QVERIFY2(QFileInfo::exists(xlsx), trace);
                check_workbook(xlsx, document);
                // check_workbook can only return from itself, so its failure is picked up here.
                // The language and kind are added and the loop stops.
                if (QTest::currentTestFailed())
                    QFAIL(trace.constData());
                QFile::remove(xlsx);
            }
        }
    }

    void statement_in_both_languages() {
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            auto* shown =
                ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_second);
            QVERIFY(shown);
            // Refers into the open window, so neither it nor anything read through it may be used
            // after the window is deleted at the end of the round.
            const core::ContractStatement& statement = *shown->statement();
            const core::Document document = core::statement_document(statement);
            // The cards: due (0) and balance (4).
            const QString due = label(shown, "statement_total_value_0");
            const QString balance = label(shown, "statement_total_value_4");
            // The cards must show exactly what the core's figures give when formatted, without
            // sums of their own.
            QCOMPARE(due, core::money_text(statement.due_cents));
            QCOMPARE(balance, core::money_text(statement.balance_cents));

            const QString pdf = out(QString("statement_%1.pdf").arg(language));
            m_harness->dialogs.files.enqueue({pdf});
            QTest::mouseClick(shown->findChild<QPushButton*>("statement_pdf_button"),
                              Qt::LeftButton);
            QVERIFY(QFileInfo::exists(pdf));
            keep_pictures(pdf, QString("statement_%1").arg(language));
            // The flow speaks the interface language: the success and its offer.
            QCOMPARE(m_harness->dialogs.last_text(),
                     core::tr_text("Το PDF αποθηκεύτηκε:\n%1").arg(QDir::toNativeSeparators(pdf)));
            // The list that went with the last message: open the file, or open its folder, in this
            // order.
            QCOMPARE(m_harness->dialogs.choice_lists.last(),
                     QStringList({core::tr_text("Άνοιγμα αρχείου"),
                                  core::tr_text("Άνοιγμα φακέλου")}));
            // Paid: every payment of the contract, so that due less paid is the balance.
            const qint64 paid =
                statement.paid_months_cents + statement.advance_cents + statement.unmatched_cents;
            // For this contract the payments are 650, 300 and 20, so 970.00 in all, whichever of
            // the three parts each falls into.
            QCOMPARE(statement.due_cents - paid, statement.balance_cents);
            if (pdf_text_readable("the statement's totals row as printed")) {
                const QStringList lines = totals_lines(pdf, core::tr_text("Σύνολο"));
                QVERIFY2(lines.size() == 1, qPrintable(lines.join('\n')));
                // Due, balance and paid are all looked for in the same printed line, so figures
                // elsewhere on the page do not count.
                QVERIFY2(lines.first().contains(due), qPrintable(lines.first()));
                QVERIFY2(lines.first().contains(balance), qPrintable(lines.first()));
                QVERIFY(lines.first().contains(core::money_text(paid)));
            }
            const core::PdfRecord record = pdf_record(document);
            QVERIFY(record.smallest_point_size >= 8.0);
            QCOMPARE(record.totals_rows, 1);

            const QString xlsx = out(QString("statement_%1.xlsx").arg(language));
            m_harness->dialogs.files.enqueue({xlsx});
            QTest::mouseClick(shown->findChild<QPushButton*>("statement_excel_button"),
                              Qt::LeftButton);
            QVERIFY(QFileInfo::exists(xlsx));
            check_workbook(xlsx, document);
            // A failure names the path and the reason, in the interface language.
            const QString blocked = out(QString("blocked_%1.pdf").arg(language));
            // A folder with the PDF's name makes the write fail, since a file cannot take the
            // place of a folder.
            QDir().mkpath(blocked);
            m_harness->dialogs.files.enqueue({blocked});
            QTest::mouseClick(shown->findChild<QPushButton*>("statement_pdf_button"),
                              Qt::LeftButton);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
            const QString failure = m_harness->dialogs.last_text();
            // The message is built in lines: the heading, the path in the system's own form, then
            // the reason, which is checked separately below.
            QVERIFY2(failure.startsWith(core::tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" +
                                        QDir::toNativeSeparators(blocked) + "\n"),
                     qPrintable(failure));
            QVERIFY2(failure.contains(core::tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.")),
                     qPrintable(failure));
            shown->close();
            // Deleted at once, so that the next language starts with a window of its own.
            delete shown;
        }
    }

    void tax_year_in_both_languages() {
        // Replaces the clock of init() before the page opens, because this test needs the page to
        // start on 2024.
        core::set_now(QDateTime(QDate(2025, 2, 10), QTime(9, 0)));
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            auto* page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year);
            QCOMPARE(page->chosen_year(), 2024);
            const core::Document document = core::tax_year_form_document(*page->form());
            // The figures of the year as shown. Each has to turn up in the contracts' totals rows
            // further down.
            const QString cards[] = {
                label(page, "rent_due_card_value"), label(page, "duty_card_value"),
                label(page, "received_card_value"), label(page, "uncollected_card_value")};

            const QString pdf = out(QString("tax_%1.pdf").arg(language));
            m_harness->dialogs.files.enqueue({pdf});
            m_harness->click("pdf_button");
            QVERIFY(QFileInfo::exists(pdf));
            keep_pictures(pdf, QString("tax_%1").arg(language));
            const core::PdfRecord record = pdf_record(document);
            QVERIFY(record.smallest_point_size >= 8.0);
            // The contracts, the uncollected months, the estimate and the expenses (no rent of
            // an earlier year was collected in 2024).
            QCOMPARE(record.totals_rows, 4);
            // The contracts' totals row, once per band of columns the table is printed in
            // (the other three tables fit one band each), holds the cards' figures.
            if (pdf_text_readable("the tax year's totals rows as printed")) {
                const QStringList lines = totals_lines(pdf, core::tr_text("Σύνολο έτους"));
                // Three bands belong to the other tables, and the rest to the contracts. A record
                // of 5 bands would mean 2 printed "Σύνολο έτους" lines.
                QCOMPARE(lines.size(), record.bands - 3);
                // One band holds only some of the columns, so the cards' figures may be spread
                // over several lines and are looked for in all of them together.
                const QString joined = lines.join('\n');
                for (const QString& card : cards)
                    QVERIFY2(joined.contains(card), qPrintable(card + "\n" + joined));
                // No second totals row made up under the year's.
                const QStringList expenses = totals_lines(pdf, core::tr_text("Σύνολο"));
                // One line only, that of the expenses. In Greek the year's label starts with the
                // same word, but the single space after it keeps it out of this count.
                QCOMPARE(expenses.size(), 1);
                QVERIFY2(expenses.first().contains(label(page, "expenses_card_value")),
                         qPrintable(expenses.first()));
            }

            const QString xlsx = out(QString("tax_%1.xlsx").arg(language));
            m_harness->dialogs.files.enqueue({xlsx});
            m_harness->click("excel_button");
            QVERIFY(QFileInfo::exists(xlsx));
            check_workbook(xlsx, document);
            // The monthly rent, from and to, as two numbers.
            const Sheet sheet(xlsx);
            // Sheet rows are counted from 1, so the 0 given for an empty list means that the
            // heading was not found.
            const int heading = sheet.rows_with(core::tr_text("Μηνιαίο μίσθωμα από")).value(0);
            QVERIFY(heading > 0);
            // L is the twelfth column. The letter is fixed here, so adding or moving a column
            // before it in the form's table means changing this line.
            QCOMPARE(sheet.cell(heading, "L").value, core::tr_text("Μηνιαίο μίσθωμα έως"));
        }
    }

    // A PDF of many columns never shrinks its text: it wraps, and what still does not fit
    // goes on in a second band of columns, the first column and the headings repeated.
    void wide_tables_keep_their_size_in_bands() {
        core::Document document;
        document.title = "Πλατύς πίνακας";
        core::DocumentTable table;
        table.totals_label = "Σύνολο";
        // One text column without a total and 23 money columns that are summed, far more than fit
        // across a page.
        for (int c = 0; c < 24; ++c)
            table.columns.append({QString("Στήλη %1").arg(c + 1),
                                  c == 0 ? core::ColumnKind::Text : core::ColumnKind::Money,
                                  c == 0 ? core::TotalRule::None : core::TotalRule::Sum});
        // Only three rows, so "Γραμμή 1" cannot also be found inside a "Γραμμή 10" when the bands
        // are counted.
        for (int r = 0; r < 3; ++r) {
            core::DocumentRow row{core::Cell::text(QString("Γραμμή %1").arg(r + 1))};
            for (int c = 1; c < 24; ++c)
                row << core::Cell::money_cents(123456789 + c);
            table.rows.append(row);
        }
        document.tables.append(table);
        QTemporaryDir folder;
        const QString pdf = folder.filePath("wide.pdf");
        const core::PdfRecord record = core::write_document_pdf(document, pdf);
        // An exact match, where the other tests accept 8 or more: this table is wide enough to
        // bring the text down to the smallest size, and it must stop there.
        QCOMPARE(record.smallest_point_size, 8.0);
        QVERIFY(record.bands >= 2);
        // A band starts on a page of its own, so there can't be fewer pages than bands.
        QVERIFY(record.pages >= record.bands);
        if (!pdf_text_readable("the wide table's columns as printed"))
            return;
        const QString text = run_tool("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        for (int c = 1; c <= 24; ++c)
            QVERIFY2(text.contains(QString("Στήλη %1").arg(c)), qPrintable(QString::number(c)));
        // The first column leads every band.
        QCOMPARE(text.count("Γραμμή 1"), record.bands);
        // The second column holds 123456790 cents in each of the three rows. It is not repeated in
        // later bands, and its total is a different figure, so the text appears three times.
        QCOMPARE(text.count("1.234.567,90 €"), 3);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(DocumentExportsTest)
#include "test_document_exports.moc"
