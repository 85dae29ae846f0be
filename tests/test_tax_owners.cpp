// One owner's tax year on a small portfolio: a flat co-owned 50/50, a house of three owners
// (33,33 / 33,33 / 33,34) and a shop of the first owner alone. Each owner's figures are their
// share, and the owners' figures add up to the property's to the cent.

#include "support/temp_data.h"

#include "base/clock.h"
#include "core/oversight/tax_owners.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/settings.h"

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Fills a test database with a few properties, leases, payments and expenses, and checks how the
// tax year of 2025 is divided among co-owners. The helpers insert rows with plain SQL; SetUp
// passes the ids they return on to leases, payments and shares, so properties and owners have to
// be added first. The main tests compare build_owner_tax_year for each owner with build_tax_year
// for the whole, in integer cents. Others check what the owner, share, period and legal step
// functions refuse, and the last one checks estimate_tax on bare amounts, without the fixture.
qint64 add_property(const QString& code, const QString& type) {
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address) VALUES (?, ?, ?)",
                   {code, type, "Οδός " + code});
    return connection.last_insert_id();
}

// Each call adds a tenant of its own, so leases never share one. Dates are text as dd/MM/yyyy, and
// the id returned is the contract's, which pay and row_of take.
qint64 add_lease(qint64 property, const QString& tenant, const QString& start,
                 const QString& end, double rent) {
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name, tax_number) VALUES (?, '123456789')",
                   {tenant});
    // Read before the next INSERT, which would replace the last id with the contract's.
    const qint64 tenant_id = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent) VALUES (?, ?, ?, ?, ?)",
                   {property, tenant_id, start, end, rent});
    return connection.last_insert_id();
}

// Date and method are the same for every payment, so payments differ only in contract, month
// (MM/yyyy) and amount.
void pay(qint64 contract, const QString& month, double amount) {
    Connection connection = get_connection();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, '05/01/2025', ?, ?, 'bank_transfer')",
                   {contract, amount, month});
}

// Without an owner the default QVariant is null and owner_id is stored as NULL: the expense is
// split by the property's shares. With an owner's id it counts in full for that owner and for no
// other.
void spend(qint64 property, double amount, QVariant owner = {}) {
    Connection connection = get_connection();
    connection.run("INSERT INTO expenses (property_id, expense_date, category, amount, owner_id) "
                   "VALUES (?, '10/06/2025', 'Ασφάλιστρα', ?, ?)",
                   {property, amount, owner});
}

class TaxOwnersTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The clock is fixed in April 2026, so 2025 is a finished year and the results don't
        // depend on the day the tests run.
        set_now(QDateTime(QDate(2026, 4, 10), QTime(10, 0)));
        // The first owner is not added below: the name and tax number come from these settings.
        set_settings({{"owner_name", "Ελένη Ιδιοκτήτρια"}, {"owner_tax_number", "090000045"}});
        nikos = add_owner({0, "Νίκος Συνιδιοκτήτης", "", ""});
        anna = add_owner({0, "Άννα Τρίτη", "", ""});
        flat = add_property("A1", "apartment");
        house = add_property("B2", "house");
        shop = add_property("C3", "shop");
        // Shares are in hundredths of a percent: 5000 is 50 % and each list has to add up to
        // 10000. The shop is given none, which makes it wholly the first owner's.
        set_property_shares(flat, {{FIRST_OWNER_ID, 5000}, {nikos, 5000}});
        set_property_shares(house, {{FIRST_OWNER_ID, 3333}, {nikos, 3333}, {anna, 3334}});
        // 443,33 a month for the whole of 2025: 5.319,96 due; 11 months paid in full.
        flat_lease = add_lease(flat, "Γιώργος", "01/01/2025", "31/12/2026", 443.33);
        // December stays unpaid: 11 × 443,33 = 4.876,63 received and 443,33 uncollected. The odd
        // amount can't be halved evenly, so the rounding is put to the test.
        for (int month = 1; month <= 11; ++month)
            pay(flat_lease, QStringLiteral("%1/2025").arg(month, 2, 10, QLatin1Char('0')),
                443.33);
        // 600,01 a month from 01/07/2025: 3.600,06 due, 1.000,00 paid towards July-August.
        house_lease = add_lease(house, "Μαρία", "01/07/2025", "30/06/2027", 600.01);
        pay(house_lease, "07/2025", 600.01);
        pay(house_lease, "08/2025", 399.99);
        // Nothing is ever paid on this lease, so its whole 12 × 1.000,00 = 12.000,00 is due with
        // no payment against it.
        shop_lease = add_lease(shop, "Κώστας", "01/01/2025", "31/12/2025", 1000.0);
        spend(flat, 200.01);
        spend(flat, 99.99, nikos); // borne by Nikos alone
        spend(house, 100.00);
    }
    qint64 nikos = 0, anna = 0, flat = 0, house = 0, shop = 0;
    qint64 flat_lease = 0, house_lease = 0, shop_lease = 0;
};

// Looks only at contract rows, as a year holds rows of other kinds too. Returns null when the
// contract isn't in that year, which the tests use to show that an owner has no share. The pointer
// leads into year.rows, so the year must outlive it.
const TaxYearRow* row_of(const TaxYear& year, qint64 contract) {
    for (const TaxYearRow& row : year.rows)
        if (row.kind == TaxYearRow::Kind::Contract && row.contract_id == contract)
            return &row;
    return nullptr;
}

TEST_F(TaxOwnersTest, FirstOwnerFollowsTheSettings) {
    const QVector<Owner> owners = get_owners();
    ASSERT_EQ(owners.size(), 3);
    EXPECT_EQ(owners[0].id, FIRST_OWNER_ID);
    EXPECT_EQ(owners[0].name, "Ελένη Ιδιοκτήτρια");
    EXPECT_EQ(owners[0].tax_number, "090000045");
    // Updating the first owner writes the name back to the settings, so the two places can't
    // disagree.
    update_owner({FIRST_OWNER_ID, "Ελένη Νέα", "090000045", "Οδός 1"});
    EXPECT_EQ(get_setting("owner_name", ""), "Ελένη Νέα");
    EXPECT_EQ(get_owners()[0].address, "Οδός 1");
    EXPECT_THROW(delete_owner(FIRST_OWNER_ID), std::invalid_argument);
    EXPECT_THROW(delete_owner(nikos), std::invalid_argument); // holds shares
}

// A set of shares is accepted only if it adds up to 10000, names no owner twice and names known
// owners. The first attempt stops at 9000.
TEST_F(TaxOwnersTest, SharesMustBeWhole) {
    EXPECT_THROW(set_property_shares(shop, {{FIRST_OWNER_ID, 6000}, {nikos, 3000}}),
                 std::invalid_argument);
    // The sum is right here, 5000 + 5000, so only the repeated owner can cause the refusal.
    EXPECT_THROW(set_property_shares(shop, {{FIRST_OWNER_ID, 5000}, {FIRST_OWNER_ID, 5000}}),
                 std::invalid_argument);
    EXPECT_THROW(set_property_shares(shop, {{FIRST_OWNER_ID, 5000}, {999, 5000}}),
                 std::invalid_argument);
    // Nothing changed by the refusals: the shop is still the first owner's alone.
    const QVector<OwnerShare> shares = get_property_shares(shop);
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0].owner_id, FIRST_OWNER_ID);
    EXPECT_EQ(shares[0].share, WHOLE_SHARE);
}

TEST_F(TaxOwnersTest, OwnersFiguresAreSharesThatAddUpToTheWhole) {
    const TaxYear whole = build_tax_year(2025);
    const TaxYear first = build_owner_tax_year(2025, FIRST_OWNER_ID);
    const TaxYear second = build_owner_tax_year(2025, nikos);
    const TaxYear third = build_owner_tax_year(2025, anna);

    // The flat: 5.319,96 due, halved; received 4.876,63 -> 2.438,32 + 2.438,31.
    ASSERT_TRUE(row_of(first, flat_lease) && row_of(second, flat_lease));
    EXPECT_EQ(row_of(whole, flat_lease)->rent_due_cents, 531996);
    EXPECT_EQ(row_of(first, flat_lease)->rent_due_cents, 265998);
    EXPECT_EQ(row_of(second, flat_lease)->rent_due_cents, 265998);
    // Half of 4.876,63 is 2.438,315: both parts are rounded down to 2.438,31, and the cent left
    // over goes to the first owner because the shares are equal.
    EXPECT_EQ(row_of(first, flat_lease)->received_cents, 243832);
    EXPECT_EQ(row_of(second, flat_lease)->received_cents, 243831);
    // The monthly rent is split in the same way: 443,33 / 2 = 221,665, and the first owner's part
    // becomes 221,67.
    EXPECT_EQ(row_of(first, flat_lease)->rent_first, 221.67);
    EXPECT_EQ(row_of(third, flat_lease), nullptr); // Anna has no share in the flat
    // The shop is the first owner's alone.
    EXPECT_EQ(row_of(first, shop_lease)->rent_due_cents, 1200000);
    EXPECT_EQ(row_of(second, shop_lease), nullptr);

    // Every figure of every contract adds up across the owners to the cent.
    for (const TaxYearRow& row : whole.rows) {
        // row_of finds contract rows only, so a row of another kind would have no parts to add up.
        if (row.kind != TaxYearRow::Kind::Contract)
            continue;
        qint64 due = 0, received = 0, uncollected = 0;
        // An owner without a share has no row and adds nothing: the flat is summed over two
        // owners, the shop over one, the house over three.
        for (const TaxYear* owner : {&first, &second, &third})
            if (const TaxYearRow* part = row_of(*owner, row.contract_id)) {
                due += part->rent_due_cents;
                received += part->received_cents;
                uncollected += part->uncollected_cents;
            }
        EXPECT_EQ(due, row.rent_due_cents) << row.contract_id;
        EXPECT_EQ(received, row.received_cents) << row.contract_id;
        EXPECT_EQ(uncollected, row.uncollected_cents) << row.contract_id;
    }
    // The house's 3.600,06 by 33,33 / 33,33 / 33,34 %: rounded down 1.199,89 + 1.199,89 +
    // 1.200,26, and the two cents left go to the largest share, then to the first owner.
    EXPECT_EQ(row_of(first, house_lease)->rent_due_cents, 119990);
    EXPECT_EQ(row_of(second, house_lease)->rent_due_cents, 119989);
    EXPECT_EQ(row_of(third, house_lease)->rent_due_cents, 120027);

    // Expenses: the flat's 200,01 shared (100,01 + 100,00), Nikos's 99,99 his alone; the
    // house's 100,00 as 33,33 / 33,33 / 33,34.
    EXPECT_EQ(first.totals.expenses_cents, 10001 + 3333);
    EXPECT_EQ(second.totals.expenses_cents, 10000 + 9999 + 3333);
    EXPECT_EQ(third.totals.expenses_cents, 3334);
    // 133,34 + 233,32 + 33,34 = 400,00, which is 200,01 + 99,99 + 100,00.
    EXPECT_EQ(first.totals.expenses_cents + second.totals.expenses_cents +
                  third.totals.expenses_cents,
              whole.totals.expenses_cents);
    EXPECT_EQ(first.totals.rent_due_cents + second.totals.rent_due_cents +
                  third.totals.rent_due_cents,
              whole.totals.rent_due_cents);
}

// Prefilled amounts are kept per year, contract and owner, and are compared with that owner's
// share of the rent due, here 2.659,98, not with the whole 5.319,96.
TEST_F(TaxOwnersTest, OwnPrefilledAmountAndEveryCentCounts) {
    save_owner_prefilled_amount(2025, flat_lease, nikos, 2659.97); // one cent short
    save_owner_prefilled_amount(2025, flat_lease, FIRST_OWNER_ID, 2659.98);
    const TaxYear second = build_owner_tax_year(2025, nikos);
    EXPECT_EQ(*row_of(second, flat_lease)->prefilled_cents, 265997);
    // The total counts a row that is off by a single cent, while differs() on the row itself stays
    // false for so small a gap.
    EXPECT_EQ(second.totals.differing, 1);
    EXPECT_FALSE(row_of(second, flat_lease)->differs()); // highlighted only beyond 1,00 €
    const TaxYear first = build_owner_tax_year(2025, FIRST_OWNER_ID);
    EXPECT_EQ(first.totals.differing, 0);
    // The whole-property amounts are apart and untouched.
    EXPECT_FALSE(row_of(build_tax_year(2025), flat_lease)->prefilled_cents);
    EXPECT_THROW(save_owner_prefilled_amount(2025, flat_lease, nikos, -1.0),
                 std::invalid_argument);
}

TEST_F(TaxOwnersTest, AFileWithoutSharesIsTheFirstOwnersWhole) {
    Connection connection = get_connection();
    connection.run("DELETE FROM property_owners");
    // One expense was borne by the co-owner alone. Left so, its 99,99 would be missing from the
    // first owner's total and the comparison with the whole would fail.
    connection.run("UPDATE expenses SET owner_id = NULL");
    const TaxYear whole = build_tax_year(2025);
    const TaxYear first = build_owner_tax_year(2025, FIRST_OWNER_ID);
    // Has to stop the test on failure, since the loop uses one index for both lists.
    ASSERT_EQ(first.rows.size(), whole.rows.size());
    for (int i = 0; i < whole.rows.size(); ++i) {
        EXPECT_EQ(first.rows[i].rent_due_cents, whole.rows[i].rent_due_cents);
        EXPECT_EQ(first.rows[i].received_cents, whole.rows[i].received_cents);
        EXPECT_EQ(first.rows[i].rent_first, whole.rows[i].rent_first);
    }
    EXPECT_EQ(first.totals.expenses_cents, whole.totals.expenses_cents);
    EXPECT_EQ(first.totals.vacant_spans, whole.totals.vacant_spans);
    // With the shares gone, the former co-owner's year has no rows at all.
    EXPECT_TRUE(build_owner_tax_year(2025, nikos).rows.isEmpty());
}

TEST_F(TaxOwnersTest, PeriodsNotLetDeclarationAndLegalSteps) {
    add_property_period(flat, {0, "own_use", QDate(2024, 1, 1), QDate(2024, 6, 30), ""});
    // The stored period runs to 30/06/2024 and this one starts on 01/06/2024, so they have June in
    // common.
    EXPECT_THROW(add_property_period(flat, {0, "vacant", QDate(2024, 6, 1), QDate(2024, 7, 1), ""}),
                 std::invalid_argument); // overlaps
    EXPECT_THROW(add_property_period(
                     flat, {0, "free_concession", QDate(2024, 7, 1), QDate(2024, 8, 1), ""}),
                 std::invalid_argument); // to whom?
    // The dates are free, so it is the kind that is refused: "let" can't be entered as a period.
    EXPECT_THROW(add_property_period(flat, {0, "let", QDate(2024, 7, 1), QDate(2024, 8, 1), ""}),
                 std::invalid_argument);
    // Starts the day after the first period ends, so adjoining periods are accepted. The count of
    // two below also shows that the refused ones left nothing behind.
    add_property_period(flat,
                        {0, "free_concession", QDate(2024, 7, 1), QDate(2024, 12, 31), "090000045"});
    const QVector<PropertyPeriod> periods = get_property_periods(flat);
    ASSERT_EQ(periods.size(), 2);
    EXPECT_EQ(periods[1].beneficiary_tax_number, "090000045");

    set_property_tax_ids(flat, {"1 23456789-01", "050681726008"});
    EXPECT_EQ(get_property_tax_ids(flat).kaek, "050681726008");

    set_contract_tax_details(flat_lease, {"ΔΗΛ-4455", QDate(2025, 1, 20), true});
    const ContractTaxDetails details = get_contract_tax_details(flat_lease);
    EXPECT_EQ(details.declaration_number, "ΔΗΛ-4455");
    EXPECT_EQ(details.declaration_date, QDate(2025, 1, 20));
    EXPECT_TRUE(details.vacant_home_exemption);

    // Entered with the later date first; the list below still opens with the payment order of
    // 01/12/2025, so steps come back by date and not in order of entry.
    add_legal_step(flat_lease, {0, "lawsuit", QDate(2026, 2, 1), ""});
    add_legal_step(flat_lease, {0, "payment_order", QDate(2025, 12, 1), ""});
    EXPECT_THROW(add_legal_step(flat_lease, {0, "letter", QDate(2025, 12, 1), ""}),
                 std::invalid_argument);
    const QVector<LegalStep> steps = get_legal_steps(flat_lease);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].kind, "payment_order");
    delete_legal_step(steps[0].id);
    EXPECT_EQ(get_legal_steps(flat_lease).size(), 1);
}

// The arguments after the year are gross, recognised and exempt rent in cents. The deduction is 5
// % of recognised less exempt rent, and taxable is gross less exempt less deduction.
TEST(TaxEstimate, BandsDeductionAndExemption) {
    // 21.052,63 gross, all recognised: 5 % is 1.052,63, taxable 20.000,00.
    TaxEstimate estimate = estimate_tax(2025, 2105263, 2105263, 0);
    EXPECT_EQ(estimate.deduction_cents, 105263);
    EXPECT_EQ(estimate.taxable_cents, 2000000);
    EXPECT_EQ(estimate.tax_cents, 460000);
    // The same 20.000,00 under the bands of 2026: 1.800,00 on the first 12.000,00 and 25 % on the
    // other 8.000,00.
    EXPECT_EQ(estimate_tax(2026, 2105263, 2105263, 0).tax_cents, 380000);
    // Rent paid in cash after 01/04/2026 loses its deduction: only 10.000,00 recognised.
    estimate = estimate_tax(2026, 2000000, 1000000, 0);
    EXPECT_EQ(estimate.deduction_cents, 50000);
    // Unrecognised rent is still taxed: 20.000,00 − 500,00, where the deduction is 5 % of
    // 10.000,00 only.
    EXPECT_EQ(estimate.taxable_cents, 1950000);
    // Exempt rent is neither deducted nor taxed.
    estimate = estimate_tax(2026, 2000000, 2000000, 800000);
    EXPECT_EQ(estimate.deduction_cents, 60000);
    // 20.000,00 − 8.000,00 exempt − 600,00, all of it within the 15 % band, hence 1.710,00 of tax.
    EXPECT_EQ(estimate.taxable_cents, 1140000);
    EXPECT_EQ(estimate.tax_cents, 171000);
}

} // namespace
