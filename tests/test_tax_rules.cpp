/*
 * Checks the tax rules as plain functions of their arguments, with no database and no clock.
 * Amounts are whole cents and shares are hundredths of a percent, so results are compared exactly
 * and each rounding case is pinned down. Tables of cases cover the tax bands, the reading of
 * shares and the splitting of an amount; single checks cover the deduction, recognised payments,
 * deadlines, tax numbers and the three-year exemption.
 */
#include "core/oversight/tax_rules.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using core::split_by_shares;

// Each band taxes only the part of the income within it: from 35.000 to 40.000 in 2026 the tax
// grows by 2.250, 45 % of the last 5.000. Zero or negative income gives no tax.
TEST(TaxRules, BandsOfEachIncomeYear) {
    static const struct {
        int year;
        qint64 taxable;
        qint64 tax;
    } cases[] = {
        {2025, 2000000, 460000}, // 12.000 at 15 % + 8.000 at 35 %
        {2026, 2000000, 380000}, // 12.000 at 15 % + 8.000 at 25 %
        {2025, 1200000, 180000},
        {2026, 3500000, 180000 + 300000 + 385000},
        {2026, 4000000, 180000 + 300000 + 385000 + 225000},
        {2025, 0, 0},
        {2025, -500, 0},
        {2025, 1, 0}, // 0,15 cent rounds to nothing
        {2025, 10, 2}, // 1,5 cent: ties to even
        {2025, 30, 4}, // 4,5 cents: ties to even
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::rental_tax_cents(c.year, c.taxable), c.tax)
            << c.year << " on " << c.taxable;
    EXPECT_TRUE(core::bands_are_known(2025));
    EXPECT_FALSE(core::bands_are_known(2030));
    // A later year is taxed by the latest bands the table knows.
    EXPECT_EQ(core::rental_tax_cents(2030, 2000000), 380000);
}

// The 5 % is rounded to the cent with ties to even, so 0,5 goes down to 0 and 1,5 goes up to 2. A
// negative base gives no deduction.
TEST(TaxRules, RepairsDeductionAndBankRent) {
    EXPECT_EQ(core::repairs_deduction_cents(532000), 26600);
    EXPECT_EQ(core::repairs_deduction_cents(10), 0);  // 0,5 cent: ties to even
    EXPECT_EQ(core::repairs_deduction_cents(30), 2);  // 1,5 cents
    EXPECT_EQ(core::repairs_deduction_cents(-100), 0);

    // The payment's date decides, and the first day of April 2026 is already under the new rule:
    // cash stops counting, payment through a bank goes on counting.
    EXPECT_TRUE(core::recognised_for_tax(QDate(2026, 3, 31), "cash"));
    EXPECT_FALSE(core::recognised_for_tax(QDate(2026, 4, 1), "cash"));
    EXPECT_TRUE(core::recognised_for_tax(QDate(2026, 4, 1), "bank_transfer"));
    EXPECT_TRUE(core::recognised_for_tax(QDate(2027, 1, 5), "standing_order"));
}

// Counted from the month after the given date, whatever the day: 31/01/2026 gives 28/02/2026, and
// December passes into the next year.
TEST(TaxRules, LeaseDeclarationIsDueAtTheEndOfTheNextMonth) {
    EXPECT_EQ(core::lease_declaration_due(QDate(2026, 3, 15)), QDate(2026, 4, 30));
    EXPECT_EQ(core::lease_declaration_due(QDate(2026, 1, 31)), QDate(2026, 2, 28));
    EXPECT_EQ(core::lease_declaration_due(QDate(2027, 12, 1)), QDate(2028, 1, 31));
}

// Comma or point, outer spaces and a percent sign are accepted. Zero, more than 100, a third
// decimal, a sign or an exponent give no share rather than a rounded one.
TEST(TaxRules, SharesAreReadAndMustBeWhole) {
    static const struct {
        const char* text;
        std::optional<int> share;
    } cases[] = {
        {"50", 5000},        {"33,33", 3333}, {"33.34", 3334}, {" 100 ", 10000},
        {"12,5", 1250},      {"60 %", 6000},  {"0", std::nullopt}, {"100,01", std::nullopt},
        {"33,333", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt}, {"1e2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::parse_share(c.text), c.share) << c.text;
    EXPECT_EQ(core::share_text(3333), "33,33 %");
    EXPECT_EQ(core::share_text(10000), "100,00 %");
    EXPECT_EQ(core::share_text(1250), "12,50 %");

    EXPECT_TRUE(core::shares_are_whole({5000, 5000}));
    EXPECT_TRUE(core::shares_are_whole({3333, 3333, 3334}));
    EXPECT_FALSE(core::shares_are_whole({6000, 3000}));
    // The sum is 10000, but a share of zero isn't allowed.
    EXPECT_FALSE(core::shares_are_whole({10000, 0}));
    EXPECT_FALSE(core::shares_are_whole({}));
}

// Parts are rounded down and the cents left go one by one to the largest share, then to the
// earlier of equal ones. For 101 by 3333 / 3333 / 3334 that is 33 + 33 + 33 = 99, and the two left
// go to the third and the first. A negative total mirrors the positive one.
TEST(TaxRules, SplitAddsUpToTheWholeToTheCent) {
    static const struct {
        qint64 total;
        QVector<int> shares;
        QVector<qint64> parts;
    } cases[] = {
        {532000, {5000, 5000}, {266000, 266000}},
        {101, {5000, 5000}, {51, 50}},               // the odd cent to the first owner
        {100, {3333, 3333, 3334}, {33, 33, 34}},      // remainder to the largest share
        {101, {3333, 3333, 3334}, {34, 33, 34}},      // then the first of the equal ones
        {1000000, {3333, 3333, 3334}, {333300, 333300, 333400}},
        {-101, {5000, 5000}, {-51, -50}},
        {7, {10000}, {7}},
    };
    for (const auto& c : cases) {
        const QVector<qint64> parts = split_by_shares(c.total, c.shares);
        EXPECT_EQ(parts, c.parts) << c.total;
        EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), qint64(0)), c.total);
    }
}

TEST(TaxRules, TaxNumberCheckDigit) {
    EXPECT_TRUE(core::is_valid_tax_number("090000045"));
    EXPECT_TRUE(core::is_valid_tax_number(" 090000045 "));
    EXPECT_FALSE(core::is_valid_tax_number("090000046"));
    // Zeros satisfy the check digit sum, so this number has to be refused by a rule of its own.
    EXPECT_FALSE(core::is_valid_tax_number("000000000"));
    EXPECT_FALSE(core::is_valid_tax_number("09000004"));
    EXPECT_FALSE(core::is_valid_tax_number("09000004A"));
}

TEST(TaxRules, ThreeYearExemption) {
    using W = core::ExemptionWarning;
    core::ExemptionFacts facts;
    facts.lease_start = QDate(2025, 3, 15);
    facts.lease_end = QDate(2028, 3, 14);
    facts.area = 85.0;
    EXPECT_TRUE(core::exemption_warnings(facts).isEmpty());
    // Counts whole calendar months, from the month the lease starts in. March 2025 is the first
    // and February 2028 the 36th, so March 2028 is out although the lease runs to the 14th.
    EXPECT_TRUE(core::is_exempt_month(facts.lease_start, QDate(2025, 3, 1)));
    EXPECT_TRUE(core::is_exempt_month(facts.lease_start, QDate(2028, 2, 1))); // the 36th
    EXPECT_FALSE(core::is_exempt_month(facts.lease_start, QDate(2028, 3, 1)));
    EXPECT_FALSE(core::is_exempt_month(facts.lease_start, QDate(2025, 2, 1)));

    core::ExemptionFacts wrong = facts;
    wrong.area = 121.0;
    wrong.lease_start = QDate(2024, 9, 7);
    wrong.lease_end = QDate(2026, 9, 6);
    wrong.let_in_previous_years = true;
    wrong.residential = false;
    // Each changed fact gives one warning, and the comparison also fixes their order.
    EXPECT_EQ(core::exemption_warnings(wrong),
              (QVector<W>{W::AreaTooLarge, W::NotResidential, W::SignedOutside,
                          W::ShorterThanRequired, W::LetBefore}));
    wrong = facts;
    // An unknown area gets its own warning and is not taken as too large.
    wrong.area.reset();
    EXPECT_EQ(core::exemption_warnings(wrong), QVector<W>{W::NoArea});
}

} // namespace
