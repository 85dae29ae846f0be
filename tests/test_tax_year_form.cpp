// The year as it is copied onto the rental-income form, on a small portfolio worked out by
// hand (income year 2025, seen on 10/04/2026):
// - A1, a flat co-owned 50/50 by Ελένη (the first owner) and Νίκος: own use in January,
//   vacant in February, let from 01/03/2025 at 520,00 (no duty); March to November paid,
//   December owed, with an order for payment of 20/01/2026 (so it is not taxed);
// - B2, a house of Ελένη's, let all 2024-2025 at 300,00; October 2025 owed with no court
//   document (taxed as collected); December 2024's rent paid on 10/01/2025;
// - C3, a flat given free to ΑΦΜ 123456789 for the first half of the year, vacant after;
// - D4, a plot not let (not listed); E5, a plot let at 100,00 all year;
// - F6, a flat used by the owner to 15/03/2025 and vacant after.

#include "support/temp_data.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/oversight/tax_year_export.h"
#include "core/oversight/tax_year_form.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/settings.h"

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

qint64 add_property(const QString& code, const QString& type) {
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address, square_meters, floor, "
                   "registry_code, electricity_supply_number, kaek) "
                   "VALUES (?, ?, ?, 80, '2ος', ?, ?, ?)",
                   {code, type, "Οδός " + code, "ATAK-" + code, "ESN-" + code, "KAEK-" + code});
    return connection.last_insert_id();
}

qint64 add_lease(qint64 property, const QString& tenant, const QString& start, const QString& end,
                 double rent) {
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name, tax_number) VALUES (?, '044444444')", {tenant});
    const qint64 tenant_id = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, declaration_number, declaration_date) "
                   "VALUES (?, ?, ?, ?, ?, ?, '20/03/2025')",
                   {property, tenant_id, start, end, rent, "ΔΜ-" + tenant});
    return connection.last_insert_id();
}

void pay(qint64 contract, int month, int year, double amount, const QString& date = {}) {
    Connection connection = get_connection();
    const QString month_text =
        QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, ?, ?, ?, 'bank_transfer')",
                   {contract, date.isEmpty() ? "05/" + month_text : date, amount, month_text});
}

class TaxYearFormTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_now(QDateTime(QDate(2026, 4, 10), QTime(10, 0)));
        set_settings({{"owner_name", "Ελένη Ιδιοκτήτρια"}, {"owner_tax_number", "090000045"}});
        nikos = add_owner({0, "Νίκος Συνιδιοκτήτης", "111111111", ""});
        a1 = add_property("A1", "apartment");
        b2 = add_property("B2", "house");
        c3 = add_property("C3", "apartment");
        d4 = add_property("D4", "plot");
        e5 = add_property("E5", "plot");
        f6 = add_property("F6", "apartment");
        set_property_shares(a1, {{FIRST_OWNER_ID, 5000}, {nikos, 5000}});

        flat = add_lease(a1, "Γιώργος", "01/03/2025", "28/02/2028", 520.0);
        for (int month = 3; month <= 11; ++month)
            pay(flat, month, 2025, 520.0);
        add_legal_step(flat, {0, "payment_order", QDate(2026, 1, 20), QString()});
        house = add_lease(b2, "Μαρία", "01/01/2024", "31/12/2025", 300.0);
        for (int month = 1; month <= 12; ++month)
            if (month != 10)
                pay(house, month, 2025, 300.0);
        pay(house, 12, 2024, 300.0, "10/01/2025");
        land = add_lease(e5, "Κώστας", "01/01/2025", "31/12/2025", 100.0);
        for (int month = 1; month <= 12; ++month)
            pay(land, month, 2025, 100.0);

        add_property_period(a1, {0, "own_use", QDate(2025, 1, 1), QDate(2025, 1, 31), {}});
        add_property_period(
            c3, {0, "free_concession", QDate(2025, 1, 1), QDate(2025, 6, 30), "123456789"});
        add_property_period(f6, {0, "own_use", QDate(2024, 6, 1), QDate(2025, 3, 15), {}});
    }
    qint64 nikos = 0, a1 = 0, b2 = 0, c3 = 0, d4 = 0, e5 = 0, f6 = 0;
    qint64 flat = 0, house = 0, land = 0;
};

const TaxYearRow* contract_row(const TaxYear& year, qint64 contract) {
    for (const TaxYearRow& row : year.rows)
        if (row.is_contract() && row.contract_id == contract)
            return &row;
    return nullptr;
}

QVector<const TaxYearRow*> rows_of(const TaxYear& year, qint64 property) {
    QVector<const TaxYearRow*> rows;
    for (const TaxYearRow& row : year.rows)
        if (row.property_id == property)
            rows.append(&row);
    return rows;
}

} // namespace

TEST_F(TaxYearFormTest, SpansNotLetAreNamedByWhatTheyWereAndAPlotNotLetIsNotListed) {
    const TaxYear year = build_tax_year(2025);
    using Kind = TaxYearRow::Kind;
    const struct {
        qint64 property;
        Kind kind;
        QDate from, to;
        int months;
        const char* beneficiary;
    } expected[] = {
        {a1, Kind::OwnUse, {2025, 1, 1}, {2025, 1, 31}, 1, ""},
        {a1, Kind::Vacant, {2025, 2, 1}, {2025, 2, 28}, 1, ""},
        {a1, Kind::Contract, {2025, 3, 1}, {2025, 12, 31}, 10, ""},
        {c3, Kind::FreeConcession, {2025, 1, 1}, {2025, 6, 30}, 6, "123456789"},
        {c3, Kind::Vacant, {2025, 7, 1}, {2025, 12, 31}, 6, ""},
        {e5, Kind::Contract, {2025, 1, 1}, {2025, 12, 31}, 12, ""},
        // Own use to the middle of March: March is partly own use, partly vacant.
        {f6, Kind::OwnUse, {2025, 1, 1}, {2025, 3, 15}, 3, ""},
        {f6, Kind::Vacant, {2025, 3, 16}, {2025, 12, 31}, 10, ""},
    };
    for (const qint64 property : {a1, c3, e5, f6}) {
        const QVector<const TaxYearRow*> rows = rows_of(year, property);
        int i = 0;
        for (const auto& want : expected) {
            if (want.property != property)
                continue;
            ASSERT_LT(i, rows.size()) << property;
            const TaxYearRow& row = *rows[i++];
            EXPECT_EQ(row.kind, want.kind) << row.property_code.toStdString() << " " << i;
            EXPECT_EQ(row.from, want.from) << row.property_code.toStdString() << " " << i;
            EXPECT_EQ(row.to, want.to) << row.property_code.toStdString() << " " << i;
            EXPECT_EQ(row.months, want.months) << row.property_code.toStdString() << " " << i;
            EXPECT_EQ(row.beneficiary_tax_number, QString::fromUtf8(want.beneficiary));
        }
        EXPECT_EQ(i, rows.size()) << property;
    }
    EXPECT_TRUE(rows_of(year, d4).isEmpty());
    // Own use and free concession are not vacancy: A1's February, C3's second half, F6's rest.
    EXPECT_EQ(year.totals.vacant_spans, 3);
    EXPECT_EQ(year.totals.other_spans, 3);

    // Their words in both languages, the beneficiary's tax number beside a free concession.
    const TaxYearRow& concession = *rows_of(year, c3).first();
    EXPECT_EQ(tax_year_cell_text(concession, TaxTenant), "Δωρεάν παραχώρηση");
    EXPECT_EQ(tax_year_cell_text(concession, TaxTenantNumber), "123456789");
    set_language("en");
    EXPECT_EQ(tax_year_cell_text(*rows_of(year, a1).first(), TaxTenant), "Own use");
    EXPECT_EQ(tax_year_cell_text(*rows_of(year, a1)[1], TaxTenant), "VACANT");
    set_language("el");
}

TEST_F(TaxYearFormTest, RowsCarryWhatMatchesThemToThePrefilledForm) {
    const TaxYearForm form = build_tax_year_form(2025, std::nullopt);
    const TaxYearRow& row = *contract_row(form.year, flat);
    const TaxReturnRow* tax = form.return_row(flat);
    ASSERT_NE(tax, nullptr);
    const struct {
        int column;
        const char* text;
    } cells[] = {
        {TaxFloor, "2ος"},
        {TaxRegistry, "ATAK-A1"},
        {TaxSupplyNumber, "ESN-A1"},
        {TaxKaek, "KAEK-A1"},
        {TaxDeclaration, "ΔΜ-Γιώργος (20/03/2025)"},
        {TaxShare, ""}, // the whole property
    };
    for (const auto& cell : cells)
        EXPECT_EQ(tax_year_cell_text(row, cell.column, tax), QString::fromUtf8(cell.text))
            << cell.column;
    EXPECT_EQ(tax_year_typed_cell(row, TaxTaxable, tax), Cell::money_cents(468000));
    EXPECT_EQ(tax_year_typed_cell(row, TaxUntaxedUncollected, tax), Cell::money_cents(52000));
    EXPECT_EQ(tax_year_typed_cell(row, TaxUnrecognised, tax), Cell::money_cents(0));
    // Not under the exemption: no exempt figures at all.
    EXPECT_TRUE(tax_year_typed_cell(row, TaxExemptMonths, tax).empty());

    const TaxYearForm owner = build_tax_year_form(2025, nikos);
    EXPECT_EQ(tax_year_cell_text(*contract_row(owner.year, flat), TaxShare), "50,00 %");
}

TEST_F(TaxYearFormTest, OwnersFiguresAddUpToTheWholeAndEachOwnerHasAnEstimate) {
    const TaxYearForm whole = build_tax_year_form(2025, std::nullopt);
    const TaxYearForm first = build_tax_year_form(2025, FIRST_OWNER_ID);
    const TaxYearForm partner = build_tax_year_form(2025, nikos);

    // Νίκος holds only A1: its rows (own use, vacant, the lease), his half of each figure.
    EXPECT_EQ(partner.year.rows.size(), 3);
    EXPECT_EQ(contract_row(partner.year, flat)->rent_due_cents, 260000);
    EXPECT_EQ(contract_row(first.year, flat)->rent_due_cents, 260000);
    EXPECT_EQ(contract_row(whole.year, flat)->rent_due_cents, 520000);
    EXPECT_EQ(partner.return_row(flat)->untaxed_uncollected_cents, 26000);
    EXPECT_EQ(taxable_rent_cents(*partner.return_row(flat)) +
                  taxable_rent_cents(*first.return_row(flat)),
              taxable_rent_cents(*whole.return_row(flat)));
    EXPECT_EQ(first.year.totals.rent_due_cents + partner.year.totals.rent_due_cents,
              whole.year.totals.rent_due_cents);
    EXPECT_EQ(first.year.totals.received_cents + partner.year.totals.received_cents,
              whole.year.totals.received_cents);

    // Estimates of 2025 (15 % to 12.000,00 €), by hand:
    //   Ελένη: 2.340 + 3.600 + 1.200 = 7.140,00; 5 % 357,00; taxable 6.783,00; tax 1.017,45.
    //   Νίκος: 2.340,00; 5 % 117,00; taxable 2.223,00; tax 333,45.
    //   A sole owner of everything: 9.480,00; 474,00; 9.006,00; 1.350,90.
    const struct {
        const TaxEstimate& estimate;
        qint64 gross, deduction, taxable, tax;
    } estimates[] = {
        {first.tax.estimate, 714000, 35700, 678300, 101745},
        {partner.tax.estimate, 234000, 11700, 222300, 33345},
        {whole.tax.estimate, 948000, 47400, 900600, 135090},
    };
    for (const auto& e : estimates) {
        EXPECT_EQ(e.estimate.gross_cents, e.gross);
        EXPECT_EQ(e.estimate.deduction_cents, e.deduction);
        EXPECT_EQ(e.estimate.taxable_cents, e.taxable);
        EXPECT_EQ(e.estimate.tax_cents, e.tax);
    }
    // "Όλοι" shows each owner's own estimate, the same as the owner's own view.
    ASSERT_EQ(whole.owner_returns.size(), 2);
    EXPECT_EQ(whole.owner_returns[0].owner.id, FIRST_OWNER_ID);
    EXPECT_EQ(whole.owner_returns[0].tax.estimate.tax_cents, 101745);
    EXPECT_EQ(whole.owner_returns[1].tax.estimate.tax_cents, 33345);
    ASSERT_EQ(partner.owner_returns.size(), 1);

    // Rents of earlier years collected in 2025: B2's December 2024, Ελένη's alone.
    ASSERT_EQ(first.tax.earlier_years.size(), 1);
    EXPECT_EQ(first.tax.earlier_years[0].cents, 30000);
    EXPECT_EQ(first.tax.earlier_years[0].property_code, "B2");
    EXPECT_TRUE(partner.tax.earlier_years.isEmpty());
}

TEST_F(TaxYearFormTest, CashResultCountsPaymentsByTheirDate) {
    const TaxYear year = build_tax_year(2025);
    const auto sums_of = [&](qint64 property) {
        for (const TaxYearExpenses& sums : year.properties)
            if (sums.property_id == property)
                return sums;
        return TaxYearExpenses{};
    };
    // B2: eleven months of 2025 paid in 2025 and December 2024 paid on 10/01/2025.
    EXPECT_EQ(sums_of(b2).received_cents, 330000);
    EXPECT_EQ(sums_of(b2).paid_in_year_cents, 360000);
    EXPECT_EQ(sums_of(b2).cash_result_cents, 360000);
    EXPECT_EQ(year.totals.paid_in_year_cents, 468000 + 360000 + 120000);
    // An owner's half of the flat's money in.
    const TaxYearForm partner = build_tax_year_form(2025, nikos);
    ASSERT_EQ(partner.year.properties.size(), 1);
    EXPECT_EQ(partner.year.properties[0].paid_in_year_cents, 234000);
}

TEST_F(TaxYearFormTest, AnyCentOfDifferenceIsCountedAndOverOneEuroHighlighted) {
    const struct {
        double typed;
        int counted;
        bool highlighted;
    } cases[] = {{2600.00, 0, false},
                 {2600.01, 1, false},
                 {2601.00, 1, false},
                 {2601.01, 1, true},
                 {2598.99, 1, true}};
    for (const auto& c : cases) {
        save_owner_prefilled_amount(2025, flat, nikos, c.typed);
        const TaxYearForm form = build_tax_year_form(2025, nikos);
        EXPECT_EQ(form.year.totals.differing, c.counted) << c.typed;
        EXPECT_EQ(contract_row(form.year, flat)->differs(), c.highlighted) << c.typed;
        // The owner's amount is the owner's: the whole view and the other owner have none.
        EXPECT_EQ(build_tax_year_form(2025, FIRST_OWNER_ID).year.totals.prefilled_cents, 0);
    }
    // The whole view counts the same way.
    save_prefilled_amount(2025, flat, 5200.50);
    const TaxYear year = build_tax_year(2025);
    EXPECT_EQ(year.totals.differing, 1);
    EXPECT_FALSE(contract_row(year, flat)->differs());
}

TEST_F(TaxYearFormTest, E411LinesAreTheUncollectedRentWithACourtDocument) {
    const QVector<E411Line> whole = e411_lines(build_tax_year_form(2025, std::nullopt));
    // The flat's December, half each; B2's October has no document and is not on the form.
    ASSERT_EQ(whole.size(), 2);
    EXPECT_EQ(whole[0].owner_name, "Ελένη Ιδιοκτήτρια");
    EXPECT_EQ(whole[1].owner_name, "Νίκος Συνιδιοκτήτης");
    for (const E411Line& line : whole) {
        EXPECT_EQ(line.cents, 26000);
        EXPECT_EQ(line.tenant, "Γιώργος");
        EXPECT_EQ(line.tenant_tax_number, "044444444");
        EXPECT_EQ(line.property_address, "Οδός A1");
        EXPECT_EQ(line.year, 2025);
        EXPECT_EQ(line.court_document, QDate(2026, 1, 20));
    }
    const QVector<E411Line> partner = e411_lines(build_tax_year_form(2025, nikos));
    ASSERT_EQ(partner.size(), 1);
    EXPECT_EQ(partner[0].owner_tax_number, "111111111");
}

// The column of `heading` (in the interface language) in a table; -1 when absent.
int column_of(const DocumentTable& table, const char* heading) {
    for (int c = 0; c < table.columns.size(); ++c)
        if (table.columns[c].heading == tr_text(QString::fromUtf8(heading)))
            return c;
    return -1;
}

TEST_F(TaxYearFormTest, DocumentColumnsSayWhatTheyHoldAndHowTheyAreTotalled) {
    for (const char* language : {"el", "en"}) {
        set_language(language);
        const TaxYearForm partner = build_tax_year_form(2025, nikos);
        const Document document = tax_year_form_document(partner);
        EXPECT_TRUE(document.title.contains("Νίκος Συνιδιοκτήτης"));
        ASSERT_GE(document.tables.size(), 3);
        const DocumentTable& contracts = document.tables[0];
        const struct {
            const char* heading;
            ColumnKind kind;
            TotalRule total;
        } columns[] = {
            {"Ποσοστό συνιδιοκτησίας", ColumnKind::Rate, TotalRule::None},
            {"ΑΤΑΚ", ColumnKind::Text, TotalRule::None},
            {"Αριθμός παροχής ρεύματος", ColumnKind::Text, TotalRule::None},
            {"ΚΑΕΚ", ColumnKind::Text, TotalRule::None},
            {"Όροφος", ColumnKind::Text, TotalRule::None},
            {"Αριθμός δήλωσης μίσθωσης", ColumnKind::Text, TotalRule::None},
            {"Μήνες απαλλαγής", ColumnKind::Count, TotalRule::None},
            {"Απαλλασσόμενο μίσθωμα", ColumnKind::Money, TotalRule::Sum},
            {"Μη αναγνωριζόμενο", ColumnKind::Money, TotalRule::Sum},
            {"Ανείσπρακτα αφορολόγητα", ColumnKind::Money, TotalRule::Sum},
            {"Φορολογητέο μίσθωμα", ColumnKind::Money, TotalRule::Sum},
            {"Μίσθωμα έτους", ColumnKind::Money, TotalRule::Given},
        };
        for (const auto& want : columns) {
            const int c = column_of(contracts, want.heading);
            ASSERT_GE(c, 0) << language << " " << want.heading;
            EXPECT_EQ(contracts.columns[c].kind, want.kind) << want.heading;
            EXPECT_EQ(contracts.columns[c].total, want.total) << want.heading;
        }
        const DocumentRow totals = contracts.totals_row();
        EXPECT_EQ(totals[column_of(contracts, "Φορολογητέο μίσθωμα")], Cell::money_cents(234000));
        EXPECT_EQ(totals[column_of(contracts, "Μίσθωμα έτους")], Cell::money_cents(260000));
        EXPECT_EQ(totals[column_of(contracts, "Ανείσπρακτα αφορολόγητα")],
                  Cell::money_cents(26000));

        // The uncollected month with its status, then the estimate.
        const DocumentTable& owing = document.tables[1];
        ASSERT_EQ(owing.rows.size(), 1);
        EXPECT_EQ(owing.rows[0][column_of(owing, "Ποσό")], Cell::money_cents(26000));
        EXPECT_EQ(owing.rows[0][column_of(owing, "Φορολογική μεταχείριση")].text_value(),
                  tr_text("Δεν φορολογείται (δικαστικό έγγραφο της %1)").arg("20/01/2026"));
        const DocumentTable& estimate = document.tables[2];
        ASSERT_EQ(estimate.rows.size(), 1);
        EXPECT_EQ(estimate.rows[0][column_of(estimate, "Φόρος (εκτίμηση)")],
                  Cell::money_cents(33345));

        // The whole view has no co-ownership column, and lists the earlier year apart.
        const Document whole = tax_year_form_document(build_tax_year_form(2025, std::nullopt));
        EXPECT_EQ(column_of(whole.tables[0], "Ποσοστό συνιδιοκτησίας"), -1);
        bool earlier = false;
        for (const DocumentTable& table : whole.tables)
            if (table.title == tr_text("Μισθώματα προηγούμενων ετών που εισπράχθηκαν το %1 "
                                       "(δηλώνονται χωριστά)")
                                   .arg(2025)) {
                earlier = true;
                ASSERT_EQ(table.rows.size(), 1);
                EXPECT_EQ(table.totals_row()[column_of(table, "Ποσό")], Cell::money_cents(30000));
            }
        EXPECT_TRUE(earlier) << language;

        // The Ε411 document: one line per owner, its amounts totalled.
        const Document e411 = e411_document(build_tax_year_form(2025, std::nullopt));
        ASSERT_EQ(e411.tables.size(), 1);
        EXPECT_EQ(e411.tables[0].rows.size(), 2);
        EXPECT_EQ(e411.tables[0].totals_row()[column_of(e411.tables[0], "Ποσό")],
                  Cell::money_cents(52000));
    }
    set_language("el");
}

TEST_F(TaxYearFormTest, AFileWithoutPeriodsOrCoOwnersKeepsItsWholeFigures) {
    // Without the periods and the shares, the whole view is the year as it was: every figure
    // of the rows and totals equal to the plain year's, vacant spans where nothing is entered.
    {
        Connection connection = get_connection();
        connection.run("DELETE FROM property_periods");
        connection.run("DELETE FROM property_owners");
    }
    const TaxYear plain = build_tax_year(2025);
    const TaxYearForm form = build_tax_year_form(2025, std::nullopt);
    const TaxYearForm first = build_tax_year_form(2025, FIRST_OWNER_ID);
    for (const TaxYear* year : {&form.year, &first.year}) {
        ASSERT_EQ(year->rows.size(), plain.rows.size());
        for (int i = 0; i < plain.rows.size(); ++i) {
            EXPECT_EQ(year->rows[i].kind, plain.rows[i].kind);
            EXPECT_EQ(year->rows[i].rent_due_cents, plain.rows[i].rent_due_cents);
            EXPECT_EQ(year->rows[i].received_cents, plain.rows[i].received_cents);
            EXPECT_EQ(year->rows[i].from, plain.rows[i].from);
        }
        EXPECT_EQ(year->totals.rent_due_cents, plain.totals.rent_due_cents);
        EXPECT_EQ(year->totals.uncollected_cents, plain.totals.uncollected_cents);
        EXPECT_EQ(year->totals.vacant_spans, plain.totals.vacant_spans);
    }
    EXPECT_EQ(plain.totals.other_spans, 0);
    // A1 vacant January-February, C3 and F6 all year.
    EXPECT_EQ(plain.totals.vacant_spans, 3);
    EXPECT_EQ(first.tax.estimate.gross_cents, form.tax.estimate.gross_cents);
}

TEST_F(TaxYearFormTest, CashFromTheFirstOfAprilIsNotRecognisedWhenEverItWasPaid) {
    set_now(QDateTime(QDate(2027, 2, 1), QTime(10, 0)));
    const qint64 g7 = add_property("G7", "apartment");
    const qint64 lease = add_lease(g7, "Ιωάννα", "01/01/2026", "31/12/2027", 400.0);
    const auto pay_by = [&](int month, const QString& date, const QString& method) {
        Connection connection = get_connection();
        connection.run(
            "INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
            "payment_method) VALUES (?, ?, 400, ?, ?)",
            {lease, date, QStringLiteral("%1/2026").arg(month, 2, 10, QLatin1Char('0')), method});
    };
    pay_by(3, "31/03/2026", "cash");           // before the rule: recognised
    pay_by(4, "01/04/2026", "cash");           // the rule's first day: not recognised
    pay_by(11, "01/12/2026", "bank_transfer"); // through a bank: recognised
    pay_by(12, "05/01/2027", "cash");          // paid the next year, still December's rent
    const TaxYearForm form = build_tax_year_form(2026, std::nullopt);
    const TaxReturnRow* row = form.return_row(lease);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unrecognised_cents, 80000);
    EXPECT_EQ(tax_year_typed_cell(*contract_row(form.year, lease), TaxUnrecognised, row),
              Cell::money_cents(80000));
    // The 5 % on the recognised rent only: the whole portfolio's of 2026 less these 800,00.
    EXPECT_EQ(form.tax.estimate.recognised_cents, form.tax.estimate.gross_cents - 80000);
    // The cash result counts December's payment in 2027, not in 2026.
    for (const TaxYearExpenses& sums : form.year.properties)
        if (sums.property_id == g7)
            EXPECT_EQ(sums.paid_in_year_cents, 120000);
}

TEST_F(TaxYearFormTest, ALeaseUnderTheExemptionShowsItsMonthsAndWhatTheBooksSayAgainstIt) {
    set_contract_tax_details(flat, {"ΔΜ-Γιώργος", QDate(2025, 3, 20), true});
    const TaxYearForm form = build_tax_year_form(2025, nikos);
    const TaxYearRow& row = *contract_row(form.year, flat);
    const TaxReturnRow* tax = form.return_row(flat);
    ASSERT_NE(tax, nullptr);
    // March to December 2025 within the first 36 months; December, owed and spared by its
    // court document, is not declared, so it is not exempt on top: Νίκος's half of 4.680,00.
    EXPECT_EQ(tax_year_typed_cell(row, TaxExemptMonths, tax), Cell::count(10));
    EXPECT_EQ(tax_year_typed_cell(row, TaxExemptRent, tax), Cell::money_cents(234000));
    // Due 2.600 less the court-spared 260 less the exempt 2.340: nothing taxable is left.
    EXPECT_EQ(tax_year_typed_cell(row, TaxTaxable, tax), Cell::money_cents(0));
    EXPECT_EQ(form.tax.estimate.exempt_cents, 234000);
    EXPECT_EQ(form.tax.estimate.tax_cents, 0);
    // January was own use: the flat did not stand vacant the three years before.
    const QStringList warnings = tax_year_exemption_warnings(form);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("A1")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("το ακίνητο δεν ήταν κενό τα τρία προηγούμενα έτη"))
        << warnings[0].toStdString();
    EXPECT_TRUE(tax_year_form_document(form).warning.contains(warnings[0]));
}
