/*
 * Exercises the spreadsheet import from file to database. A typical test writes an XLSX or CSV
 * file into a temporary directory, has it planned into an ImportPlan with one outcome per data
 * row, commits the plan and then compares the stored rows through SQL. Planning reads the database
 * to recognise stored records but leaves it unchanged; writing is the business of commit_import,
 * whose second argument chooses between all-or-nothing and leaving refused rows out. Other tests
 * stop at the readers and look at cells, limits and error messages. Messages and template headings
 * follow the current interface language, so tests that need a given language set it for a scope
 * before producing the text.
 */
#include "import_fixture.h"
#include "support/temp_data.h"

#include "base/i18n.h"
#include "core/import/spreadsheet_import.h"
#include "core/import/workbook_reader.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads have to live in the
// namespace of the Qt types. These macros open that namespace when Qt is built with one and expand
// to nothing otherwise.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// A plain function wins over GoogleTest's generic container printer, so a list is shown as one
// line with " ; " between its items.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(" ; ").toStdString() << ']';
}
QT_END_NAMESPACE

using namespace core::import;
using namespace import_fixture;

namespace {

// Switches the interface language for one scope and puts the former one back in the destructor.
// The restore also happens when an ASSERT returns early or an exception leaves the scope, so a
// failing test does not pass its language on to the next one.
class LanguageGuard {
public:
    // The old language is taken in the initialiser list, which runs before the body changes it.
    // Reading it after set_language would make the destructor restore the wrong one.
    explicit LanguageGuard(const char* language) : m_before(core::get_language()) {
        core::set_language(language);
    }
    ~LanguageGuard() { core::set_language(m_before); }

private:
    QString m_before;
};

// A query that matches no row has to come back as a null QVariant: AmountsDatesAndCellKinds tells
// a refused contract from a stored one by isNull().
QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    core::Connection connection = core::get_connection();
    return connection.scalar(sql, values);
}

// The table name is pasted into the statement because SQL parameters cannot stand for identifiers.
// Pass literal names here, not text read from a file.
qint64 count(const char* table) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

// The id is asked of the same connection that ran the statement, since SQLite keeps the last
// inserted row id per connection. After a statement that inserts nothing, such as CREATE TRIGGER,
// the result has no meaning and is ignored by the callers.
qint64 execute(const QString& sql, std::initializer_list<QVariant> values = {}) {
    core::Connection connection = core::get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

// Reduces a plan to its outcomes in plan order, so that one comparison checks the number of rows,
// their order and each result.
QVector<Outcome> outcomes(const ImportPlan& plan) {
    QVector<Outcome> result;
    for (const RowOutcome& row : plan.rows)
        result << row.outcome;
    return result;
}

// Returns a copy of the row, which therefore stays usable after the plan is gone. Callers assert
// that it holds a value before they dereference it.
std::optional<RowOutcome> first_refused(const ImportPlan& plan) {
    for (const RowOutcome& row : plan.rows)
        if (row.outcome == Outcome::Refused)
            return row;
    return std::nullopt;
}

// Gives each test a temporary directory on top of the database that DatabaseTest sets up. Tests
// rely on starting with empty tables: some insert a contract with property_id 1 straight after the
// first property, others expect counts of zero at the end.
class ImportTest : public testing_support::DatabaseTest {
protected:
    QString path(const QString& name) const { return m_files.filePath(name); }
    // Writes the sheets to a workbook and plans it. The check is an EXPECT because a GoogleTest
    // ASSERT returns without a value and cannot be used in a function that returns one. A second
    // call under the same name replaces the first file, so a test that needs both passes another
    // name.
    ImportPlan plan_of(const QVector<FixtureSheet>& sheets, const QString& name = "book.xlsx") {
        const QString file = path(name);
        EXPECT_TRUE(write_workbook(file, sheets));
        return plan_file(file, RecordKind::Properties);
    }
    // The message of the ImportError that reading `file` throws (empty when none is thrown).
    static QString refusal(const QString& file, RecordKind kind = RecordKind::Properties) {
        // Exceptions of types unrelated to ImportError pass through and fail the test. If the file
        // is accepted, the result is empty, and the callers' checks for a piece of the message
        // then fail too.
        try {
            plan_file(file, kind);
        } catch (const ImportError& error) {
            return error.message();
        }
        return QString();
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_files;
};

} // namespace

// ---- Template ----------------------------------------------------------------------------

TEST_F(ImportTest, TemplateRoundTripInBothLanguages) {
    // Writing, reading and planning share one guard, because the expected sheet names and headings
    // come from tr_text and must be in the language the template was written in.
    for (const char* language : {"el", "en"}) {
        LanguageGuard guard(language);
        const QString file = path(QStringLiteral("template_%1.xlsx").arg(language));
        write_import_template(file);
        const Workbook workbook = read_xlsx(file);
        // An ASSERT, as the lines below index the sheets up to 5 and would run out of bounds on a
        // shorter list.
        ASSERT_EQ(workbook.sheets.size(), 6);
        EXPECT_EQ(workbook.sheets[0].name, core::tr_text("Ακίνητα"));
        EXPECT_EQ(workbook.sheets[0].rows[0].cells[0].text, core::tr_text("Κωδικός"));
        EXPECT_EQ(workbook.sheets[4].name, core::tr_text("Ποσοστά ιδιοκτητών"));
        EXPECT_EQ(workbook.sheets[5].name, core::tr_text("Οδηγίες"));

        // The example rows name each other, so the template as it comes is an import (the
        // example property is co-owned half and half: two rows of shares).
        const ImportPlan plan = plan_workbook(workbook);
        // Four sheets give one example row each and the shares sheet gives two, which makes 6. The
        // sheet of instructions at index 5 adds no outcome.
        EXPECT_EQ(outcomes(plan), QVector<Outcome>(6, Outcome::New)) << language;
    }

    // Filled: the headings read from the template, more rows below them, written anew.
    const QString file = path("filled.xlsx");
    {
        // The inner scope ends the English setting once the template is written. The remaining
        // steps run in the language in force before, so English headings are read under a setting
        // that did not produce them.
        LanguageGuard guard("en");
        write_import_template(path("blank.xlsx"));
    }
    const Workbook blank = read_xlsx(path("blank.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    // Copies the first four sheets and leaves out the owner shares (index 4) and the instructions
    // (index 5).
    for (int s = 0; s < 4; ++s) {
        const Sheet& source = blank.sheets[s];
        lxw_worksheet* sheet = workbook_add_worksheet(book, source.name.toUtf8().constData());
        for (int r = 0; r < source.rows.size(); ++r) {
            for (const Cell& cell : source.rows[r].cells) {
                // The reader keeps just the cells with a value, so a cell's place in the list is
                // not its column. Using the loop position instead would shift values to the left
                // after each gap.
                const int c = cell.column;
                // Numbers are written as number cells, since text amounts go through separate
                // rules about separators and decimals.
                if (cell.kind == Cell::Kind::Number)
                    worksheet_write_number(sheet, r, c, cell.number, nullptr);
                else if (!cell.empty())
                    worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), nullptr);
            }
        }
        // In the copied sheet the headings are at row 0 and the example payment at row 1, so row 2
        // is the first free one. libxlsxwriter counts rows and columns from zero.
        if (s == 3) {
            // A second payment of the example contract, for April.
            worksheet_write_string(sheet, 2, 0, "1", nullptr);
            // Columns 1 to 4 stay empty: the contract number in column 0 is enough to find the
            // contract. The Greek payment method further down, under English headings, shows that
            // values may be in either language.
            worksheet_write_string(sheet, 2, 5, "04/2025", nullptr);
            worksheet_write_string(sheet, 2, 6, "03/04/2025", nullptr);
            worksheet_write_number(sheet, 2, 7, 673.4, nullptr);
            worksheet_write_string(sheet, 2, 8, "Μετρητά", nullptr);
        }
    }
    // libxlsxwriter assembles the file in workbook_close and also frees the workbook there. The
    // file cannot be read before this call, and book must not be used after it.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const ImportPlan plan = plan_file(file, RecordKind::Properties);
    // One row in each of the four copied sheets and the added April payment make 5.
    EXPECT_EQ(outcomes(plan), QVector<Outcome>(5, Outcome::New));
    const ImportSummary summary = commit_import(plan, true);
    EXPECT_EQ(summary.added[int(RecordKind::Payments)], 2);
    // In SQL, || gives NULL as soon as one part is NULL. A column left unset therefore turns the
    // whole text empty and fails the comparison, instead of going unnoticed.
    EXPECT_EQ(scalar("SELECT property_type || '|' || status || '|' || square_meters FROM "
                     "properties")
                  .toString(),
              "apartment|available|85.0");
    EXPECT_EQ(scalar("SELECT increase_type || '|' || increase_value || '|' || "
                     "first_increase_date || '|' || digital_duty_enabled || '|' || deposit_paid "
                     "FROM contracts")
                  .toString(),
              "percentage|3.0|01/03/2026|1|1300.0");
    // group_concat takes rows in the order it receives them, so the subquery sorts by id first.
    // The example payment then comes before the added one.
    EXPECT_EQ(scalar("SELECT group_concat(payment_method || ' ' || amount, ', ') FROM "
                     "(SELECT * FROM payments ORDER BY id)")
                  .toString(),
              "bank_deposit 673.4, cash 673.4");
}

// ---- Headings, codes and values --------------------------------------------------------

TEST_F(ImportTest, GreekAndEnglishHeadingsInAnyOrder) {
    // The kind of each sheet follows from its headings and not from its name: "Φύλλο2" is read as
    // tenants although plan_of passes Properties. Heading order, letter case and the asterisk
    // after "Code" make no difference, and values may mix Greek and English labels.
    const ImportPlan plan = plan_of({
        {"Sheet1",
         {{"Status", "Address", "Remarks", "Property type", "Code *"},
          {"Rented", "Ermou 1", "x", "apartment", "P1"},
          {"", "Ermou 2", "", "Κατάστημα", "P2"},
          {"Υπό συντήρηση", "Ermou 3", "", "Parking space", "P3"}}},
        {"Φύλλο2",
         {{"Τηλέφωνο", "ονοματεπώνυμο", "ΑΦΜ", "Επωνυμία εταιρείας"},
          {"210", "Άννα Β.", "#123", "Α.Ε."}}},
    });
    EXPECT_EQ(outcomes(plan), QVector<Outcome>(4, Outcome::New));
    commit_import(plan, true);
    // Labels of both languages end up as the same neutral codes. P2 has an empty status and is
    // stored as available.
    EXPECT_EQ(scalar("SELECT group_concat(code || ':' || property_type || ':' || status, ' ') "
                     "FROM (SELECT * FROM properties ORDER BY id)")
                  .toString(),
              "P1:apartment:rented P2:shop:available P3:parking:maintenance");
    // The tax number came from a number cell and is stored as the plain text 123, without a
    // decimal part.
    EXPECT_EQ(scalar("SELECT full_name || '|' || tax_number || '|' || company_name || '|' || "
                     "phone FROM tenants")
                  .toString(),
              "Άννα Β.|123|Α.Ε.|210");
}

// Gives each case a property and a contract of its own, then commits with refused rows left out. A
// refused case therefore shows as a missing contract, without disturbing the others.
TEST_F(ImportTest, AmountsDatesAndCellKinds) {
    // Rent and start date vary together so that each refusal has one cause. "1.234,56" and
    // "1234.56" are both 1234.56, whereas "1.200" is refused as having three decimals and is not
    // taken for 1200. The number 523.18000000000006 is rounded to 523.18, but 12.345 is no such
    // rounding error and is refused. The date serial 45717 stands for 01/03/2025.
    static const struct {
        const char* rent;
        const char* start;
        // Holds the rent expected in the database, or nothing when the row must not be stored.
        std::optional<double> stored; // none: refused
    } cases[] = {
        {"#523.18000000000006", "01/03/2025", 523.18},
        {"1.234,56", "01/03/2025", 1234.56},
        {"1234.56", "01/03/2025", 1234.56},
        {"=B2*2|650", "01/03/2025", 650},
        {"~700,5", "#45717", 700.5},
        {"$800", "~2025-03-01T00:00:00", 800},
        {"1.200", "01/03/2025", std::nullopt},
        {"#12.345", "01/03/2025", std::nullopt},
        {"!#DIV/0!", "01/03/2025", std::nullopt},
        {"abc", "01/03/2025", std::nullopt},
        {"#650", "31/02/2025", std::nullopt},
        {"#-5", "01/03/2025", std::nullopt},
    };
    Rows contracts = {{"Κωδικός ακινήτου", "Ενοικιαστής", "Ημερομηνία έναρξης", "Ημερομηνία λήξης",
                       "Αρχικό μηνιαίο ενοίκιο", "Ψηφιακό Τέλος Συναλλαγής"}};
    Rows properties = {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}};
    int number = 0;
    for (const auto& c : cases) {
        // The increment comes first, so codes run from P1 and number is already the case's own
        // number when the contract row is built below.
        const QString code = QStringLiteral("P%1").arg(++number);
        properties.append({code, "Διαμέρισμα", "Οδός"});
        // Odd cases carry a boolean cell for the digital duty and even ones the word "Όχι", so
        // both forms of the flag are read along the way.
        contracts.append({code, "Τ", c.start, "28/02/2027", c.rent, number % 2 ? "?1" : "Όχι"});
    }
    const ImportPlan plan = plan_of({{"Ακίνητα", properties},
                                     {"Ενοικιαστές", {{"Ονοματεπώνυμο"}, {"Τ"}}},
                                     {"Συμφωνητικά", contracts}});
    // Passing false is needed here: the plan contains refused contracts, and true would throw
    // without storing the good ones.
    commit_import(plan, false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString code = QStringLiteral("P%1").arg(i + 1);
        const QVariant rent =
            scalar("SELECT c.monthly_rent FROM contracts c JOIN properties p ON p.id = "
                   "c.property_id WHERE p.code = ?",
                   {code});
        // An accepted case also has its start date checked in stored form, whatever form the cell
        // had. The flag follows the parity used when the rows were built: for i = 1 the code is
        // P2, its cell said "Όχι", and (1 + 1) % 2 gives 0.
        if (cases[i].stored) {
            EXPECT_DOUBLE_EQ(rent.toDouble(), *cases[i].stored) << cases[i].rent;
            EXPECT_EQ(scalar("SELECT c.start_date || '|' || c.digital_duty_enabled FROM "
                             "contracts c JOIN properties p ON p.id = c.property_id WHERE "
                             "p.code = ?",
                             {code})
                          .toString(),
                      QString("01/03/2025|%1").arg((i + 1) % 2))
                << cases[i].rent;
        } else {
            // The join finds no contract for a refused case, so the value is null.
            EXPECT_TRUE(rent.isNull()) << cases[i].rent;
        }
    }
    // The reasons name the column and say what is wrong.
    LanguageGuard english("en");
    // Planned while the guard is active, because the reason is put into words during planning. The
    // sheet and column names below stay Greek, as they are quoted from the file.
    const ImportPlan again = plan_of(
        {{"Ακίνητα", {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}, {"Z", "Διαμέρισμα", "Οδός"}}},
         {"Ενοικιαστές", {{"Ονοματεπώνυμο"}, {"Τ"}}},
         {"Συμφωνητικά", {contracts[0], {"Z", "Τ", "01/03/2025", "28/02/2027", "1.200", ""}}}},
        "again.xlsx");
    const std::optional<RowOutcome> refused = first_refused(again);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->sheet, "Συμφωνητικά");
    // Rows are numbered as a spreadsheet shows them, with the headings in row 1, so the first data
    // row is 2.
    EXPECT_EQ(refused->row, 2);
    EXPECT_EQ(refused->column, "Αρχικό μηνιαίο ενοίκιο");
    EXPECT_EQ(refused->reason, "The amount has more than two decimals: 1.200");
}

// Covers how contracts find their property and tenant, and payments their contract, either in the
// same file or in the database. It also checks that a refused row takes with it the rows that
// depend on it.
TEST_F(ImportTest, RowsNameEachOtherAndTheDatabase) {
    execute("INSERT INTO properties (code, property_type, address) VALUES ('DB-1', 'shop', 'x')");
    const qint64 tenant = execute("INSERT INTO tenants (full_name, tax_number) VALUES "
                                  "('Ελένη', '999')");
    // The stored dates lack leading zeros on purpose. Contract #9 in the file gives the same dates
    // as 01/01/2024 and 31/12/2026 and must still be recognised as this one, which requires
    // comparing dates and not their text. The property id 1 is that of DB-1, the first row in an
    // empty table.
    const qint64 stored_contract =
        execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                "monthly_rent) VALUES (1, ?, '1/1/2024', '31/12/2026', 400)",
                {tenant});
    // Two tenants with one name make a reference by name ambiguous. The row that uses it has to be
    // refused instead of being given to either of them.
    execute("INSERT INTO tenants (full_name) VALUES ('Διπλός'), ('Διπλός')");

    // Payments name contracts by the number the file gives them or by a database id. #7 leads to a
    // new contract, #9 to the stored contract that its row matches, and the last but one uses the
    // stored id directly. The name "ελένη" finds "Ελένη" regardless of case.
    const ImportPlan plan = plan_of({
        {"Ακίνητα",
         {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"},
          {"N-1", "Κατοικία", "Οδός"},
          {"N-2", "house", "Οδός"}}},
        {"Συμφωνητικά",
         {{"Αριθμός συμφωνητικού", "Κωδικός ακινήτου", "ΑΦΜ ενοικιαστή", "Ενοικιαστής",
           "Ημερομηνία έναρξης", "Ημερομηνία λήξης", "Αρχικό μηνιαίο ενοίκιο",
           "Τύπος αναπροσαρμογής", "Τιμή αύξησης"},
          {"#7", "N-1", "999", "", "01/01/2025", "31/12/2025", "#500", "Σταθερή αύξηση ποσού",
           "#20"},
          {"#8", "NOPE", "999", "", "01/01/2025", "31/12/2025", "#500", "", ""},
          {"#9", "DB-1", "", "ελένη", "01/01/2024", "31/12/2026", "#400", "", ""},
          {"", "N-1", "", "Διπλός", "01/01/2025", "31/12/2025", "#500", "", ""},
          {"", "N-2", "999", "", "01/01/2025", "01/01/2025", "#500", "", ""},
          {"", "N-2", "999", "", "01/01/2025", "31/12/2025", "#500", "scheduled", ""}}},
        {"Πληρωμές",
         {{"Αριθμός συμφωνητικού", "Μήνας πληρωμής", "Ημερομηνία πληρωμής", "Ποσό πληρωμής"},
          {"#7", "01/2025", "05/01/2025", "#520"},
          {"#9", "#45292", "05/01/2024", "#400"},
          {"#8", "01/2025", "05/01/2025", "#500"},
          {QString("#%1").arg(stored_contract), "02/2024", "05/02/2024", "#400"},
          {"#77", "02/2024", "05/02/2024", "#400"}}},
    });
    // Each entry reads sheet:row:outcome, where 0 is new, 1 already present and 2 refused. The
    // numbers come from casting the enum, so reordering Outcome changes the expected texts.
    QStringList seen;
    for (const RowOutcome& row : plan.rows)
        seen << QStringLiteral("%1:%2:%3").arg(row.sheet).arg(row.row).arg(int(row.outcome));
    EXPECT_EQ(seen, QStringList({"Ακίνητα:2:0", "Ακίνητα:3:0", "Συμφωνητικά:2:0", "Συμφωνητικά:3:2",
                                 "Συμφωνητικά:4:1", "Συμφωνητικά:5:2", "Συμφωνητικά:6:2",
                                 "Συμφωνητικά:7:2", "Πληρωμές:2:0", "Πληρωμές:3:0", "Πληρωμές:4:2",
                                 "Πληρωμές:5:0", "Πληρωμές:6:2"}));
    // Collects column and reason in plan order. The payment in row 4 has nothing wrong of its own:
    // it is refused because contract #8 was, and its reason points to that contract's sheet and
    // row.
    QStringList reasons;
    for (const RowOutcome& row : plan.rows)
        if (row.outcome == Outcome::Refused)
            reasons << row.column + ": " + row.reason;
    EXPECT_EQ(
        reasons,
        QStringList({"Κωδικός ακινήτου: Δεν υπάρχει ακίνητο με κωδικό NOPE ούτε στο αρχείο ούτε "
                     "στη βάση.",
                     "Ενοικιαστής: Περισσότεροι από ένας ενοικιαστές λέγονται Διπλός· γράψε το "
                     "ΑΦΜ.",
                     "Ημερομηνία λήξης: Η ημερομηνία λήξης πρέπει να είναι μετά την έναρξη.",
                     "Τύπος αναπροσαρμογής: Τα προσυμφωνημένα ποσά ανά έτος δεν εισάγονται από "
                     "αρχείο· καταχώρησε αυτό το συμφωνητικό στη σελίδα Συμφωνητικά.",
                     "Αριθμός συμφωνητικού: Η εγγραφή στην οποία αναφέρεται απορρίφθηκε "
                     "(Συμφωνητικά, γραμμή 3).",
                     "Αριθμός συμφωνητικού: Δεν υπάρχει συμφωνητικό με αριθμό 77 ούτε στο αρχείο "
                     "ούτε στη βάση."}));

    commit_import(plan, false);
    // Leaving out the stored contract must leave exactly the one from row 2. Its file gave no date
    // for the first increase, and the stored one is a year after the start: 01/01/2025 becomes
    // 01/01/2026.
    EXPECT_EQ(scalar("SELECT p.code || '|' || t.full_name || '|' || c.increase_type || '|' || "
                     "c.increase_value || '|' || c.first_increase_date FROM contracts c JOIN "
                     "properties p ON p.id = c.property_id JOIN tenants t ON t.id = c.tenant_id "
                     "WHERE c.id <> ?",
                     {stored_contract})
                  .toString(),
              "N-1|Ελένη|fixed|20.0|01/01/2026");
    // The new contract gets the id after the stored one. The month of the second payment came as
    // the date serial 45292, which is 01/01/2024, and is stored as 01/2024.
    EXPECT_EQ(scalar("SELECT group_concat(contract_id || ' ' || payment_month, ', ') FROM "
                     "(SELECT * FROM payments ORDER BY id)")
                  .toString(),
              QString("%1 01/2025, %2 01/2024, %2 02/2024")
                  .arg(stored_contract + 1)
                  .arg(stored_contract));
}

// Importing a file again must be harmless: what the first run stored is recognised and skipped.
TEST_F(ImportTest, SecondImportOfTheSameFileSkipsEverything) {
    const ImportPlan first = plan_of(mixed_portfolio());
    EXPECT_EQ(first.count(Outcome::New), 8);
    EXPECT_EQ(first.count(Outcome::Refused), 1);
    const ImportSummary summary = commit_import(first, false);
    // The array is indexed by RecordKind. Two records of each of the first four kinds account for
    // the 8 new rows, and the fifth kind has none in this portfolio.
    EXPECT_EQ(summary.added, (std::array<int, RECORD_KIND_COUNT>{2, 2, 2, 2, 0}));
    EXPECT_EQ(summary.refused[int(RecordKind::Payments)], 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT monthly_rent FROM contracts WHERE start_date = '01/03/2025' "
                            "AND id = (SELECT MAX(id) FROM contracts)")
                         .toDouble(),
                     1234.56);

    // The file has to be planned again. The first plan was made against an empty database and
    // still lists its rows as new.
    const ImportPlan second = plan_file(path("book.xlsx"), RecordKind::Properties);
    EXPECT_EQ(second.count(Outcome::New), 0);
    EXPECT_EQ(second.count(Outcome::Present), 8);
    const ImportSummary again = commit_import(second, false);
    EXPECT_EQ(again.added, (std::array<int, RECORD_KIND_COUNT>{}));
    // The 8 rows now count as skipped, two for each of the four kinds, while added stays at zero
    // throughout.
    EXPECT_EQ(again.skipped, (std::array<int, RECORD_KIND_COUNT>{2, 2, 2, 2, 0}));
    EXPECT_EQ(count("payments"), 2);
}

TEST_F(ImportTest, AllOrNothingWritesNothingWhenARowIsRefused) {
    const ImportPlan plan = plan_of(mixed_portfolio());
    // Without a refused row the commit below would succeed, so the test first makes sure that its
    // input has one.
    ASSERT_EQ(plan.count(Outcome::Refused), 1);
    const std::optional<RowOutcome> refused = first_refused(plan);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->sheet, "Πληρωμές");
    EXPECT_EQ(refused->row, 4);
    EXPECT_EQ(refused->column, "Ποσό πληρωμής (€)");
    // One refused payment stops the commit, and the accepted properties, tenants and contracts
    // must not be stored either.
    EXPECT_THROW(commit_import(plan, true), ImportError);
    for (const char* table : {"properties", "tenants", "contracts", "payments"})
        EXPECT_EQ(count(table), 0) << table;
}

TEST_F(ImportTest, ACommitThatFailsWritesNothing) {
    const ImportPlan plan = plan_of(mixed_portfolio());
    // Payments need the id of their contract, and contracts those of their property and tenant, so
    // the trigger fires after other rows have been inserted. RAISE(ABORT) undoes its own statement
    // alone. Empty tables afterwards therefore show that the commit rolls back the whole
    // transaction.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, "
            "'disk refused'); END");
    EXPECT_THROW(commit_import(plan, false), core::DbError);
    for (const char* table : {"properties", "tenants", "contracts", "payments"})
        EXPECT_EQ(count(table), 0) << table;

    // Stopped by the user part-way: nothing either.
    execute("DROP TRIGGER refuse");
    // The cancellation is already set when the commit starts, so the exception comes as soon as
    // the commit looks at the progress object. The same plan is used again: a failed commit leaves
    // it intact.
    core::TaskProgress progress;
    progress.cancel();
    EXPECT_THROW(commit_import(plan, false, &progress), core::TaskCancelled);
    EXPECT_EQ(count("properties"), 0);
}

// ---- CSV ---------------------------------------------------------------------------------

TEST_F(ImportTest, CsvInWindows1253WithSemicolons) {
    // Quoted fields hold the separator, a line break and doubled quotes, and none of these may end
    // the field or the row early.
    const QString text = QString::fromUtf8(
        "Κωδικός;Διεύθυνση;Τύπος ακινήτου;Παρατηρήσεις\r\n"
        "Κ-1;\"Ερμού 5; 2ος όροφος\";Γραφείο;\"Πρώτη γραμμή\r\nδεύτερη «γραμμή»\"\r\n"
        "Κ-2;Αθηνάς 3;Αποθήκη;\"λέει \"\"γεια\"\"\"\r\n");
    QByteArray bytes;
    // Encodes the text by inverting the decoder: each character outside ASCII is looked up among
    // the bytes 0x80 to 0xFF until one decodes to it. ASCII characters keep their value.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
            continue;
        }
        for (int b = 0x80; b < 0x100; ++b)
            if (decode_windows_1253(QByteArray(1, char(b))) == QString(c)) {
                bytes += char(b);
                break;
            }
    }
    // A character that has no byte in the code page would be dropped silently by the loop above;
    // this comparison catches it. It cannot prove the table itself right, as both directions use
    // it, so Windows1253MatchesTheSystemCodec compares with another source.
    ASSERT_EQ(decode_windows_1253(bytes), text);
    ASSERT_TRUE(write_bytes(path("greek.csv"), bytes));
    const ImportPlan plan = plan_file(path("greek.csv"), RecordKind::Properties);
    EXPECT_EQ(outcomes(plan), QVector<Outcome>(2, Outcome::New));
    commit_import(plan, true);
    // The line break inside the quoted note is kept as CR LF, and the semicolon stays part of the
    // address.
    EXPECT_EQ(scalar("SELECT address || '|' || property_type || '|' || notes FROM properties "
                     "WHERE code = 'Κ-1'")
                  .toString(),
              QString::fromUtf8("Ερμού 5; 2ος όροφος|office|Πρώτη γραμμή\r\nδεύτερη «γραμμή»"));
    EXPECT_EQ(scalar("SELECT notes FROM properties WHERE code = 'Κ-2'").toString(),
              "λέει \"γεια\"");
}

// These payments carry no contract number. Property code, tenant tax ID and contract start
// together lead to the contract inserted below.
TEST_F(ImportTest, CsvInUtf8WithByteOrderMarkAndCommas) {
    execute("INSERT INTO properties (code, property_type, address) VALUES ('A', 'shop', 'x')");
    execute("INSERT INTO tenants (full_name, tax_number) VALUES ('T', '5')");
    execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent) "
            "VALUES (1, 1, '01/01/2025', '31/12/2025', 400)");
    // A C++ hex escape runs on for as long as hex digits follow. The byte-order mark can stand
    // directly before "Property" because P is not one; a heading starting with A to F would be
    // swallowed. The amount 1.234,56 is quoted, as its comma would otherwise split the field.
    const QByteArray bytes =
        "\xEF\xBB\xBFProperty code,Tenant tax ID,Contract start,Payment month,Payment date,"
        "Payment amount (\xE2\x82\xAC),Notes\n"
        "A,5,01/01/2025,01/2025,05/01/2025,\"1.234,56\",\"paid, late\"\n"
        "A,5,01/01/2025,02/2025,05/02/2025,1234.56,\"line one\nline two\"\n";
    ASSERT_TRUE(write_bytes(path("utf8.csv"), bytes));
    const ImportPlan plan = plan_file(path("utf8.csv"), RecordKind::Payments);
    EXPECT_EQ(outcomes(plan), QVector<Outcome>(2, Outcome::New));
    commit_import(plan, true);
    EXPECT_EQ(scalar("SELECT group_concat(amount || '|' || notes, ';') FROM (SELECT * FROM "
                     "payments ORDER BY id)")
                  .toString(),
              "1234.56|paid, late;1234.56|line one\nline two");
    // The same rows are not accepted as another kind, and a file without any known heading
    // is refused.
    EXPECT_TRUE(refusal(path("utf8.csv"), RecordKind::Tenants).contains("Ονοματεπώνυμο"));
    ASSERT_TRUE(write_bytes(path("other.csv"), "a;b;c\n1;2;3\n"));
    EXPECT_EQ(refusal(path("other.csv")),
              core::tr_text("Το αρχείο δεν έχει καμία από τις γνωστές επικεφαλίδες."));
}

// Calls the parser on text directly, without files, encodings or headings.
TEST(CsvText, ParsesFieldsAndRows) {
    // The separator is judged from the text: "a;b,c" splits at the semicolon and keeps the comma
    // in the second cell. Blank lines produce no row, and neither does the line break at the end.
    static const struct {
        const char* text;
        const char* rows; // cells joined by "|", rows by "/"
    } cases[] = {
        {"a;b\n1;2\n", "a|b/1|2"},
        {"a,b\r\n1,2", "a|b/1|2"},
        {"a;b,c\n\"x;y\";\"p\"\"q\"\n", "a|b,c/x;y|p\"q"},
        {"a,b\n\"x\ny\",2\n\n3,4\n", "a|b/x\ny|2/3|4"},
        {"a;b;c\n1;;3\n", "a|b|c/1||3"},
    };
    for (const auto& c : cases) {
        QStringList rows;
        for (const SheetRow& row : parse_csv(QString::fromUtf8(c.text))) {
            QStringList cells;
            // Goes over the columns by width and not over the kept cells, so an empty field shows
            // up in its place. "1;;3" gives "1||3"; the kept cells alone would give "1|3".
            for (int column = 0; column < row.width(); ++column)
                cells << row.cell(column).text;
            rows << cells.join('|');
        }
        EXPECT_EQ(rows.join('/'), QString::fromUtf8(c.rows)) << c.text;
    }
}

TEST(CsvText, Windows1253MatchesTheSystemCodec) {
    QStringDecoder system("windows-1253");
    // Which codecs are available depends on how Qt was built, so their absence skips the
    // comparison and does not fail it.
    if (!system.isValid())
        GTEST_SKIP() << "no system codec to compare with";
    for (int b = 0x80; b < 0x100; ++b) {
        const QByteArray byte(1, char(b));
        QString expected = system.decode(byte);
        const QString ours = decode_windows_1253(byte);
        // A byte to which our table assigns no character decodes to U+FFFD. Codecs differ in how
        // they treat such bytes, so they are left out of the comparison.
        if (ours == QString(QChar(0xFFFD)))
            continue; // undefined in the code page
        EXPECT_EQ(ours, expected) << b;
    }
    // The byte 0xC1 cannot occur in valid UTF-8, so these five bytes are decoded as Windows-1253.
    // On the next line the byte-order mark selects UTF-8 and does not appear in the result.
    EXPECT_EQ(decode_csv_bytes("\xC1\xE8\xDE\xED\xE1"), QString::fromUtf8("Αθήνα"));
    EXPECT_EQ(decode_csv_bytes("\xEF\xBB\xBF\xCE\x91"), QString::fromUtf8("Α"));
}

// ---- Hostile files -----------------------------------------------------------------------

TEST_F(ImportTest, HostileWorkbooksAreRefused) {
    // Packs the entries into an archive and returns the message with which planning refuses it.
    // Each case starts from a valid workbook and changes one thing, so that the refusal can be
    // tied to that change.
    const auto refused = [&](const QString& name, QVector<Entry> entries) {
        const QString file = path(name);
        EXPECT_TRUE(write_zip(file, entries)) << name.toStdString();
        return refusal(file);
    };
    const QVector<FixtureSheet> plain = {
        {"Ακίνητα", {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}, {"Α", "shop", "Οδός"}}}};

    // An entry that would climb out of any folder it were unpacked into.
    {
        QVector<Entry> entries = workbook_entries(plain);
        entries.append(Entry{"../x", "escaped"});
        EXPECT_TRUE(refused("climb.xlsx", entries).contains("../x"));
        // Looks in the parents of both the test's file directory and the data directory, where the
        // entry would land if either were used as the folder to unpack into.
        EXPECT_FALSE(QFileInfo::exists(QDir(m_files.path()).filePath("../x")));
        EXPECT_FALSE(QFileInfo::exists(QDir(m_data->path()).filePath("../x")));
    }
    // A few kB that expand to 64 MB.
    {
        QVector<Entry> entries = workbook_entries(plain);
        // Entry 0 is the sheet. Spaces compress extremely well, so the file on disk stays under
        // the 200 kB checked below, and its packed size gives no hint of what it expands to.
        entries[0].content = QByteArray(64 * 1024 * 1024, ' ');
        const QString message = refused("bomb.xlsx", entries);
        EXPECT_LT(QFileInfo(path("bomb.xlsx")).size(), 200 * 1024);
        EXPECT_TRUE(message.contains(core::tr_text("αναπτύσσεται σε ύποπτα μεγάλο μέγεθος")))
            << message.toStdString();
    }
    // A shared-strings table beyond what any workbook of ours needs.
    {
        QVector<Entry> entries = workbook_entries(plain);
        QByteArray strings = "<sst>";
        strings.reserve(40 * 1024 * 1024);
        // The <= makes one string more than the limit, the smallest table that must be refused.
        for (qint64 i = 0; i <= MAX_SHARED_STRINGS; ++i)
            strings += "<si><t>a</t></si>";
        strings += "</sst>";
        // Entry 3 is the shared-strings part.
        entries[3].content = strings;
        EXPECT_TRUE(refused("strings.xlsx", entries)
                        .contains(core::tr_text("Ο πίνακας κοινών κειμένων του αρχείου είναι "
                                                "υπερβολικά μεγάλος.")));
    }
    // A cell of 1 MB, inline and shared.
    for (const bool inline_cell : {true, false}) {
        // An inline text is read from the sheet and a shared one from the strings table. The
        // length limit has to hold on both paths, and the message has to name it.
        const QString big(1024 * 1024, 'x');
        const QVector<FixtureSheet> sheets = {{"Ακίνητα",
                                               {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"},
                                                {"Α", "shop", inline_cell ? "~" + big : big}}}};
        EXPECT_TRUE(refused(inline_cell ? "cell1.xlsx" : "cell2.xlsx", workbook_entries(sheets))
                        .contains(QString::number(MAX_CELL_CHARS)));
    }
    // External and internal entities: a document type declaration is never read on.
    {
        QTemporaryDir outside;
        // The file exists and is readable, so its text would turn up if the entity were resolved.
        // A missing file would make the check pass without proving anything.
        const QString secret = outside.filePath("secret.txt");
        ASSERT_TRUE(write_bytes(secret, "TOP-SECRET"));
        QVector<Entry> entries = workbook_entries(plain);
        const QByteArray declaration = "<?xml version=\"1.0\"?>\n<!DOCTYPE sst [<!ENTITY e SYSTEM "
                                       "\"file://" +
                                       QFile::encodeName(secret) + "\">]>";
        entries[3].content = declaration + "<sst><si><t>&e;</t></si></sst>";
        EXPECT_TRUE(refused("entity.xlsx", entries).contains("DTD"));

        // Qt's reader itself never fetches an external entity.
        QXmlStreamReader xml(declaration + "<a>&e;</a>");
        QString everything;
        // atEnd() also becomes true after a parse error, so the loop ends whether the reader skips
        // the entity or gives up on it.
        while (!xml.atEnd()) {
            xml.readNext();
            everything += xml.text();
        }
        EXPECT_FALSE(everything.contains("TOP-SECRET"));
    }
    // Not a workbook at all, and a damaged one.
    ASSERT_TRUE(write_bytes(path("text.xlsx"), "just text"));
    EXPECT_TRUE(refusal(path("text.xlsx"))
                    .startsWith(core::tr_text("Το αρχείο δεν μπορεί να "
                                              "διαβαστεί.")));
    {
        QVector<Entry> entries = workbook_entries(plain);
        // Cuts off the end of the sheet's XML before packing. The archive itself is sound, so the
        // damage has to be noticed by the XML reading and not by the unpacking.
        entries[0].content.chop(20);
        EXPECT_FALSE(refused("cut.xlsx", entries).isEmpty());
    }
    // A CSV file with a 1 MB field.
    ASSERT_TRUE(write_bytes(path("big.csv"), "Κωδικός;Διεύθυνση\nA;" + QByteArray(1 << 20, 'x')));
    EXPECT_TRUE(refusal(path("big.csv")).contains(QString::number(MAX_CELL_CHARS)));
    // Planning stores nothing, least of all for files it refuses.
    for (const char* table : {"properties", "tenants", "contracts", "payments"})
        EXPECT_EQ(count(table), 0) << table;
}

TEST_F(ImportTest, ProgressCountsTheRowsAndStopsOnRequest) {
    Rows rows = {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}};
    for (int i = 0; i < 3000; ++i)
        rows.append({QString("P%1").arg(i), "shop", "Οδός"});
    ASSERT_TRUE(write_workbook(path("many.xlsx"), {{"Ακίνητα", rows}}));
    core::TaskProgress progress;
    const ImportPlan plan = plan_file(path("many.xlsx"), RecordKind::Properties, &progress);
    // The bytes of the sheet read, then its rows.
    EXPECT_EQ(progress.done(), progress.total());
    // The total is more than the number of rows because the bytes of the sheet are counted in it
    // as well.
    EXPECT_GT(progress.total(), 3000);
    core::TaskProgress committing;
    commit_import(plan, true, &committing);
    // A commit counts records, so 3000 properties give 3000 steps.
    EXPECT_EQ(committing.done(), 3000);
    EXPECT_EQ(count("properties"), 3000);

    core::TaskProgress stopped;
    stopped.cancel();
    // Reading and planning must also look at the progress object; here it is cancelled before they
    // start.
    EXPECT_THROW(plan_file(path("many.xlsx"), RecordKind::Properties, &stopped),
                 core::TaskCancelled);

    // A CSV file is counted in bytes, its byte-order mark included.
    QByteArray csv = "\xEF\xBB\xBFΚωδικός;Τύπος ακινήτου;Διεύθυνση\n";
    for (int i = 0; i < 3000; ++i)
        csv += QString("C%1;shop;Οδός\n").arg(i).toUtf8();
    ASSERT_TRUE(write_bytes(path("many.csv"), csv));
    core::TaskProgress reading;
    EXPECT_EQ(plan_file(path("many.csv"), RecordKind::Properties, &reading).rows.size(), 3000);
    EXPECT_EQ(reading.done(), reading.total());
    EXPECT_EQ(reading.total(), csv.size());
}

// ---- What the readers keep ---------------------------------------------------------------

namespace {

// A sheet part whose rows are given as XML, in an otherwise plain workbook.
QVector<Entry> workbook_with_sheet_xml(const QByteArray& rows) {
    // The other parts of the workbook stay valid, so a result can be put down to the rows. They
    // are inserted as given, without escaping, which lets callers pass malformed XML as well.
    QVector<Entry> entries = workbook_entries({{"Φύλλο", {{"x"}}}});
    entries[0].content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"http://"
                         "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                         rows + "</sheetData></worksheet>";
    return entries;
}

// Turns the limit from characters into the figure used in the message. A QChar takes two bytes, so
// a limit of 52,428,800 characters, for instance, would read "100 MB".
QString budget_limit_text() {
    return QString::number(MAX_CHARACTERS * 2 / (1024 * 1024)) + " MB";
}

} // namespace

// Number cells of every form are read to the same figure as the general conversion gives,
// the plain ones quickly, the others (exponents, long figures, signs) the general way; a
// text that is no number is an error cell.
TEST_F(ImportTest, NumberCellsOfEveryFormKeepTheirFigure) {
    // Several texts lie at the edge of what a double holds exactly. 999999999999999 has 15 digits
    // and is exact, while 9999999999999999 is above 2^53 and has to be rounded. The last entries
    // are not numbers and must be kept as error cells with their text.
    const char* const texts[] = {"518",
                                 "-12.5",
                                 "0.35",
                                 ".5",
                                 "5.",
                                 "-0",
                                 "007",
                                 "1234567.89",
                                 "0.1",
                                 "999999999999999",
                                 "9999999999999999",
                                 "0.000000000000001",
                                 "1.0000000000000001",
                                 "1E+20",
                                 "2.5e-3",
                                 "+4",
                                 " 42 ",
                                 "1.2.3",
                                 "-",
                                 ".",
                                 "12a"};
    QByteArray rows;
    int r = 0;
    for (const char* text : texts) {
        // Each text gets a row of its own, so index i in the texts matches index i in the rows
        // read.
        ++r;
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><v>" + QByteArray(text) + "</v></c></row>";
    }
    ASSERT_TRUE(write_zip(path("numbers.xlsx"), workbook_with_sheet_xml(rows)));
    const Workbook workbook = read_xlsx(path("numbers.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1);
    ASSERT_EQ(workbook.sheets[0].rows.size(), int(std::size(texts)));
    for (int i = 0; i < int(std::size(texts)); ++i) {
        const QString text = QString::fromLatin1(texts[i]).trimmed();
        bool ok = false;
        const double expected = text.toDouble(&ok);
        const Cell& cell = workbook.sheets[0].rows[i].cell(0);
        EXPECT_EQ(cell.text, text) << texts[i];
        EXPECT_EQ(cell.kind, ok ? Cell::Kind::Number : Cell::Kind::Error) << texts[i];
        if (ok) {
            // An exact comparison is intended: the quick way must give the very same double as the
            // general one, not just a close one.
            EXPECT_EQ(cell.number, expected) << texts[i];
            // Negative zero equals zero in the comparison above, so the sign of "-0" has to be
            // checked separately.
            EXPECT_EQ(std::signbit(cell.number), std::signbit(expected)) << texts[i];
        }
    }
}

TEST_F(ImportTest, OnlyCellsWithAValueAreKept) {
    // One cell in the last column (IV) of each of 100,000 rows: a few hundred kB packed.
    QByteArray rows;
    for (int r = 1; r <= 100000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"IV" + QByteArray::number(r) +
                "\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    ASSERT_TRUE(write_zip(path("far.xlsx"), workbook_with_sheet_xml(rows)));
    EXPECT_LT(QFileInfo(path("far.xlsx")).size(), 1024 * 1024);
    const Workbook workbook = read_xlsx(path("far.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1);
    ASSERT_EQ(workbook.sheets[0].rows.size(), 100000);
    for (const SheetRow& row : workbook.sheets[0].rows) {
        // One stored cell per row is the point of the test. Filling the gaps up to column IV would
        // make 25.6 million cells out of a file below 1 MB.
        ASSERT_EQ(row.cells.size(), 1) << row.number;
        EXPECT_EQ(row.cell(255).text, "x");
        EXPECT_EQ(row.width(), 256);
        EXPECT_TRUE(row.cell(0).empty());
        EXPECT_TRUE(row.cell(254).empty());
    }
    // Planned without any known heading: refused in the interface language.
    EXPECT_EQ(refusal(path("far.xlsx")),
              core::tr_text("Το αρχείο δεν έχει καμία από τις γνωστές επικεφαλίδες."));

    // Cells named out of order are kept in column order; a repeated column keeps the last.
    ASSERT_TRUE(write_zip(
        path("order.xlsx"),
        workbook_with_sheet_xml("<row r=\"1\"><c r=\"D1\"><v>4</v></c><c r=\"B1\"><v>2</v></c>"
                                "<c r=\"D1\"><v>5</v></c></row>")));
    // The row is copied, because the workbook is a temporary that is gone at the end of the
    // statement and a reference into it would dangle.
    const SheetRow row = read_xlsx(path("order.xlsx")).sheets[0].rows[0];
    ASSERT_EQ(row.cells.size(), 2);
    // B1 comes first although the file names D1 before it. D1 appears twice, with 4 and then 5,
    // and column 3 holds 5.
    EXPECT_EQ(row.cells[0].column, 1);
    EXPECT_EQ(row.cell(1).number, 2);
    EXPECT_EQ(row.cell(3).number, 5);

    // 10 MB of CSV rows of 255 empty fields keep nothing; the row with values keeps two cells.
    QByteArray csv = "Κωδικός;Τύπος ακινήτου;Διεύθυνση\n";
    const QByteArray empty_row = QByteArray(255, ';') + "\n";
    while (csv.size() < 10 * 1024 * 1024)
        csv += empty_row;
    csv += ";;A;;shop\n";
    ASSERT_TRUE(write_bytes(path("empty.csv"), csv));
    const Sheet sheet = read_csv(path("empty.csv"));
    // The headings and the final row. Rows without a value are dropped whole and not kept as empty
    // ones.
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[1].cells.size(), 2);
    EXPECT_EQ(sheet.rows[1].cell(2).text, "A");
    EXPECT_EQ(sheet.rows[1].cell(4).text, "shop");
    // Dropped rows still count in the numbering, so a message can point to the right line. The
    // last row ends with the last line break, which makes its number equal to the count of line
    // breaks.
    EXPECT_EQ(sheet.rows[1].number, csv.count('\n'));
}

TEST_F(ImportTest, EveryKeptCellCountsInTheBudget) {
    // 1.75 million one-character cells: small files, more than a read may hold.
    QByteArray rows;
    // Neither rows nor cells name their position, so they are placed by their order. 250 cells in
    // 7,000 rows make the 1.75 million.
    const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(250) + "</row>";
    for (int r = 0; r < 7000; ++r)
        rows += row;
    ASSERT_TRUE(write_zip(path("cells.xlsx"), workbook_with_sheet_xml(rows)));
    QByteArray csv;
    const QByteArray line = QByteArray("a;").repeated(250) + "\n";
    for (int r = 0; r < 7000; ++r)
        csv += line;
    ASSERT_TRUE(write_bytes(path("cells.csv"), csv));
    for (const char* name : {"cells.xlsx", "cells.csv"}) {
        QString message;
        // The readers are called without planning, which shows that the limit is applied while
        // reading and not after the cells have been gathered.
        try {
            if (QString(name).endsWith("xlsx"))
                read_xlsx(path(name));
            else
                read_csv(path(name));
        } catch (const ImportError& error) {
            message = error.message();
        }
        EXPECT_TRUE(message.contains(budget_limit_text())) << name << " " << message.toStdString();
    }
    LanguageGuard english("en");
    try {
        read_csv(path("cells.csv"));
        // Without this line a read that succeeds would pass the test, as the checks are in the
        // catch block.
        ADD_FAILURE() << "not refused";
    } catch (const ImportError& error) {
        EXPECT_TRUE(error.message().contains("MB")) << error.message().toStdString();
        // Finding a Greek letter would mean that part of the message was left untranslated.
        EXPECT_FALSE(error.message().contains(QRegularExpression("[α-ωΑ-Ω]")))
            << error.message().toStdString();
    }
}

TEST_F(ImportTest, FilesThatAreNoWorkbookSaySo) {
    ASSERT_TRUE(write_workbook(
        path("whole.xlsx"),
        {{"Ακίνητα", {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}, {"Α", "shop", "Οδός"}}}}));
    QFile whole(path("whole.xlsx"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_TRUE(write_bytes(path("empty.xlsx"), ""));
    ASSERT_TRUE(write_bytes(path("text.xlsx"), "just text, no archive"));
    // The directory of a ZIP archive is at its end, so the first half of the file has none and
    // cannot be opened as an archive.
    ASSERT_TRUE(write_bytes(path("cut.xlsx"), bytes.left(bytes.size() / 2)));
    for (const char* language : {"el", "en"}) {
        LanguageGuard guard(language);
        for (const char* name : {"empty.xlsx", "text.xlsx", "cut.xlsx"}) {
            const QString message = refusal(path(name));
            EXPECT_TRUE(message.contains(core::tr_text("Δεν είναι βιβλίο εργασίας Excel (XLSX).")))
                << name << ": " << message.toStdString();
            // Users know the file as an Excel workbook, so the message must not speak of the
            // archive format inside it.
            EXPECT_FALSE(message.contains("zip", Qt::CaseInsensitive)) << message.toStdString();
        }
    }

    // An entry whose declared size is smaller than what it holds is damaged, not too large.
    QVector<Entry> entries = workbook_entries(
        {{"Ακίνητα", {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}, {"Α", "shop", "Οδός"}}}});
    // Taken before packing, as the size that the archive truthfully declares for the sheet.
    const qint64 real_size = entries[0].content.size();
    ASSERT_TRUE(write_zip(path("lies.xlsx"), entries));
    QFile file(path("lies.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray archive = file.readAll();
    file.close();
    const QByteArray name = entries[0].name.toUtf8();
    // Overwrites four bytes with the value in little-endian order, as ZIP headers store numbers.
    // 300, which is 0x012C, becomes 2C 01 00 00.
    const auto little = [](QByteArray& data, qsizetype at, quint32 value) {
        for (int b = 0; b < 4; ++b)
            data[at + b] = char((value >> (8 * b)) & 0xFF);
    };
    int patched = 0;
    // A ZIP archive states an entry's size twice. This loop goes over the central directory, where
    // the uncompressed size is 24 bytes into the record and the name 46 bytes in. The name is
    // compared so that the other entries keep their sizes.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0;
         at = archive.indexOf("PK\x01\x02", at + 4)) {
        if (archive.mid(at + 46, name.size()) == name) {
            little(archive, at + 24, quint32(real_size / 2));
            ++patched;
        }
    }
    // The local headers precede the packed data and hold the same fields at other offsets: the
    // uncompressed size at 22 and the name at 30. Both places get the same false size, so the
    // headers agree with each other.
    for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0;
         at = archive.indexOf("PK\x03\x04", at + 4)) {
        if (archive.mid(at + 30, name.size()) == name) {
            little(archive, at + 22, quint32(real_size / 2));
            ++patched;
        }
    }
    // One match in the directory and one local header. Any other count means that the archive is
    // laid out differently and the test would not check what it claims.
    ASSERT_EQ(patched, 2);
    ASSERT_TRUE(write_bytes(path("lies.xlsx"), archive));
    const QString message = refusal(path("lies.xlsx"));
    EXPECT_TRUE(message.contains(core::tr_text("Το αρχείο είναι κατεστραμμένο ή ελλιπές.")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(core::tr_text("αναπτύσσεται σε ύποπτα μεγάλο μέγεθος")));
}

// The same text can be right in one field and wrong in another. "1.200" is an area of 1.2 here but
// is refused as a rent in AmountsDatesAndCellKinds. Contract numbers are free text, and the text
// "7" in a payment finds the number cell 7 of a contract.
TEST_F(ImportTest, EachFieldIsReadByTheRuleOfItsForm) {
    const ImportPlan plan = plan_of({
        {"Ακίνητα",
         {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση", "Τετραγωνικά μέτρα"},
          {"P1", "shop", "Οδός 1", "1.200"},   // the properties form: 1,2 m²
          {"P2", "shop", "Οδός 2", "1,234.5"}, // the form refuses it
          {"P3", "shop", "Οδός 3", "#1200"},
          {"P4", "shop", "Οδός 4", "12,5"}}},
        {"Ενοικιαστές", {{"Ονοματεπώνυμο"}, {"Τ"}}},
        {"Συμφωνητικά",
         {{"Αριθμός συμφωνητικού", "Κωδικός ακινήτου", "Ενοικιαστής", "Ημερομηνία έναρξης",
           "Ημερομηνία λήξης", "Αρχικό μηνιαίο ενοίκιο", "Τύπος αναπροσαρμογής", "Τιμή αύξησης"},
          {"2019-01", "P1", "Τ", "01/01/2025", "31/12/2027", "#500", "fixed", "10,555"},
          {"2019-02", "P1", "Τ", "01/02/2025", "31/12/2027", "#500", "fixed", "10,50"},
          {"#7", "P3", "Τ", "01/03/2025", "31/12/2027", "#600", "percentage", "2,5"}}},
        {"Πληρωμές",
         {{"Αριθμός συμφωνητικού", "Μήνας πληρωμής", "Ημερομηνία πληρωμής", "Ποσό πληρωμής (€)"},
          {"2019-02", "#45717", "05/03/2025", "1,234.56"}, // the payments form refuses it
          {"2019-02", "04/2025", "05/04/2025", "1.234,56"},
          {"2019-02", "#45778", "05/05/2025", "100"},
          {"7", "05/2025", "05/05/2025", "#100.5"}}},
    });
    // The order is four properties, one tenant, three contracts and four payments, which puts the
    // refused rows at indexes 1, 5 and 8.
    EXPECT_EQ(outcomes(plan),
              (QVector<Outcome>{Outcome::New, Outcome::Refused, Outcome::New, Outcome::New,
                                Outcome::New, Outcome::Refused, Outcome::New, Outcome::New,
                                Outcome::Refused, Outcome::New, Outcome::New, Outcome::New}));
    EXPECT_EQ(plan.rows[1].column, "Τετραγωνικά μέτρα");
    EXPECT_EQ(plan.rows[5].column, "Τιμή αύξησης");
    EXPECT_EQ(plan.rows[5].reason,
              core::tr_text("Το ποσό έχει περισσότερα από δύο δεκαδικά: %1").arg("10,555"));
    EXPECT_EQ(plan.rows[8].column, "Ποσό πληρωμής (€)");
    // A month kept as a date shows as its month, not as the date's serial number.
    EXPECT_EQ(plan.rows[8].record, "2019-02 · 03/2025 · 05/03/2025 · 1,234.56");

    commit_import(plan, false);
    // P2 was refused, leaving P1, P3 and P4 in the order of their codes.
    EXPECT_EQ(scalar("SELECT group_concat(square_meters, ' ') FROM "
                     "(SELECT square_meters FROM properties ORDER BY code)")
                  .toString(),
              "1.2 1200.0 12.5");
    EXPECT_EQ(scalar("SELECT group_concat(increase_type || ' ' || increase_value, '; ') FROM "
                     "(SELECT * FROM contracts ORDER BY start_date)")
                  .toString(),
              "fixed 10.5; percentage 2.5");
    // The month of the third payment came as the date serial 45778, which is 01/05/2025, and is
    // stored as 05/2025.
    EXPECT_EQ(scalar("SELECT group_concat(payment_month || ' ' || amount, '; ') FROM "
                     "(SELECT * FROM payments ORDER BY id)")
                  .toString(),
              "04/2025 1234.56; 05/2025 100.0; 05/2025 100.5");
}

TEST_F(ImportTest, SheetXmlIsReadStrictly) {
    // What a sheet may hold, written as other programs write it: a namespace prefix, entities,
    // character references, a CDATA section, comments, a ">" inside an attribute value, rich
    // text with a phonetic run, an empty element and a formula with its cached value.
    const QByteArray rows =
        "<!-- written by hand --><x:row r=\"1\" spans='1:4'><x:c r=\"A1\" t=\"inlineStr\">"
        "<x:is><x:t>a &amp; b &lt;c&gt; &#x3A9;&#233;</x:t></x:is></x:c>"
        "<x:c r=\"B1\" t=\"inlineStr\" note=\"x>y\"><x:is><x:r><x:t>Ερ</x:t></x:r><x:rPh><x:t>"
        "skip</x:t></x:rPh><x:r><x:t xml:space=\"preserve\">μού </x:t></x:r></x:is></x:c>"
        "<x:c r=\"C1\" t=\"str\"><x:f>A1&amp;\"\"</x:f><x:v><![CDATA[<raw> & text]]></x:v></x:c>"
        "<x:c r=\"D1\"/><x:c r=\"E1\"><x:v>12.5</x:v></x:c></x:row>";
    // The helper writes elements without a prefix, so the sheet is replaced once more by one whose
    // elements carry "x:".
    QVector<Entry> entries = workbook_with_sheet_xml("");
    entries[0].content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:worksheet xmlns:x=\"http:/"
                         "/schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>" +
                         rows + "</x:sheetData></x:worksheet>";
    ASSERT_TRUE(write_zip(path("prefixed.xlsx"), entries));
    const Workbook workbook = read_xlsx(path("prefixed.xlsx"));
    ASSERT_EQ(workbook.sheets[0].rows.size(), 1);
    const SheetRow& row = workbook.sheets[0].rows[0];
    // The named entities and both character references are resolved: &#x3A9; is Ω and &#233; is é.
    EXPECT_EQ(row.cell(0).text, QString::fromUtf8("a & b <c> Ωé"));
    // The two rich-text runs are joined, the phonetic run between them is left out, and the space
    // at the end is kept.
    EXPECT_EQ(row.cell(1).text, QString::fromUtf8("Ερμού "));
    // The cell shows the cached result of the formula, not the formula, and markup inside CDATA is
    // plain text.
    EXPECT_EQ(row.cell(2).text, "<raw> & text");
    EXPECT_TRUE(row.cell(3).empty());
    EXPECT_EQ(row.cell(4).kind, Cell::Kind::Number);
    EXPECT_EQ(row.cell(4).number, 12.5);

    // Malformed sheets are damaged; a declaration or an entity of one is never read.
    static const struct {
        const char* rows;
        const char* says;
    } cases[] = {
        {"<row><c><v>1</v></row>", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"<row><c><v>1</v></c>", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"<row><c t=\"inlineStr\"><is><t>&bad;</t></is></c></row>", "DTD"},
        {"<row><c t=\"inlineStr\"><is><t>a & b</t></is></c></row>",
         "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"<row><c r=\"A1><v>1</v></c></row>", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"<!DOCTYPE x [<!ENTITY e \"boom\">]><row/>", "DTD"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_zip(path("bad.xlsx"), workbook_with_sheet_xml(c.rows)));
        QString message;
        try {
            // Read without planning, since these sheets have no known headings and could be
            // refused for that reason as well.
            read_xlsx(path("bad.xlsx"));
        } catch (const ImportError& error) {
            message = error.message();
        }
        EXPECT_TRUE(message.contains(core::tr_text(QString::fromUtf8(c.says))))
            << c.rows << ": " << message.toStdString();
    }
    // Text after the root element.
    entries = workbook_with_sheet_xml("<row><c><v>1</v></c></row>");
    entries[0].content += "trailing";
    ASSERT_TRUE(write_zip(path("after.xlsx"), entries));
    // This sheet has no known heading either, yet the message speaks of damage: the reading fails
    // before the headings are looked at.
    EXPECT_TRUE(refusal(path("after.xlsx"))
                    .contains(core::tr_text("Το αρχείο είναι κατεστραμμένο ή ελλιπές.")));
}

TEST_F(ImportTest, APlanKeepsWhatItReadsWithinTheBound) {
    // One long text shared by every row: a small file, gigabytes if each row kept its copy.
    const QString address(32000, QChar(u'α'));
    Rows rows = {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση"}};
    for (int i = 0; i < 2500; ++i)
        rows.append({QString("P%1").arg(i), "shop", address});
    ASSERT_TRUE(write_workbook(path("long.xlsx"), {{"Ακίνητα", rows}}));
    EXPECT_LT(QFileInfo(path("long.xlsx")).size(), 1024 * 1024);
    EXPECT_TRUE(refusal(path("long.xlsx")).contains(budget_limit_text()));

    // Fewer of them are planned, each shown in the preview as one line.
    rows.resize(11);
    rows.append({QString(500, QChar('K')), "shop", "Οδός"});
    ASSERT_TRUE(write_workbook(path("some.xlsx"), {{"Ακίνητα", rows}}));
    const ImportPlan plan = plan_file(path("some.xlsx"), RecordKind::Properties);
    ASSERT_EQ(plan.rows.size(), 11);
    EXPECT_EQ(plan.count(Outcome::New), 11);
    // The text shown for a row is cut to at most 120 characters, although the addresses have
    // 32,000 and the last code has 500.
    for (const RowOutcome& row : plan.rows)
        EXPECT_LE(row.record.size(), 120);
    EXPECT_TRUE(plan.rows[10].record.startsWith("KKKK"));
    EXPECT_EQ(plan.properties[10].code.size(), 500); // what is written is never cut
}
