// Owners' accounts, rent paid in cash after rent had to go through a bank, the lease
// declaration on the statement, the import of shares, declarations and property numbers, and a
// full backup that brings all of them back into an empty data folder.

#include "import_fixture.h"
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "core/import/spreadsheet_import.h"
#include "core/oversight/statement.h"
#include "core/oversight/statement_export.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument's type, so the overloads have to
// stand where QString does. The macros add a namespace only when Qt was built with one. Without
// these functions a failed comparison would not show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Puts the whole list on one line, with " ; " between the entries, so that expected and actual
// rows can be compared by eye.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(" ; ").toStdString() << ']';
}
QT_END_NAMESPACE

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The new id has to be read from the same connection that made the insert. After an UPDATE the
// returned number means nothing, and the callers ignore it.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values);
}

// Every row of `sql`'s result as one text, in the result's order.
QStringList rows_of(const QString& sql) {
    Connection connection = get_connection();
    Statement rows(connection, sql);
    QStringList texts;
    // NULL is written out as a word, so it can be told from empty text: a row of "A2", an empty
    // text and a NULL becomes "A2||NULL".
    while (rows.step()) {
        QStringList cells;
        for (int c = 0; c < rows.column_count(); ++c)
            cells << (rows.is_null(c) ? QStringLiteral("NULL") : rows.text(c));
        texts << cells.join(QLatin1Char('|'));
    }
    return texts;
}

// The ids of one lease as add_lease() stored them; zero stands for not stored yet.
struct Portfolio {
    qint64 property = 0;
    qint64 tenant = 0;
    qint64 contract = 0;
};

// Stores a property, a tenant and a lease of 500 a month for 2026 to 2028. No ownership shares are
// written, so the property counts as the first owner's until a test sets them.
Portfolio add_lease(const QString& code = QStringLiteral("A1")) {
    Portfolio made;
    made.property = run("INSERT INTO properties (code, property_type, address, status, "
                        "square_meters) VALUES (?, 'apartment', 'Ερμού 5', 'rented', 80)",
                        {code});
    made.tenant = run("INSERT INTO tenants (full_name, tax_number) VALUES ('Ελένη', '123456789')");
    made.contract = run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                        "monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2028', 500)",
                        {made.property, made.tenant});
    return made;
}

// Goes straight to the table, so a test can combine any method with any date. The month and the
// date are separate texts and need not agree.
qint64 add_payment(qint64 contract, const QString& month, const QString& date,
                   const QString& method, double amount = 500.0) {
    return run("INSERT INTO payments (contract_id, payment_month, payment_date, amount, "
               "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, '', '')",
               {contract, month, date, amount, method});
}

// Looks only at payments placed under a month and returns null for others. The pointer leads into
// the given statement and is no longer valid once that statement is assigned anew.
const StatementPayment* payment_of(const ContractStatement& statement, qint64 id) {
    for (const StatementMonth& month : statement.months)
        for (const StatementPayment& payment : month.payments)
            if (payment.id == id)
                return &payment;
    return nullptr;
}

} // namespace

// ---- Owners' accounts ------------------------------------------------------------------------

TEST_F(DatabaseTest, TheFirstOwnersAccountsAreTheSettingsAccounts) {
    // The accounts are created in the order settings, partner, first owner. The partner's id
    // therefore lies between the other two, which makes the order of the lists below meaningful.
    const qint64 settings_account = add_owner_bank_account("Εθνική", "GR1601101250000000012300695");
    // A zero id stands for an owner not stored yet; the call returns the real id.
    const qint64 partner = add_owner({0, "Νίκος", "090000045", ""});
    // The spaces around both texts are deliberate: the account is expected back without them.
    const qint64 partner_account = add_owner_account(partner, " Πειραιώς ", " GR9901720000 ");
    // Added through the owners' function and not the settings one; both lists must still show it.
    const qint64 first_account = add_owner_account(FIRST_OWNER_ID, "Alpha", "GR2202");

    // The settings page lists the first owner's accounts only, those of either window.
    QVector<qint64> settings_ids;
    for (const OwnerBankAccount& account : get_owner_bank_accounts())
        settings_ids << account.id;
    EXPECT_EQ(settings_ids, (QVector<qint64>{settings_account, first_account}));
    QVector<qint64> first_ids;
    for (const OwnerAccount& account : get_owner_accounts(FIRST_OWNER_ID))
        first_ids << account.id;
    EXPECT_EQ(first_ids, settings_ids);
    const QVector<OwnerAccount> partners = get_owner_accounts(partner);
    // An ASSERT, because the next lines read the first element and must not run on an empty list.
    ASSERT_EQ(partners.size(), 1);
    EXPECT_EQ(partners[0].label, "Πειραιώς");
    EXPECT_EQ(partners[0].iban, "GR9901720000");
    EXPECT_EQ(partners[0].owner_name, "Νίκος");

    // An empty label, an IBAN of nothing but a space and an owner that does not exist are each
    // refused with an exception.
    EXPECT_THROW(add_owner_account(partner, "", "GR1"), std::invalid_argument);
    EXPECT_THROW(add_owner_account(partner, "Τράπεζα", " "), std::invalid_argument);
    EXPECT_THROW(add_owner_account(999, "Τράπεζα", "GR1"), std::invalid_argument);

    // A payment's chooser offers the accounts of its property's owners only.
    const Portfolio lease = add_lease();
    QVector<qint64> offered;
    for (const OwnerAccount& account : get_contract_owner_accounts(lease.contract))
        offered << account.id;
    EXPECT_EQ(offered, settings_ids);
    // Shares are counted in hundredths of a percent: 5000 is 50 %, and the two together make the
    // whole.
    set_property_shares(lease.property, {{FIRST_OWNER_ID, 5000}, {partner, 5000}});
    offered.clear();
    for (const OwnerAccount& account : get_contract_owner_accounts(lease.contract))
        offered << account.id;
    // The accounts are grouped by owner: the partner's comes last although it was created before
    // the first owner's second account.
    EXPECT_EQ(offered, (QVector<qint64>{settings_account, first_account, partner_account}));
    // Once the partner owns everything, the first owner's accounts are no longer offered.
    set_property_shares(lease.property, {{partner, WHOLE_SHARE}});
    ASSERT_EQ(get_contract_owner_accounts(lease.contract).size(), 1);
    EXPECT_EQ(get_contract_owner_accounts(lease.contract)[0].id, partner_account);

    // An account that goes leaves no payment pointing at nothing, from either list.
    const qint64 paid = add_payment(lease.contract, "01/2026", "05/01/2026", "bank_transfer");
    const qint64 other = add_payment(lease.contract, "02/2026", "05/02/2026", "bank_transfer");
    // Each payment gets an account that is then deleted through a different function, so both ways
    // of deleting have to clear the link.
    run("UPDATE payments SET owner_account_id = ? WHERE id = ?", {partner_account, paid});
    run("UPDATE payments SET owner_account_id = ? WHERE id = ?", {settings_account, other});
    delete_owner_account(partner_account);
    delete_owner_bank_account(settings_account);
    EXPECT_EQ(rows_of("SELECT COUNT(*) FROM payments WHERE owner_account_id IS NOT NULL"),
              QStringList{"0"});
    // Only the link is cleared; the payments themselves must stay.
    EXPECT_EQ(rows_of("SELECT COUNT(*) FROM payments"), QStringList{"2"});
    EXPECT_TRUE(get_owner_accounts(partner).isEmpty());

    // So does an owner who goes with their accounts.
    const qint64 leaving = add_owner({0, "Κώστας", "", ""});
    const qint64 leaving_account = add_owner_account(leaving, "Alpha", "GR44");
    // Uses the first payment again, whose link was cleared above, and this time removes the owner
    // instead of the account.
    run("UPDATE payments SET owner_account_id = ? WHERE id = ?", {leaving_account, paid});
    delete_owner(leaving);
    EXPECT_EQ(rows_of("SELECT COUNT(*) FROM payments WHERE owner_account_id IS NOT NULL"),
              QStringList{"0"});
    EXPECT_FALSE(get_owner_account(leaving_account).has_value());
}

// ---- Rent paid in cash ---------------------------------------------------------------------

TEST_F(DatabaseTest, CashFromTheFirstOfAprilIsNotRecognisedOnTheStatement) {
    // Fixed after the last payment date, so all four months are already part of the statement.
    set_now(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    const Portfolio lease = add_lease();
    struct Case {
        const char* month;
        const char* date;
        const char* method;
        bool recognised;
    };
    // The first two rows stand on either side of the limit: cash on 31/03/2026 still counts and
    // cash on 01/04/2026 does not. The May row shows that a bank transfer after the limit is
    // accepted.
    const Case cases[] = {
        {"03/2026", "31/03/2026", "cash", true},
        {"04/2026", "01/04/2026", "cash", false},
        {"05/2026", "02/05/2026", "bank_transfer", true},
        {"06/2026", "03/06/2026", "cash", false},
    };
    // Runs parallel to the cases: ids[1] is the April cash payment and ids[3] the June one, which
    // the later updates rely on.
    QVector<qint64> ids;
    for (const Case& c : cases)
        ids << add_payment(lease.contract, c.month, c.date, c.method, 250.0);

    ContractStatement statement = build_statement(lease.contract);
    for (int i = 0; i < ids.size(); ++i) {
        const StatementPayment* payment = payment_of(statement, ids[i]);
        // The pointer is checked before it is read; a payment missing from the months ends the
        // test here and names its date.
        ASSERT_TRUE(payment) << cases[i].date;
        EXPECT_EQ(payment->recognised_for_tax, cases[i].recognised) << cases[i].date;
    }
    EXPECT_EQ(statement.unrecognised_count, 2);
    // Amounts are kept in cents: 2 x 250,00 = 50000.
    EXPECT_EQ(statement.unrecognised_cents, 50000);

    // What the window shows and the files write: the method carries the mark and the row its
    // own kind; a totals line counts them.
    set_language("en");
    // Filled by statement_table() with one entry for each table row, so the same index serves
    // both.
    QVector<StatementRowKind> kinds;
    DocumentTable table = statement_table(statement, &kinds);
    QStringList marked;
    for (int r = 0; r < table.rows.size(); ++r)
        if (kinds[r] == StatementRowKind::UnrecognisedPayment)
            marked << cell_text(table.rows[r][StatementDateColumn]) + " " +
                          cell_text(table.rows[r][StatementMethodColumn]);
    EXPECT_EQ(marked, (QStringList{"01/04/2026 Cash — Not recognised for tax",
                                   "03/06/2026 Cash — Not recognised for tax"}));
    const QVector<StatementLine> totals = statement_total_lines(statement);
    // The line is in English, but the amount keeps the comma and the euro sign at the end.
    EXPECT_EQ(totals.last().text(), "Payments not recognised for tax (2): 500,00 €");
    const Document document = statement_document(statement);
    EXPECT_TRUE(document.notes.contains("Payments not recognised for tax (2): 500,00 €"));
    set_language("el");
    // The second argument may be left out when the kinds of the rows are not needed.
    table = statement_table(statement);
    // Each comparison adds 0 or 1, so the sum is the number of rows carrying the Greek mark.
    int greek_marks = 0;
    for (const DocumentRow& row : table.rows)
        greek_marks += cell_text(row[StatementMethodColumn]) ==
                       QStringLiteral("Μετρητά — Δεν αναγνωρίζεται φορολογικά");
    EXPECT_EQ(greek_marks, 2);

    // Paid through the bank after all: the mark goes.
    run("UPDATE payments SET payment_method = 'bank_deposit' WHERE id = ?", {ids[1]});
    statement = build_statement(lease.contract);
    EXPECT_TRUE(payment_of(statement, ids[1])->recognised_for_tax);
    EXPECT_EQ(statement.unrecognised_count, 1);
    EXPECT_EQ(statement.unrecognised_cents, 25000);
    // The June payment becomes a card payment, which is recognised like a bank deposit, and none
    // is left.
    run("UPDATE payments SET payment_method = 'card' WHERE id = ?", {ids[3]});
    statement = build_statement(lease.contract);
    EXPECT_EQ(statement.unrecognised_count, 0);
    // Without such payments the totals are the five lines they always were.
    EXPECT_EQ(statement_total_lines(statement).size(), 5);
}

TEST_F(DatabaseTest, TheStatementShowsTheLeaseDeclaration) {
    set_now(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    const Portfolio lease = add_lease();
    // Counted before the declaration is stored, so the test does not depend on how many header
    // lines there are otherwise.
    const int plain = statement_header_lines(build_statement(lease.contract)).size();
    // The spaces around the number must be gone in the line that is shown.
    set_contract_tax_details(lease.contract, {" 4455667 ", QDate(2026, 2, 10), false});
    const QVector<StatementLine> lines = statement_header_lines(build_statement(lease.contract));
    // Exactly one line is added, and it is the last.
    ASSERT_EQ(lines.size(), plain + 1);
    EXPECT_EQ(lines.last().text(), "Δήλωση μίσθωσης: Αριθμός 4455667 · της 10/02/2026");
    set_language("en");
    EXPECT_EQ(statement_header_lines(build_statement(lease.contract)).last().text(),
              "Lease declaration: Number 4455667 · of 10/02/2026");
    EXPECT_TRUE(statement_document(build_statement(lease.contract))
                    .lines.contains("Lease declaration: Number 4455667 · of 10/02/2026"));
    // The language is a global setting and other tests here compare Greek texts, so it is put
    // back.
    set_language("el");
}

// ---- Import of shares, declarations and property numbers -------------------------------------

namespace {

using import_fixture::FixtureSheet;
using import::Outcome;
using import::RecordKind;
using import::RowOutcome;

// Adds a temporary folder for the files to be imported to the database fixture. GoogleTest builds
// a new object for each test, so neither files nor rows pass from one test to another.
class TaxImportTest : public DatabaseTest {
protected:
    import::ImportPlan plan_of(const QVector<FixtureSheet>& sheets) {
        // The name is the same each time, so a second call writes over the first workbook. EXPECT
        // is used because ASSERT cannot stand in a function that returns a value.
        const QString file = m_files.filePath("book.xlsx");
        EXPECT_TRUE(import_fixture::write_workbook(file, sheets));
        // Properties is the kind asked for, yet sheets of other kinds are planned too: the tests
        // find tenants, contracts and shares in the same plan.
        return import::plan_file(file, RecordKind::Properties);
    }
    // Keeps the order of the plan, which the test of refused rows compares with the order of the
    // file.
    static QVector<RowOutcome> share_rows(const import::ImportPlan& plan) {
        QVector<RowOutcome> rows;
        for (const RowOutcome& row : plan.rows)
            if (row.kind == RecordKind::OwnerShares)
                rows << row;
        return rows;
    }
    QTemporaryDir m_files;
};

// The cells of each property row below follow this order, so a column moved here has to be moved
// there as well.
const QStringList PROPERTY_HEADINGS = {"Κωδικός *", "Τύπος ακινήτου *", "Κωδικός Ιδιοκτησίας",
                                       "Διεύθυνση *", "Αριθμός παροχής ρεύματος", "ΚΑΕΚ"};
// An owner may be given by tax number, by name or by both, so neither heading has the star that
// the code and the share have.
const QStringList SHARE_HEADINGS = {"Κωδικός ακινήτου *", "ΑΦΜ ιδιοκτήτη", "Ιδιοκτήτης",
                                    "Ποσοστό ιδιοκτησίας (%) *"};

} // namespace

TEST_F(TaxImportTest, SharesDeclarationsAndPropertyNumbersAreImported) {
    // Gives the landlord a name and a tax number first, because the share rows look him up by one
    // or the other.
    update_owner({FIRST_OWNER_ID, "Γιάννης Ιδιοκτήτης", "090000045", ""});
    // A number cell cannot keep a leading zero: the landlord's 090000045 arrives as 90000045 and
    // must still find him. The shares are written with a comma, with a point and as number cells,
    // and the property types in Greek and in English, so all these forms are read in one pass.
    const QVector<FixtureSheet> book = {
        {"Ακίνητα",
         {PROPERTY_HEADINGS,
          {"A1", "Διαμέρισμα", "01234567890", "Ερμού 1", "~12345678901", "050681726008"},
          {"A2", "apartment", "", "Ερμού 2", "", ""},
          {"A3", "apartment", "", "Ερμού 3", "", ""}}},
        {"Ενοικιαστές", {{"Ονοματεπώνυμο *", "ΑΦΜ"}, {"Μαρία", "123456789"}}},
        {"Συμφωνητικά",
         {{"Κωδικός ακινήτου *", "ΑΦΜ ενοικιαστή", "Ημερομηνία έναρξης *", "Ημερομηνία λήξης *",
           "Αρχικό μηνιαίο ενοίκιο *", "Αριθμός δήλωσης μίσθωσης", "Ημερομηνία δήλωσης"},
          {"A1", "123456789", "01/03/2025", "28/02/2028", "#650", "~1234567", "15/03/2025"},
          {"A2", "123456789", "01/03/2025", "28/02/2028", "#500", "", ""}}},
        // Half and half with a new co-owner; three ways with the landlord found by tax number
        // and name; a row of the landlord alone, which is how a property is anyway.
        {"Ποσοστά ιδιοκτητών",
         {SHARE_HEADINGS,
          {"A1", "#90000045", "", "#50"}, // the landlord's tax number as a number cell
          {"A1", "", "Ελένη Συνιδιοκτήτρια", "50,00"},
          {"A2", "", "γιάννης ιδιοκτήτης", "33,34"},
          {"A2", "111111111", "Κώστας", "33.33"},
          {"A2", "", "Ελένη Συνιδιοκτήτρια", "#33.33"},
          {"A3", "090000045", "", "100"}}},
    };
    // Planning only sorts the rows into new, present and refused; commit_import() does the
    // writing.
    const import::ImportPlan plan = plan_of(book);
    for (const RowOutcome& row : plan.rows)
        EXPECT_NE(row.outcome, Outcome::Refused) << row.sheet.toStdString() << " " << row.row
                                                 << " " << row.reason.toStdString();
    // Six rows, with A3's among them, although that row changes nothing in who owns the property.
    EXPECT_EQ(plan.count(RecordKind::OwnerShares, Outcome::New), 6);
    const import::ImportSummary summary = import::commit_import(plan, true);
    EXPECT_EQ(summary.added[int(RecordKind::OwnerShares)], 6);

    // The leading zeros of the registry code and the KAEK survive, because both are kept as text.
    EXPECT_EQ(rows_of("SELECT code, registry_code, electricity_supply_number, kaek FROM "
                      "properties ORDER BY code"),
              (QStringList{"A1|01234567890|12345678901|050681726008", "A2|||", "A3|||"}));
    // For A2 the empty cells give an empty number but a NULL date.
    EXPECT_EQ(rows_of("SELECT p.code, c.declaration_number, c.declaration_date FROM contracts c "
                      "JOIN properties p ON p.id = c.property_id ORDER BY p.code"),
              (QStringList{"A1|1234567|15/03/2025", "A2||NULL"}));
    // One new owner for the two rows that name her, one for the tax number never seen.
    EXPECT_EQ(rows_of("SELECT id, name, tax_number FROM owners ORDER BY id"),
              (QStringList{"1|Γιάννης Ιδιοκτήτης|090000045", "2|Ελένη Συνιδιοκτήτρια|",
                           "3|Κώστας|111111111"}));
    // 50 % becomes 5000 and 33,34 becomes 3334, so A2 adds up to 3334 + 3333 + 3333 = 10000. The
    // landlord was found under his name in small letters. A3 has no rows, since a sole first owner
    // is not written down.
    EXPECT_EQ(rows_of("SELECT p.code, o.owner_id, o.share FROM property_owners o "
                      "JOIN properties p ON p.id = o.property_id ORDER BY p.code, o.owner_id"),
              (QStringList{"A1|1|5000", "A1|2|5000", "A2|1|3334", "A2|2|3333", "A2|3|3333"}));

    // The same file again: nothing new, the shares skipped as present.
    const import::ImportPlan again = plan_of(book);
    EXPECT_EQ(again.count(Outcome::New), 0);
    EXPECT_EQ(again.count(RecordKind::OwnerShares, Outcome::Present), 6);
    EXPECT_EQ(again.count(Outcome::Refused), 0);
}

TEST_F(TaxImportTest, SharesThatDoNotAddUpAreRefusedWholeProperty) {
    const qint64 stored = run("INSERT INTO properties (code, property_type, address) "
                              "VALUES ('S1', 'apartment', 'Σόλωνος 1')");
    const qint64 partner = add_owner({0, "Νίκος", "222222222", ""});
    // Shares of 70 and 30 % that the import must not overwrite.
    set_property_shares(stored, {{FIRST_OWNER_ID, 7000}, {partner, 3000}});
    // Each code stands for one reason to refuse: a wrong sum (B1), an owner named twice (B2), a
    // third decimal (B3), an unknown tax number without a name (B4), different shares already
    // stored (S1) and an unknown property (Χ9).
    const import::ImportPlan plan = plan_of({
        {"Ακίνητα",
         {PROPERTY_HEADINGS,
          {"B1", "apartment", "", "Β 1", "", ""},
          {"B2", "apartment", "", "Β 2", "", ""},
          {"B3", "apartment", "", "Β 3", "", ""},
          {"B4", "apartment", "", "Β 4", "", ""}}},
        {"Ποσοστά ιδιοκτητών",
         {SHARE_HEADINGS,
          {"B1", "", "Άννα", "60"},
          {"B1", "", "Βασίλης", "30"},
          {"B2", "", "Άννα", "50"},
          {"B2", "", "άννα", "50"},
          {"B3", "", "Άννα", "50,555"},
          {"B3", "", "Βασίλης", "49,44"},
          {"B4", "333333333", "", "100"},
          {"S1", "222222222", "", "100"},
          {"Χ9", "", "Άννα", "100"}}},
    });
    const QVector<RowOutcome> rows = share_rows(plan);
    // Has to hold before the loop, which uses the same index for the rows and for the nine
    // expected texts.
    ASSERT_EQ(rows.size(), 9);
    // B1 adds up to 60 + 30 = 90. B2 would reach 100, but the two spellings differ only in the
    // capital letter and count as one person. In B3 the second row is sound by itself and is
    // refused because of the other one, in row 6 of the sheet.
    const QStringList expected = {
        "Τα ποσοστά του ακινήτου B1 αθροίζουν 90,00 % αντί για 100,00 %.",
        "Τα ποσοστά του ακινήτου B1 αθροίζουν 90,00 % αντί για 100,00 %.",
        "Ο ιδιοκτήτης άννα γράφεται δύο φορές για το ακίνητο B2.",
        "Ο ιδιοκτήτης άννα γράφεται δύο φορές για το ακίνητο B2.",
        "Το ποσοστό πρέπει να είναι από 0,01 έως 100 με έως δύο δεκαδικά: 50,555",
        "Μια άλλη γραμμή του ακινήτου B3 απορρίφθηκε (Ποσοστά ιδιοκτητών, γραμμή 6).",
        "Δεν υπάρχει ιδιοκτήτης με ΑΦΜ 333333333· γράψε και το ονοματεπώνυμό του.",
        "Το ακίνητο S1 έχει ήδη άλλα ποσοστά ιδιοκτητών· άλλαξέ τα στο παράθυρο Στοιχεία Ε2 "
        "του ακινήτου.",
        "Δεν υπάρχει ακίνητο με κωδικό Χ9 ούτε στο αρχείο ούτε στη βάση.",
    };
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].outcome, Outcome::Refused) << i;
        EXPECT_EQ(rows[i].reason, expected[i]) << i;
        // The headings take row 1, so the first share is in row 2.
        EXPECT_EQ(rows[i].row, i + 2) << "rows stay in file order";
    }
    // The properties themselves go in; no owner and no share does.
    import::commit_import(plan, false);
    // The four new properties and the stored one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM properties").toInt(), 5);
    // Neither Άννα nor Βασίλης was created, so a refused share leaves no owner behind.
    EXPECT_EQ(rows_of("SELECT id FROM owners ORDER BY id"),
              (QStringList{"1", QString::number(partner)}));
    // S1 keeps its 70 and 30 %, and the new properties have no shares at all.
    EXPECT_EQ(rows_of("SELECT property_id, owner_id, share FROM property_owners "
                      "ORDER BY owner_id"),
              (QStringList{QStringLiteral("%1|1|7000").arg(stored),
                           QStringLiteral("%1|%2|3000").arg(stored).arg(partner)}));
}

TEST_F(TaxImportTest, SharesComeFromACsvFileToo) {
    // Stored beforehand, because the file brings shares only and a share needs a property that
    // exists.
    const qint64 property = run("INSERT INTO properties (code, property_type, address) "
                                "VALUES ('C1', 'apartment', 'Γ 1')");
    const QString file = m_files.filePath("shares.csv");
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Semicolons separate the cells, which leaves the comma free for the decimals. The headings
    // are in English here and were in Greek in the workbooks.
    csv.write("Property code;Owner tax number;Owner;Ownership share (%)\n"
              "C1;;Άννα;33,33\nC1;;Βασίλης;33,33\nC1;;Γιώργος;33,34\n");
    // Closing writes the buffered text to disk before the import reads the file.
    csv.close();
    const import::ImportPlan plan = import::plan_file(file, RecordKind::OwnerShares);
    EXPECT_EQ(plan.count(RecordKind::OwnerShares, Outcome::New), 3);
    import::commit_import(plan, true);
    const QVector<OwnerShare> shares = get_property_shares(property);
    ASSERT_EQ(shares.size(), 3);
    // 3333 + 3333 + 3334 = 10000, the whole share, with nothing lost to rounding.
    EXPECT_EQ(shares[0].share + shares[1].share + shares[2].share, WHOLE_SHARE);
    EXPECT_EQ(shares[2].share, 3334);
}

// ---- Full backup and restore ---------------------------------------------------------------

TEST_F(DatabaseTest, AFullBackupBringsEveryTaxDetailBackIntoAnEmptyFolder) {
    update_owner({FIRST_OWNER_ID, "Γιάννης", "090000045", "Αθήνα"});
    const qint64 partner = add_owner({0, "Ελένη", "222222222", "Πάτρα"});
    const Portfolio lease = add_lease();
    // Unequal shares, so that two swapped owners would be noticed after the restore.
    set_property_shares(lease.property, {{FIRST_OWNER_ID, 6667}, {partner, 3333}});
    set_property_tax_ids(lease.property, {"12345678901", "050681726008"});
    // Two periods that follow each other without a gap, one without a beneficiary and one with, so
    // both forms pass through the backup.
    add_property_period(lease.property, {0, "own_use", QDate(2024, 1, 1), QDate(2024, 6, 30), ""});
    add_property_period(lease.property,
                        {0, "free_concession", QDate(2024, 7, 1), QDate(2025, 12, 31),
                         "111111111"});
    set_contract_tax_details(lease.contract, {"4455667", QDate(2026, 1, 20), true});
    add_legal_step(lease.contract, {0, "payment_order", QDate(2026, 5, 2), "Ειρηνοδικείο"});
    // Written by SQL directly, with an amount that has a decimal part.
    run("INSERT INTO tax_prefilled_owner_amounts (tax_year, contract_id, owner_id, amount) "
        "VALUES (2026, ?, ?, 1234.5)",
        {lease.contract, partner});
    add_owner_bank_account("Εθνική", "GR1601101250000000012300695");
    const qint64 account = add_owner_account(partner, "Πειραιώς", "GR9901720000");
    const qint64 payment = add_payment(lease.contract, "01/2026", "05/01/2026", "bank_transfer");
    run("UPDATE payments SET owner_account_id = ? WHERE id = ?", {account, payment});
    run("INSERT INTO expenses (property_id, expense_date, category, amount, notes, owner_id) "
        "VALUES (?, '10/02/2026', 'Λοιπά', 80, '', ?)",
        {lease.property, partner});

    // One query for each place that holds tax details. Those that return several rows have an
    // ORDER BY and the others return a single row, so the texts can be compared as they are.
    const QStringList queries = {
        "SELECT id, name, tax_number, address FROM owners ORDER BY id",
        "SELECT property_id, owner_id, share FROM property_owners ORDER BY owner_id",
        "SELECT id, owner_id, label, iban FROM owner_bank_accounts ORDER BY id",
        "SELECT property_id, kind, start_date, end_date, beneficiary_tax_number "
        "FROM property_periods ORDER BY id",
        "SELECT contract_id, kind, step_date, notes FROM contract_legal_steps ORDER BY id",
        "SELECT tax_year, contract_id, owner_id, amount FROM tax_prefilled_owner_amounts",
        "SELECT id, declaration_number, declaration_date, vacant_home_exemption FROM contracts",
        "SELECT id, electricity_supply_number, kaek FROM properties",
        "SELECT id, owner_account_id FROM payments",
        "SELECT id, owner_id FROM expenses",
        "SELECT setting_value FROM app_settings WHERE setting_key IN ('owner_name', "
        "'owner_tax_number', 'owner_address') ORDER BY setting_key",
    };
    // Keyed by the query's own text and read before the backup is made; both restores are compared
    // with it.
    QMap<QString, QStringList> before;
    for (const QString& query : queries)
        before.insert(query, rows_of(query));
    // Makes sure that the table of prefilled amounts has a row, or the comparison after the
    // restore would be of two empty results.
    EXPECT_EQ(before.value(queries[5]).size(), 1);

    const QString archive = create_full_backup();
    // The copy lives in a folder of its own, apart from the data folders that are changed below.
    QTemporaryDir kept;
    const QString copy = QDir(kept.path()).filePath("backup.zip");
    ASSERT_TRUE(QFile::copy(archive, copy));

    // An empty data folder, as on a new computer.
    testing_support::TempData fresh;
    // The folders and an empty database are made before the restore, as the program would find
    // them at a first start.
    ensure_user_folders();
    create_database();
    // Only the first owner is there, so the partner seen after the restore can only have come from
    // the archive.
    ASSERT_EQ(rows_of("SELECT COUNT(*) FROM owners"), QStringList{"1"});
    restore_full_backup(copy);
    for (const QString& query : queries)
        EXPECT_EQ(rows_of(query), before.value(query)) << query.toStdString();
    // And they are read as before.
    EXPECT_EQ(get_contract_tax_details(lease.contract).declaration_number, "4455667");
    EXPECT_EQ(get_property_shares(lease.property).size(), 2);
    EXPECT_EQ(get_owner_accounts(partner).size(), 1);

    // The copy of the database alone keeps them too.
    const QString database_copy = QDir(kept.path()).filePath("backup.db");
    // Taken from the data just restored, so the details have gone through both kinds of backup,
    // one after the other, when they are compared again.
    ASSERT_TRUE(QFile::copy(create_backup(), database_copy));
    // Another empty folder, so that nothing left from the first restore can make this one look
    // complete.
    testing_support::TempData third;
    ensure_user_folders();
    create_database();
    restore_backup(database_copy);
    for (const QString& query : queries)
        EXPECT_EQ(rows_of(query), before.value(query)) << query.toStdString();
}
