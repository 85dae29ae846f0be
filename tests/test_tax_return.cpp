// The return of 2026 on a small portfolio worked out by hand: rent paid in cash after
// 01/04/2026 not recognised, uncollected rent with and without a court document, a rent of
// 2025 collected in 2026, a lease under the three-year exemption, and one owner's half.

#include "support/temp_data.h"

#include "base/clock.h"
#include "core/oversight/tax_return.h"
#include "database/db.h"
#include "database/owners.h"

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

qint64 add_property(const QString& code, const QString& type, double area) {
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address, square_meters) "
                   "VALUES (?, ?, ?, ?)",
                   {code, type, "Οδός " + code, area});
    return connection.last_insert_id();
}

qint64 add_lease(qint64 property, const QString& start, const QString& end, double rent,
                 bool exemption = false) {
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name) VALUES ('Ενοικιαστής')");
    const qint64 tenant = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, vacant_home_exemption) VALUES (?, ?, ?, ?, ?, ?)",
                   {property, tenant, start, end, rent, exemption ? 1 : 0});
    return connection.last_insert_id();
}

void pay(qint64 contract, const QString& month, double amount, const QString& date,
         const QString& method) {
    Connection connection = get_connection();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, ?, ?, ?, ?)",
                   {contract, date, amount, month, method});
}

const TaxReturnRow& row_of(const TaxReturn& result, qint64 contract) {
    for (const TaxReturnRow& row : result.rows)
        if (row.contract_id == contract)
            return row;
    static const TaxReturnRow none;
    ADD_FAILURE() << "no row for contract " << contract;
    return none;
}

class TaxReturnTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_now(QDateTime(QDate(2027, 2, 1), QTime(10, 0)));
        partner = add_owner({0, "Νίκος", "", ""});
        flat = add_property("A1", "apartment", 70.0);
        set_property_shares(flat, {{FIRST_OWNER_ID, 5000}, {partner, 5000}});
        // 1.000,00 a month through 2026. January-February by transfer, March in cash on
        // 31/03/2026 (still recognised), April in cash on 01/04/2026 and May in cash (not
        // recognised), June-October by transfer; November-December unpaid.
        flat_lease = add_lease(flat, "01/01/2025", "31/12/2027", 1000.0);
        pay(flat_lease, "12/2025", 1000.0, "10/01/2026", "bank_transfer"); // a 2025 rent
        for (const char* month : {"01/2026", "02/2026"})
            pay(flat_lease, month, 1000.0, "05/02/2026", "bank_transfer");
        pay(flat_lease, "03/2026", 1000.0, "31/03/2026", "cash");
        pay(flat_lease, "04/2026", 1000.0, "01/04/2026", "cash");
        pay(flat_lease, "05/2026", 333.33, "04/05/2026", "cash");
        pay(flat_lease, "05/2026", 666.67, "20/05/2026", "bank_transfer");
        for (int month = 6; month <= 10; ++month)
            pay(flat_lease, QStringLiteral("%1/2026").arg(month, 2, 10, QLatin1Char('0')),
                1000.0, "05/10/2026", "standing_order");
        // A home let from 01/10/2025 under the exemption, 500,00 a month, all paid.
        home = add_property("B2", "apartment", 80.0);
        home_lease = add_lease(home, "01/10/2025", "30/09/2028", 500.0, true);
        for (int month = 1; month <= 12; ++month)
            pay(home_lease, QStringLiteral("%1/2026").arg(month, 2, 10, QLatin1Char('0')),
                500.0, "05/12/2026", "bank_transfer");
    }
    void legal_step(const QString& date) {
        Connection connection = get_connection();
        connection.run("INSERT INTO contract_legal_steps (contract_id, kind, step_date) "
                       "VALUES (?, 'payment_order', ?)",
                       {flat_lease, date});
    }
    qint64 partner = 0, flat = 0, flat_lease = 0, home = 0, home_lease = 0;
};

TEST_F(TaxReturnTest, CashAfterTheBankRuleUncollectedAndEarlierYears) {
    TaxReturn whole = build_tax_return(2026);
    const TaxReturnRow& flat_row = row_of(whole, flat_lease);
    EXPECT_EQ(flat_row.rent_due_cents, 1200000);
    // April's 1.000,00 and May's 333,33 in cash: the 31/03 payment is still recognised.
    EXPECT_EQ(flat_row.unrecognised_cents, 133333);
    ASSERT_EQ(flat_row.uncollected.size(), 2);
    EXPECT_EQ(flat_row.uncollected[0].month_text, "11/2026");
    EXPECT_TRUE(flat_row.uncollected[0].taxed());
    EXPECT_EQ(flat_row.gross_cents(), 1200000); // taxed as if collected
    ASSERT_EQ(whole.earlier_years.size(), 1);
    EXPECT_EQ(whole.earlier_years[0].month_text, "12/2025");
    EXPECT_EQ(whole.earlier_years[0].cents, 100000);

    // A payment order of 10/01/2027 (before the deadline of 15/07/2027) spares both months;
    // one dated after the deadline spares none.
    legal_step("20/07/2027");
    EXPECT_TRUE(row_of(build_tax_return(2026), flat_lease).uncollected[1].taxed());
    legal_step("10/01/2027");
    whole = build_tax_return(2026);
    const TaxReturnRow& spared = row_of(whole, flat_lease);
    EXPECT_EQ(spared.uncollected[0].court_document, QDate(2027, 1, 10));
    EXPECT_EQ(spared.untaxed_uncollected_cents, 200000);
    EXPECT_EQ(spared.gross_cents(), 1000000);
}

TEST_F(TaxReturnTest, ExemptionAndTheEstimate) {
    const TaxReturn whole = build_tax_return(2026);
    const TaxReturnRow& home_row = row_of(whole, home_lease);
    EXPECT_TRUE(home_row.exemption);
    EXPECT_EQ(home_row.exempt_months, 12);
    EXPECT_EQ(home_row.exempt_cents, 600000);
    EXPECT_TRUE(home_row.exemption_warnings.isEmpty());
    // Gross 12.000 + 6.000; recognised 18.000 - 1.333,33; the 5 % on what is recognised and
    // not exempt: 5 % of 10.666,67 = 533,33; taxable 18.000 - 6.000 - 533,33 = 11.466,67, at
    // 15 %: 1.720,00 (1.720,0005 rounded).
    EXPECT_EQ(whole.estimate.gross_cents, 1800000);
    EXPECT_EQ(whole.estimate.recognised_cents, 1800000 - 133333);
    EXPECT_EQ(whole.estimate.deduction_cents, 53333);
    EXPECT_EQ(whole.estimate.taxable_cents, 1146667);
    EXPECT_EQ(whole.estimate.tax_cents, 172000);
}

TEST_F(TaxReturnTest, AnOwnersHalf) {
    const TaxReturn partner_return = build_tax_return(2026, partner);
    ASSERT_EQ(partner_return.rows.size(), 1); // the home is the first owner's alone
    const TaxReturnRow& row = partner_return.rows[0];
    EXPECT_EQ(row.rent_due_cents, 600000);
    EXPECT_EQ(row.unrecognised_cents, 66666); // 1.333,33 halved, the odd cent to the first
    EXPECT_EQ(build_tax_return(2026, FIRST_OWNER_ID).rows[0].unrecognised_cents, 66667);
    EXPECT_EQ(partner_return.earlier_years[0].cents, 50000);
    EXPECT_EQ(partner_return.estimate.gross_cents, 600000);
}

} // namespace
