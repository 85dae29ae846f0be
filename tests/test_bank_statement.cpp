/*
 * Runs bank statements through reading, proposing and confirming, and checks the payments that
 * reach the database. A fixture portfolio supplies the contracts, and each test writes its own
 * file, reads it into credits, gets one proposal per credit in the same order, and hands chosen
 * allocations to the confirm step, the first point at which payments are written. Proposals depend
 * on what is already stored and on the earlier lines of the same file, so the order of lines and
 * of confirmations matters. The name, amount and date parsers are checked alone through tables,
 * and the month's close through its own load and record calls.
 */
#include "bank_fixture.h"
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/import/bank_matching.h"
#include "core/import/bank_statement.h"
#include "core/import/bank_text.h"
#include "core/oversight/month_close.h"
#include "database/db.h"
#include "database/rent.h"
#include "database/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>

using namespace core::import;
using bank_fixture::Layout;

namespace {

// The table name is pasted into the SQL because a name cannot be bound as a parameter; pass only
// literals written in the tests. The count covers the whole table, so for payments it includes the
// one row that the portfolio itself brings.
qint64 count(const char* table) {
    core::Connection c = core::get_connection();
    return c.scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

// A payment row as the tests compare it. Money is held in whole cents so that equality is exact.
// Ordering looks at contract, month, date and cents only, so two rows that differ just in method
// or reference rank as equal.
struct StoredPayment {
    qint64 contract_id;
    QString month;
    QString date;
    qint64 cents;
    QString method;
    QString reference;
    bool operator<(const StoredPayment& o) const {
        return std::tie(contract_id, month, date, cents) <
               std::tie(o.contract_id, o.month, o.date, o.cents);
    }
};

std::vector<StoredPayment> bank_payments() {
    core::Connection c = core::get_connection();
    // The filter leaves out the portfolio's own payment, which is not a bank transfer. A NULL
    // reference is turned into an empty string, so a check for an empty reference catches both
    // forms of a missing one.
    core::Statement s(c, "SELECT contract_id, payment_month, payment_date, amount, "
                         "payment_method, COALESCE(reference_number, '') FROM payments "
                         "WHERE payment_method = 'bank_transfer' ORDER BY id");
    std::vector<StoredPayment> rows;
    while (s.step())
        rows.push_back(
            {s.integer(0), s.text(1), s.text(2), core::to_cents(s.real(3)), s.text(4), s.text(5)});
    // Replaces the order of insertion with the order of operator<, so an expected list sorted the
    // same way can be compared index by index, whatever order the confirm step writes in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The user's "confirm" on every exact, partial and over proposal, as proposed.
QVector<LineDecision> as_proposed(const StatementReview& review) {
    // Ambiguous, unmatched and duplicate proposals get no decision at all. A review of a file
    // already confirmed therefore yields a list without those lines, and confirming it has nothing
    // to write for them.
    QVector<LineDecision> decisions;
    for (const Proposal& p : review.proposals)
        if (p.kind == ProposalKind::Exact || p.kind == ProposalKind::Partial ||
            p.kind == ProposalKind::Over)
            decisions.append({p.line, p.allocations});
    return decisions;
}

// Gives each test a database with the portfolio in it and a temporary folder that is deleted with
// the fixture object. GoogleTest builds a new fixture object for each test, so neither files nor
// contract ids carry over from one test to the next.
class BankStatementTest : public testing_support::DatabaseTest {
protected:
    // The base set-up runs first, since the portfolio is written into the database. The language
    // is global state and is set here so that texts do not depend on what ran before.
    void SetUp() override {
        DatabaseTest::SetUp();
        core::set_language("el");
        m_portfolio = bank_fixture::make_portfolio();
    }
    QString path(const QString& name) const { return QDir(m_files.path()).filePath(name); }
    // Reads a fixture statement; the generic CSV through its mapping, set once.
    BankStatement read(Layout layout, const QString& file) {
        // The bank layouts are recognised directly. For the mapped layout the first read has to
        // fail with the file's headings, the mapping is stored under those headings, and the
        // second read succeeds. Call this once per test for that layout: with the mapping stored,
        // a second call would not throw and would report a failure.
        if (layout != Layout::Mapped)
            return read_bank_statement(file);
        try {
            read_bank_statement(file);
            ADD_FAILURE() << "a file of no known layout was read without a mapping";
        } catch (const MappingNeeded& needed) {
            EXPECT_EQ(needed.headings().value(0), "Booking date");
            remember_mapping(needed.headings(), bank_fixture::generic_mapping());
        }
        return read_bank_statement(file);
    }

    QTemporaryDir m_files;
    bank_fixture::Portfolio m_portfolio;
};

// One run of the layout test: the form in which the fixture writes the statement, the file name to
// use, and the layout the reader has to report for it.
struct LayoutCase {
    Layout layout;
    const char* file;
    StatementLayout read_as;
};

class BankLayouts : public BankStatementTest, public testing::WithParamInterface<LayoutCase> {};

// The same statement goes through every step in each layout, so the expected kinds, contracts and
// payments are written once. Only the date of the first payment and the check of its reference
// depend on the layout.
TEST_P(BankLayouts, ProposesEachKindAndConfirmsToTheCent) {
    const LayoutCase c = GetParam();
    const QString file = path(c.file);
    ASSERT_TRUE(bank_fixture::write_statement(c.layout, file));
    const BankStatement statement = read(c.layout, file);
    EXPECT_EQ(statement.layout, c.read_as);
    // The index of a credit is also the index of its proposal and the line number used in
    // decisions. Debits are counted but take no index, and the assertion stops the test before a
    // shorter list could be indexed.
    ASSERT_EQ(statement.credits.size(), 9);
    EXPECT_EQ(statement.debits, 2);
    if (c.layout == Layout::PiraeusXlsx || c.layout == Layout::PiraeusCsv)
        EXPECT_EQ(statement.balances, 2);
    EXPECT_EQ(statement.unreadable, 0);
    EXPECT_EQ(statement.credits[0].cents, 50000);
    EXPECT_EQ(statement.credits[1].cents, 103600);
    EXPECT_EQ(statement.credits[7].cents, 210000);
    // The description that went on over a second row is whole.
    EXPECT_TRUE(statement.credits[6].description.contains("MARTIOS"))
        << statement.credits[6].description.toStdString();

    const StatementReview review = propose_statement(statement);
    ASSERT_EQ(review.proposals.size(), 9);
    const auto& p = m_portfolio;
    struct Expected {
        ProposalKind kind;
        qint64 contract;
    };
    // Listed in the order of the credits. A contract of 0 means that no single contract was
    // chosen, which holds for the ambiguous line as well as for the unmatched one; the ambiguous
    // line names its contracts among the candidates instead.
    const Expected expected[] = {
        {ProposalKind::Exact, p.papadopoulos}, // Latin letters, oldest open month
        {ProposalKind::Exact, p.alfa},         // company, duty-bearing lease
        {ProposalKind::Ambiguous, 0},          // 400.00 fits two contracts
        {ProposalKind::Exact, p.konstantinou}, // two months in one credit
        {ProposalKind::Partial, p.nikolaou},   // half a month
        {ProposalKind::Unmatched, 0},          // nobody
        {ProposalKind::Exact, p.papadopoulos}, // a relative, the tenant named in the text
        {ProposalKind::Over, p.alfa},          // more than all that is open
        {ProposalKind::Exact, p.konstantinou}, // the month after the increase
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(review.proposals[i].kind, expected[i].kind)
            << "line " << i << ": " << review.proposals[i].reason.toStdString();
        EXPECT_EQ(review.proposals[i].contract_id, expected[i].contract) << "line " << i;
        EXPECT_FALSE(review.proposals[i].reason.isEmpty());
    }
    EXPECT_EQ(review.proposals[2].candidates, (QVector<qint64>{p.dimitriou, p.ioannou}));
    EXPECT_TRUE(review.proposals[2].allocations.isEmpty());
    EXPECT_EQ(review.proposals[7].surplus_cents, 2800);
    // Nothing is written before the user confirms.
    EXPECT_EQ(count("payments"), 1);

    const ConfirmSummary summary = confirm_statement(statement, review, as_proposed(review));
    EXPECT_EQ(summary.lines, 7);
    EXPECT_EQ(summary.payments, 9);
    // Where a layout has a value date, the payment is dated by it and not by the booking date. In
    // the first line the two differ by a day, which shows which one was used.
    const QString first_date = bank_fixture::has_value_date(c.layout) ? "04/03/2026" : "03/03/2026";
    // Written by contract for reading and sorted below. The empty references are not compared.
    // April for the third tenant is 669.50, which is the 650.00 of the earlier months raised by
    // 3%, so the proposal has to use the rent of the month being paid and not that of the month
    // before.
    std::vector<StoredPayment> wanted = {
        {p.papadopoulos, "02/2026", first_date, 50000, "bank_transfer", ""},
        {p.papadopoulos, "03/2026", "08/03/2026", 50000, "bank_transfer", ""},
        {p.konstantinou, "02/2026", "05/03/2026", 65000, "bank_transfer", ""},
        {p.konstantinou, "03/2026", "05/03/2026", 65000, "bank_transfer", ""},
        {p.konstantinou, "04/2026", "10/04/2026", 66950, "bank_transfer", ""},
        {p.alfa, "03/2026", "02/03/2026", 103600, "bank_transfer", ""},
        {p.alfa, "04/2026", "09/04/2026", 103600, "bank_transfer", ""},
        {p.alfa, "05/2026", "09/04/2026", 106400, "bank_transfer", ""},
        {p.nikolaou, "03/2026", "06/03/2026", 15000, "bank_transfer", ""},
    };
    std::sort(wanted.begin(), wanted.end());
    const std::vector<StoredPayment> stored = bank_payments();
    ASSERT_EQ(stored.size(), wanted.size());
    // The method needs no check here, as the query already selects by it. The reference only has
    // to be present, since its text depends on the layout.
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(stored[i].contract_id, wanted[i].contract_id) << i;
        EXPECT_EQ(stored[i].month, wanted[i].month) << i;
        EXPECT_EQ(stored[i].date, wanted[i].date) << i;
        EXPECT_EQ(stored[i].cents, wanted[i].cents) << i;
        EXPECT_FALSE(stored[i].reference.isEmpty()) << i;
    }
    if (c.layout != Layout::PiraeusXlsx) {
        core::Connection conn = core::get_connection();
        EXPECT_EQ(conn.scalar("SELECT reference_number FROM payments WHERE contract_id = ? AND "
                              "payment_month = '02/2026' AND payment_method = 'bank_transfer'",
                              {p.papadopoulos})
                      .toString(),
                  "REF-0001");
    }

    // The same file again: every confirmed line is a duplicate, and nothing is added.
    const BankStatement again = read_bank_statement(file);
    const StatementReview second = propose_statement(again);
    EXPECT_EQ(second.count(ProposalKind::Duplicate), 7);
    EXPECT_EQ(second.proposals[2].kind, ProposalKind::Ambiguous);
    EXPECT_EQ(second.proposals[5].kind, ProposalKind::Unmatched);
    EXPECT_EQ(confirm_statement(again, second, as_proposed(second)).payments, 0);
    EXPECT_EQ(bank_payments().size(), wanted.size());
    // Confirming the first review a second time (another window left open) adds nothing.
    const ConfirmSummary stale = confirm_statement(statement, review, as_proposed(review));
    // The stale review still says Exact, Partial and Over, so its kinds cannot prevent a second
    // write. The confirm step has to check each line against the recorded ones again, and it
    // reports the seven it passed over.
    EXPECT_EQ(stale.payments, 0);
    EXPECT_EQ(stale.duplicates, 7);
    EXPECT_EQ(bank_payments().size(), wanted.size());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BankLayouts,
    testing::Values(LayoutCase{Layout::Nbg, "statementexport03-05-2026.xlsx",
                               StatementLayout::NbgXlsx},
                    LayoutCase{Layout::PiraeusXlsx, "piraeus.xlsx", StatementLayout::PiraeusXlsx},
                    LayoutCase{Layout::PiraeusCsv, "piraeus.csv", StatementLayout::PiraeusCsv},
                    LayoutCase{Layout::Mapped, "other_bank.csv", StatementLayout::Mapped}));

TEST_F(BankStatementTest, AnAmbiguousLineIsWrittenOnlyWithTheUsersChoiceAndTeachesThePayer) {
    const QString file = path("statementexport01-04-2026.xlsx");
    ASSERT_TRUE(bank_fixture::write_statement(Layout::Nbg, file));
    const BankStatement statement = read_bank_statement(file);
    const StatementReview review = propose_statement(statement);
    ASSERT_EQ(review.proposals[2].kind, ProposalKind::Ambiguous);

    // Confirmed as proposed, an ambiguous line has no payment to write: refused, nothing written.
    EXPECT_THROW(confirm_statement(statement, review, {{2, review.proposals[2].allocations}}),
                 ImportError);
    // The count of imported lines matters as much as that of payments: had the refused line been
    // recorded, the next review would show it as a duplicate and the user could no longer assign
    // it.
    EXPECT_EQ(count("payments"), 1);
    EXPECT_EQ(count("bank_imported_lines"), 0);

    // The user puts it on Ελένη Δημητρίου's March.
    QVector<LineDecision> decisions = as_proposed(review);
    // What the other decisions will pay is not in the database yet. Passing it along lets the
    // choice take account of months that this same confirmation is about to settle, so that one
    // month is not given out twice.
    QVector<Allocation> planned;
    for (const LineDecision& d : decisions)
        planned += d.allocations;
    const QVector<Allocation> chosen =
        allocate_choice(m_portfolio.dimitriou, "03/2026", 40000, planned);
    ASSERT_EQ(chosen, (QVector<Allocation>{{m_portfolio.dimitriou, "03/2026", 40000}}));
    decisions.append({2, chosen});
    // The seven lines confirmed as proposed, plus the one the user chose.
    EXPECT_EQ(confirm_statement(statement, review, decisions).lines, 8);

    // April's credit from the same relative's account is now known.
    QVector<bank_fixture::Line> april = {
        {"03/04/2026", "", "400,00", "ΠΑΠΑΣ Ι.", "GR9801402060206002101012345", "ΚΑΤΑΘΕΣΗ",
         "REF-0101"},
        {"03/04/2026", "", "800,00", "ΠΑΠΑΣ ΙΩΑΝΝΗΣ", "", "ΚΑΤΑΘΕΣΗ", "REF-0102"}};
    // The first line carries the account number and a shortened name, the second only the full
    // name, so each is recognised by a different trait of the payer. The second brings 800.00
    // against a May rent of 400.00, hence Over.
    const QString later = path("statementexport01-05-2026.xlsx");
    ASSERT_TRUE(bank_fixture::write_statement(Layout::Nbg, later, april));
    const StatementReview next = propose_statement(read_bank_statement(later));
    ASSERT_EQ(next.proposals.size(), 2);
    EXPECT_EQ(next.proposals[0].kind, ProposalKind::Exact)
        << next.proposals[0].reason.toStdString();
    EXPECT_EQ(next.proposals[0].contract_id, m_portfolio.dimitriou);
    EXPECT_EQ(next.proposals[0].allocations.value(0).month, "04/2026");
    // By the learned name alone; April is counted as paid by the line before: May is open
    // (the month after the line's), so 800.00 is more than that.
    EXPECT_EQ(next.proposals[1].contract_id, m_portfolio.dimitriou);
    EXPECT_EQ(next.proposals[1].kind, ProposalKind::Over);
}

TEST_F(BankStatementTest, AnOverlappingLaterFileAddsOnlyItsNewLines) {
    QVector<bank_fixture::Line> lines = bank_fixture::statement_lines();
    const QString first = path("march.csv");
    // The shorter file stops before the last two credits, so the longer one repeats all its lines
    // and adds only those two.
    ASSERT_TRUE(bank_fixture::write_statement(Layout::PiraeusCsv, first, lines.mid(0, 9)));
    const BankStatement march = read_bank_statement(first);
    const StatementReview review = propose_statement(march);
    confirm_statement(march, review, as_proposed(review));
    const qint64 before = count("payments");

    const QString second = path("march_april.csv");
    ASSERT_TRUE(bank_fixture::write_statement(Layout::PiraeusCsv, second, lines));
    const BankStatement both = read_bank_statement(second);
    const StatementReview overlap = propose_statement(both);
    // The five credits confirmed from the first file come back as duplicates. The ambiguous and
    // the unmatched credit were not confirmed then, so they are not among them.
    EXPECT_EQ(overlap.count(ProposalKind::Duplicate), 5);
    EXPECT_EQ(overlap.proposals[7].kind, ProposalKind::Over);
    EXPECT_EQ(overlap.proposals[8].kind, ProposalKind::Exact);
    const ConfirmSummary summary = confirm_statement(both, overlap, as_proposed(overlap));
    EXPECT_EQ(summary.lines, 2);
    // Two new lines but three payments: the over line pays two months and the exact line one.
    EXPECT_EQ(count("payments"), before + 3);
}

TEST_F(BankStatementTest, IdenticalLinesOfOneFileAreTwoLines) {
    // The same tenant pays the same amount twice on one day with the same text.
    const QVector<bank_fixture::Line> lines = {
        {"02/03/2026", "", "150,00", "NIKOLAOU SOFIA", "", "ENOIKIO", ""},
        {"02/03/2026", "", "150,00", "NIKOLAOU SOFIA", "", "ENOIKIO", ""}};
    // The layout is found from the content: this file is read as a bank's export although its name
    // does not look like one.
    const QString file = path("twice.xlsx");
    ASSERT_TRUE(bank_fixture::write_statement(Layout::Nbg, file, lines));
    const BankStatement statement = read_bank_statement(file);
    const StatementReview review = propose_statement(statement);
    // The key is what marks a line as imported. If two lines of equal content shared one,
    // confirming the first would make the second a duplicate and its 150.00 would be lost.
    EXPECT_NE(review.proposals[0].line_key, review.proposals[1].line_key);
    EXPECT_EQ(review.proposals[0].kind, ProposalKind::Partial);
    // The second counts the first as paid: it settles the month.
    EXPECT_EQ(review.proposals[1].kind, ProposalKind::Exact);
    EXPECT_EQ(confirm_statement(statement, review, as_proposed(review)).payments, 2);
    // The same statement object is reviewed again without reading the file anew, so the result can
    // only have changed through the database.
    EXPECT_EQ(propose_statement(statement).count(ProposalKind::Duplicate), 2);
}

TEST_F(BankStatementTest, TheRunningContractOfATenantIsPaidBeforeAnOlderOneThatOwes) {
    // Φώτης Κυριακίδης: a lease that ended in 2025 still owes its December; its renewal runs.
    qint64 old_lease = 0, renewal = 0;
    {
        core::Connection c = core::get_connection();
        core::Transaction transaction(c);
        c.run("INSERT INTO properties (code, property_type, address) "
              "VALUES ('Β1', 'apartment', 'Οδός')");
        // SQLite returns the id of the latest insert on the connection, so each id has to be taken
        // before the next INSERT replaces it.
        const qint64 property = c.last_insert_id();
        c.run("INSERT INTO tenants (full_name) VALUES ('Φώτης Κυριακίδης')");
        const qint64 tenant = c.last_insert_id();
        const QString insert = "INSERT INTO contracts (property_id, tenant_id, start_date, "
                               "end_date, monthly_rent) VALUES (?, ?, ?, ?, ?)";
        c.run(insert, {property, tenant, "01/12/2025", "31/12/2025", 450});
        old_lease = c.last_insert_id();
        c.run(insert, {property, tenant, "01/01/2026", "31/12/2028", 480});
        renewal = c.last_insert_id();
        // A tenant whose name differs only by a number from another's.
        c.run("INSERT INTO tenants (full_name) VALUES ('Ένοικος 1')");
        transaction.commit();
    }
    const QVector<bank_fixture::Line> lines = {
        {"03/03/2026", "", "480,00", "KYRIAKIDIS FOTIS", "", "ENOIKIO", "R1"},
        {"04/03/2026", "", "450,00", "", "", "ENOIKIO KYRIAKIDIS FOTIS DEKEMVRIOS", "R2"},
        // A tenant without any contract pays what another tenant owes: never that one's.
        {"05/03/2026", "", "300,00", "ENOIKOS 1", "", "", "R3"}};
    const QString file = path("renewal.xlsx");
    ASSERT_TRUE(bank_fixture::write_statement(Layout::Nbg, file, lines));
    // The first line names the tenant as payer, the second only within its description, between
    // other words. Both contracts belong to that tenant, so the amount has to help decide: 480.00
    // fits the renewal, 450.00 the one month of the old lease.
    const StatementReview review = propose_statement(read_bank_statement(file));
    // The running lease's rent goes to it, oldest open month first; the old lease's exact
    // December to the old lease.
    EXPECT_EQ(review.proposals[0].contract_id, renewal);
    EXPECT_EQ(review.proposals[0].kind, ProposalKind::Exact);
    EXPECT_EQ(review.proposals[0].allocations.value(0).month, "01/2026");
    EXPECT_EQ(review.proposals[1].contract_id, old_lease);
    EXPECT_EQ(review.proposals[1].kind, ProposalKind::Exact);
    EXPECT_EQ(review.proposals[1].allocations.value(0).month, "12/2025");
    EXPECT_EQ(review.proposals[2].kind, ProposalKind::Unmatched);
    EXPECT_EQ(review.proposals[2].contract_id, 0);
}

// Each pair is compared as a list of normalised words, so Greek and Latin spellings have to meet
// in one form. The false cases guard against matching too loosely: a woman's form of the same
// surname, a name that shares its beginning, and numbers that contain one another, such as 1 in
// 11.
TEST(BankText, GreekNamesAsBanksWriteThem) {
    static const struct {
        const char* tenant;
        const char* bank;
        bool same;
    } cases[] = {
        {"Γεώργιος Παπαδόπουλος", "PAPADOPOULOS GEORGIOS", true},
        {"Γεώργιος Παπαδόπουλος", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ", true},
        {"Ευάγγελος Χριστοδούλου", "CHRISTODOULOU EVANGELOS", true},
        {"Ευάγγελος Χριστοδούλου", "HRISTODOULOU EYAGGELOS", true},
        {"Αικατερίνη Θεοχάρη", "THEOCHARI AIKATERINI", true},
        {"Ειρήνη Ψαρρά", "PSARRA EIRINI", true},
        {"Φώτης Κυριακίδης", "FOTIS KYRIAKIDIS", true},
        {"Γεώργιος Παπαδόπουλος", "PAPADOPOULOU GEORGIA", false},
        {"Νίκος Αλεξίου", "NIKOLAOU SOFIA", false},
        {"Ένοικος 1", "ENOIKOS 11", false},
        {"Ένοικος 160", "ENOIKOS 1160", false},
    };
    for (const auto& c : cases) {
        const QStringList tenant = tenant_name_words(QString::fromUtf8(c.tenant));
        QStringList bank = name_words(QString::fromUtf8(c.bank));
        // Banks put the surname first or last, so the bank's words are sorted before the
        // comparison. The tenant's words are compared as returned, which requires
        // tenant_name_words to sort them itself.
        std::sort(bank.begin(), bank.end());
        EXPECT_EQ(tenant == bank, c.same)
            << c.tenant << " / " << c.bank << ": " << tenant.join(' ').toStdString() << " vs "
            << bank.join(' ').toStdString();
    }
    EXPECT_EQ(tenant_name_words("Άλφα Εμπορική Α.Ε."), tenant_name_words("ALFA EMPORIKI AE"));
    EXPECT_EQ(payer_name_key("Papas Ioannis"), payer_name_key("ΙΩΑΝΝΗΣ ΠΑΠΑΣ"));
}

TEST(BankAmounts, AsBanksWriteThem) {
    // With both separators present, the last one marks the decimals. A single separator followed
    // by three digits groups thousands, so 10,125 is 10,125.00. Further decimals are rounded to
    // the cent with exact halves going to the even cent: 1.000,125 gives 100012 and 1,000.135
    // gives 100014, while 1.000,1251 is past the half and gives 100013. Text that is no amount, or
    // one too large, gives no value rather than zero.
    static const struct {
        const char* text;
        std::optional<qint64> cents;
    } cases[] = {
        {"1.234,56", 123456},
        {"-500,00", -50000},
        {"1,234.56", 123456},
        {"=\"850,00\"", std::nullopt},
        {"850 €", 85000},
        {"850,5", 85050},
        {"12", 1200},
        {"0,01", 1},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.000.000,00", 100000000},
        {"500,00-", -50000},
        {"99999999999999", std::nullopt},
        {"1.234", 123400},
        {"1,234", 123400},
        {"10,125", 1012500},
        {"1.000,125", 100012},
        {"1.000,1251", 100013},
        {"1,000.135", 100014},
        {"1.000,999", 100100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_bank_amount(QString::fromUtf8(c.text)), c.cents) << c.text;
    EXPECT_EQ(parse_bank_date("2026-04-03"), QDate(2026, 4, 3));
    EXPECT_EQ(parse_bank_date("03.04.2026"), QDate(2026, 4, 3));
    // A bare number is read as a spreadsheet's day count, the form in which a workbook stores a
    // date without its formatting.
    EXPECT_EQ(parse_bank_date("46115"), QDate(2026, 4, 3));
    EXPECT_FALSE(parse_bank_date("31/04/2026"));
}

// The common form read quickly gives what the general patterns give, and every other form
// still reaches them.
TEST(BankDates, EveryFormOfADate) {
    // Day comes before month unless the year leads, and a time after the date is ignored. A day
    // that the calendar lacks gives no value instead of rolling over: 29/02 is accepted for 2028,
    // a leap year, and refused for 2027.
    const struct {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"03/04/2026", QDate(2026, 4, 3)},
        {"03-04-2026", QDate(2026, 4, 3)},
        {"03/04-2026", QDate(2026, 4, 3)},
        {" 03/04/2026 ", QDate(2026, 4, 3)},
        {"03/04/2026 10:12", QDate(2026, 4, 3)},
        {"2026-04-03T00:00:00", QDate(2026, 4, 3)},
        {"3/4/2026", QDate(2026, 4, 3)},
        {"29/02/2028", QDate(2028, 2, 29)},
        {"29/02/2027", std::nullopt},
        {"00/04/2026", std::nullopt},
        {"03/13/2026", std::nullopt},
        {"0a/04/2026", std::nullopt},
        {"03/04/20266", std::nullopt},
        {"03:04:2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_bank_date(QString::fromUtf8(c.text)), c.date) << c.text;
}

TEST_F(BankStatementTest, AFileOfNoLayoutAsksForTheMappingAndHostileFilesAreRefused) {
    ASSERT_TRUE(import_fixture::write_bytes(path("notes.csv"), "a;b\nc;d\n"));
    EXPECT_THROW(read_bank_statement(path("notes.csv")), MappingNeeded);

    // A cell beyond the readers' limit, in a CSV file and in a workbook.
    ASSERT_TRUE(import_fixture::write_bytes(path("big.csv"), "Ημερομηνία;Ποσό\n01/03/2026;" +
                                                                 QByteArray(1 << 20, '1')));
    // The two exceptions are caught apart because they lead the user to different places: one asks
    // for a mapping, the other refuses the file. The message has to name the limit, which shows
    // that the refusal is about the cell's size.
    try {
        read_bank_statement(path("big.csv"));
        ADD_FAILURE();
    } catch (const MappingNeeded&) {
        ADD_FAILURE() << "a file beyond the limits reached the mapping";
    } catch (const ImportError& error) {
        EXPECT_TRUE(error.message().contains(QString::number(MAX_CELL_CHARS)));
    }
    // A few kB that expand to 64 MB.
    QVector<import_fixture::Entry> entries = import_fixture::workbook_entries(
        {{"Sheet1", {{"Ημερομηνία", "Ποσό συναλλαγής", "Περιγραφή"}}}});
    // Spaces compress to almost nothing, so one entry of an otherwise ordinary workbook becomes
    // huge only when it is unpacked.
    entries[0].content = QByteArray(64 * 1024 * 1024, ' ');
    ASSERT_TRUE(import_fixture::write_zip(path("bomb.xlsx"), entries));
    EXPECT_LT(QFileInfo(path("bomb.xlsx")).size(), 200 * 1024);
    EXPECT_THROW(read_bank_statement(path("bomb.xlsx")), ImportError);
    // A CSV file beyond the largest one read is refused before it is read.
    {
        QFile big(path("huge.csv"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing sets the length, one byte over the limit, without building the content in
        // memory. The inner block closes the file before it is read.
        ASSERT_TRUE(big.resize(MAX_CSV_BYTES + 1));
    }
    EXPECT_THROW(read_bank_statement(path("huge.csv")), ImportError);
    // A line whose details go on over 20,000 continuation rows keeps a bounded description.
    {
        QByteArray csv = "Ημ/νία;Αιτιολογία;Valeur;Πίστωση;Χρέωση;Υπόλοιπο\n"
                         "2026-03-02;ΜΕΤΑΦΟΡΑ;2026-03-02;100,00;;1.000,00\n";
        // Each row has text only in the description column, so it continues the line above.
        // Together they bring 2,000,000 characters, of which at most 2,000 may be kept, and the
        // amount from the first row has to survive.
        for (int i = 0; i < 20000; ++i)
            csv += ";=\"" + QByteArray(100, 'x') + "\";;;;\n";
        ASSERT_TRUE(import_fixture::write_bytes(path("long.csv"), csv));
        const BankStatement statement = read_bank_statement(path("long.csv"));
        ASSERT_EQ(statement.credits.size(), 1);
        EXPECT_LE(statement.credits[0].description.size(), 2000);
        EXPECT_EQ(statement.credits[0].cents, 10000);
    }
    // Not a workbook at all.
    ASSERT_TRUE(import_fixture::write_bytes(path("text.xlsx"), "just text"));
    EXPECT_THROW(read_bank_statement(path("text.xlsx")), ImportError);
    EXPECT_EQ(count("payments"), 1);
}

TEST_F(BankStatementTest, TheMonthsCloseShowsEveryRunningContractAndRecordsTheRest) {
    const QDate march(2026, 3, 1);
    core::Connection(core::get_connection())
        .run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
             "VALUES (?, '02/03/2026', 100.10, '03/2026')",
             {m_portfolio.nikolaou});
    const QVector<core::CloseRow> rows = core::load_month_close(march);
    ASSERT_EQ(rows.size(), 6);
    // Looking up an id that is missing gives an empty row instead of a crash, so a contract left
    // out of the close shows up as a wrong amount in the checks below.
    std::map<qint64, core::CloseRow> by_id;
    for (const core::CloseRow& row : rows)
        by_id[row.contract_id] = row;
    EXPECT_EQ(by_id[m_portfolio.alfa].due_cents, 103600);
    // 100.10 is stored as a real number and must still come out as exactly 10010 cents. Of a rent
    // of 300.00 that leaves 199.90.
    EXPECT_EQ(by_id[m_portfolio.nikolaou].paid_cents, 10010);
    EXPECT_EQ(by_id[m_portfolio.nikolaou].remaining_cents, 19990);
    EXPECT_TRUE(by_id[m_portfolio.alfa].label.contains("Άλφα Εμπορική Α.Ε."));
    // January: only the contract that ran then.
    EXPECT_EQ(core::load_month_close(QDate(2026, 1, 1)).size(), 1);

    // February has no 31st, so the whole call is refused. The valid call that follows uses the
    // same contract and amount.
    EXPECT_THROW(
        core::record_month_close(march, {{m_portfolio.nikolaou, 19990, "31/02/2026", "cash", ""}}),
        std::invalid_argument);
    EXPECT_EQ(core::record_month_close(
                  march, {{m_portfolio.nikolaou, 19990, "28/03/2026", "cash", ""},
                          {m_portfolio.alfa, 103600, "27/03/2026", "bank_deposit", "X1"}}),
              2);
    const QVector<core::CloseRow> after = core::load_month_close(march);
    for (const core::CloseRow& row : after)
        if (row.contract_id == m_portfolio.nikolaou || row.contract_id == m_portfolio.alfa)
            EXPECT_EQ(row.remaining_cents, 0);
    core::Connection c = core::get_connection();
    // Amounts are passed in cents but stored in euros, so 103600 is looked up as 1036. Each row
    // also keeps its own date and method.
    EXPECT_EQ(c.scalar("SELECT payment_date || ' ' || payment_method FROM payments "
                       "WHERE contract_id = ? AND amount = 1036",
                       {m_portfolio.alfa})
                  .toString(),
              "27/03/2026 bank_deposit");
}

} // namespace
