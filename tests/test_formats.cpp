/*
 * Checks how values become text and how typed text becomes values: money, plain numbers, dates,
 * months, currency symbols, and the figures and axis marks that are shown. Tests mostly walk a
 * table of literal inputs and expected results, so a new case is usually one more row. Formatters
 * return a text for each input tried here, while readers return an empty optional for input they
 * refuse. The currency setting test needs the database its fixture supplies, and the shown figures
 * depend on the interface language, which is set just before they are compared.
 */
#include "support/temp_data.h"

#include "core/locale/currency.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Takes the day first so that rows read like the texts beside them; QDate itself wants the year
// first. A day that does not exist gives an invalid QDate, not an error.
QDate d(int day, int month, int year) {
    return QDate(year, month, day);
}

// Gives the failing row's value in a form gtest can stream. A null value and an empty text both
// print as nothing.
std::string show(const QVariant& value) {
    return value.toString().toStdString();
}

} // namespace

// One value goes through three layouts: dot groups with a decimal comma, no groups with a decimal
// dot, and comma groups with a decimal dot. The sign leads and the symbol follows after a space.
TEST(MoneyForms, RoundAndGroupEachForm) {
    struct Case {
        QVariant value;
        const char* greek;
        const char* plain;
        const char* english;
    };
    // Rounding comes before grouping: 999999.999 becomes 1000000.00 and so gains a third group.
    // Integers and numeric texts are accepted as well as doubles, while a null value, an
    // unreadable text and NaN all show as zero.
    const Case cases[] = {
        {0.0, "0,00 €", "0.00 €", "0.00 €"},
        {1234.5, "1.234,50 €", "1234.50 €", "1,234.50 €"},
        {1234567.891, "1.234.567,89 €", "1234567.89 €", "1,234,567.89 €"},
        {-1234.5, "-1.234,50 €", "-1234.50 €", "-1,234.50 €"},
        {999999.999, "1.000.000,00 €", "1000000.00 €", "1,000,000.00 €"},
        {2.675, "2,67 €", "2.67 €", "2.67 €"}, // stored just below 2.675
        {0.125, "0,12 €", "0.12 €", "0.12 €"}, // an exact tie goes to the even digit
        {0.375, "0,38 €", "0.38 €", "0.38 €"},
        {518, "518,00 €", "518.00 €", "518.00 €"},
        {QVariant(), "0,00 €", "0.00 €", "0.00 €"},
        {QString(), "0,00 €", "0.00 €", "0.00 €"},
        {QString("abc"), "0,00 €", "0.00 €", "0.00 €"},
        {QString("1234.5"), "1.234,50 €", "1234.50 €", "1,234.50 €"},
        {std::numeric_limits<double>::quiet_NaN(), "0,00 €", "0.00 €", "0.00 €"},
        // Values that round to zero carry no sign.
        {-0.001, "0,00 €", "0.00 €", "0.00 €"},
        {-0.004999, "0,00 €", "0.00 €", "0.00 €"},
        {-0.0, "0,00 €", "0.00 €", "0.00 €"},
        {QString("-0.001"), "0,00 €", "0.00 €", "0.00 €"},
        {-0.005001, "-0,01 €", "-0.01 €", "-0.01 €"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::format_money(c.value), QString::fromUtf8(c.greek)) << show(c.value);
        EXPECT_EQ(core::format_money_plain(c.value), QString::fromUtf8(c.plain)) << show(c.value);
        EXPECT_EQ(core::format_money_english(c.value), QString::fromUtf8(c.english))
            << show(c.value);
    }
    // A given symbol replaces only the euro sign and keeps the Greek layout. The percent and
    // amount forms below use a decimal dot and follow the same rounding, so 0.125 gives 0.12 and
    // -0.001 loses its sign.
    EXPECT_EQ(core::format_money_symbol(1234.5, "$"), "1.234,50 $");
    EXPECT_EQ(core::format_percent(3), "3.00%");
    EXPECT_EQ(core::format_percent(3.6), "3.60%");
    EXPECT_EQ(core::format_percent(0.125), "0.12%");
    EXPECT_EQ(core::format_amount(518), "518.00");
    EXPECT_EQ(core::format_amount(2.675), "2.67");
    EXPECT_EQ(core::format_amount(-0.001), "0.00");
    EXPECT_EQ(core::format_percent(-0.001), "0.00%");
}

// One limit in every amount reading: what a landlord can type into any money field.
TEST(NumberReading, AmountsAboveTheLimitAreRefusedByEveryRule) {
    using Reader = std::optional<double> (*)(const QString&);
    // The lambda is needed because parse_localized_number also takes a default value: a function
    // pointer type has no default arguments, so its address does not fit the one-argument Reader.
    const Reader rules[] = {
        [](const QString& text) { return core::parse_localized_number(text); },
        core::parse_money,
        core::parse_decimal_comma,
    };
    // The limit itself is accepted with either sign. 999999999.991 is refused although it would
    // round to the limit, so the value must be compared before any rounding. Exponent forms are
    // numbers too and meet the same limit.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"999999999.99", 999999999.99},
        {"-999999999.99", -999999999.99},
        {"999999999.991", std::nullopt},
        {"1000000000", std::nullopt},
        {"9999999999999999999", std::nullopt},
        {"-9999999999999999999", std::nullopt},
        {"1e10", std::nullopt},
        {"1e308", std::nullopt},
    };
    // The texts hold no comma and no group marks, so the three rules must agree on each row.
    // Grouped texts differ by rule and are tried separately below.
    for (const Reader rule : rules)
        for (const auto& c : cases)
            EXPECT_EQ(rule(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Group dots do not count against the limit; only the number left after removing them does.
    EXPECT_EQ(core::parse_localized_number("999.999.999,99 €"), 999999999.99);
    EXPECT_EQ(core::parse_localized_number("1.000.000.000,00 €"), std::nullopt);
    EXPECT_EQ(core::parse_money("999.999.999,99"), 999999999.99);
    EXPECT_EQ(core::parse_money("1.000.000.000,00"), std::nullopt);
}

TEST(NumberReading, EachRuleOnItsExamples) {
    using Reader = std::optional<double> (*)(const QString&);
    struct Case {
        const char* rule;
        const char* text;
        std::optional<double> expected;
    };
    // Wrapped to hide the optional second argument, so that the three readers share one pointer
    // type.
    const Reader localized = [](const QString& t) { return core::parse_localized_number(t); };
    const std::pair<const char*, Reader> rules[] = {
        {"localized", localized},
        {"money", core::parse_money},
        {"comma", core::parse_decimal_comma},
    };
    // The same text can differ by rule. With both marks present, localized takes the last one as
    // decimal, so 1,234.56 is 1234.56. Money treats dots as groups once there is a comma, which
    // leaves 1,23456 and reads 1.23456. Comma accepts either mark as decimal but no groups, so
    // 1.234,5 is refused. A lone mark is decimal under localized, hence 1,234 gives 1.234.
    const Case cases[] = {
        {"localized", "1.234,56", 1234.56},
        {"localized", "1,234.56", 1234.56},
        {"localized", "12,5", 12.5},
        {"localized", "1,234", 1.234},
        {"localized", "1.234", 1.234},
        {"localized", "1.2.3", std::nullopt},
        {"localized", "1,2,3", std::nullopt},
        {"localized", "850 €", 850},
        {"localized", "850\u00a0€", 850},
        {"localized", "3,6%", 3.6},
        {"localized", " -5 ", -5},
        {"localized", "1e3", 1000},
        {"localized", "", std::nullopt},
        {"localized", "€", std::nullopt},
        {"localized", "abc", std::nullopt},
        {"localized", "inf", std::nullopt},
        {"money", "1.234,56", 1234.56},
        {"money", "1,234.56", 1.23456},
        {"money", "1234.56", 1234.56},
        {"money", "850 €", 850},
        {"money", "", std::nullopt},
        {"money", "12,5", 12.5},
        {"money", "abc", std::nullopt},
        {"comma", "1.234,5", std::nullopt},
        {"comma", "12,5", 12.5},
        {"comma", "72.5", 72.5},
        {"comma", "-3", -3},
        {"comma", "abc", std::nullopt},
        {"comma", "", std::nullopt},
    };
    for (const Case& c : cases) {
        for (const auto& [name, reader] : rules) {
            // A row runs only under the reader whose name it carries, so a new rule name also
            // needs an entry in the list of readers. Going through QString compares the
            // characters, not the addresses of the two literals.
            if (QString(name) != c.rule)
                continue;
            const auto read = reader(QString::fromUtf8(c.text));
            // This must be an ASSERT: it leaves the test when only one side holds a value, so the
            // dereferences below never touch an empty optional.
            ASSERT_EQ(read.has_value(), c.expected.has_value()) << name << " " << c.text;
            if (read) {
                EXPECT_DOUBLE_EQ(*read, *c.expected) << name << " " << c.text;
            }
        }
    }
    // The default serves an empty text only, not one that empties in the clean-up.
    EXPECT_EQ(core::parse_localized_number("", 3.6), 3.6);
    // Spaces alone count as an empty text, so the default applies. A readable text, as in the last
    // line, ignores it.
    EXPECT_EQ(core::parse_localized_number("   ", 3.6), 3.6);
    EXPECT_EQ(core::parse_localized_number("€", 3.6), std::nullopt);
    EXPECT_EQ(core::parse_localized_number("2,5", 3.6), 2.5);
}

// Money is kept in whole cents: each money field reads its text by its own rule and refuses
// more than two digits after the decimal mark, counted on the text the rule leaves.
TEST(NumberReading, MoneyFieldsRefuseMoreThanTwoDecimalPlaces) {
    using core::AmountProblem;
    using core::NumberRule;
    // Equal to std::nullopt when compared; the separate name only makes the rows readable. The
    // problem column is what tells the two refusals apart.
    const std::optional<double> decimals; // refused for its decimal places
    // The exponent takes part in the count: 1.5e1 is 15 and passes, while 1.25e-1 is 0.125, three
    // places, and is refused. Trailing zeros count as well, so 12,500 fails although its value is
    // 12.5. A text above the amount limit is reported as not being a number.
    const struct {
        NumberRule rule;
        const char* text;
        std::optional<double> amount;
        AmountProblem problem;
    } cases[] = {
        {NumberRule::Payments, "1.200", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "12,500", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "1,234.56", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "100,004", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "1.234,56", 1234.56, {}},
        {NumberRule::Payments, "12,50 €", 12.5, {}},
        {NumberRule::Payments, "1.5e1", 15, {}},
        {NumberRule::Payments, "1e-3", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "1.25e-1", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Payments, "abc", std::nullopt, AmountProblem::NotANumber},
        {NumberRule::Payments, "", std::nullopt, AmountProblem::NotANumber},
        {NumberRule::Payments, "1000000000", std::nullopt, AmountProblem::NotANumber},
        {NumberRule::DecimalComma, "12,345", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::DecimalComma, "0.001", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::DecimalComma, "1,234.56", std::nullopt, AmountProblem::NotANumber},
        {NumberRule::DecimalComma, "72.5", 72.5, {}},
        {NumberRule::DecimalComma, "-3", -3, {}},
        {NumberRule::Localized, "1,234.56", 1234.56, {}},
        {NumberRule::Localized, "1.234", decimals, AmountProblem::TooManyDecimals},
        {NumberRule::Localized, "850,00 €", 850, {}},
        {NumberRule::Localized, "€", std::nullopt, AmountProblem::NotANumber},
    };
    for (const auto& c : cases) {
        const core::AmountReading reading = core::read_amount(QString::fromUtf8(c.text), c.rule);
        EXPECT_EQ(reading.amount, c.amount) << c.text;
        // The problem has a meaning only beside a missing amount, so accepted rows leave it at {}
        // and it is not compared for them.
        if (!c.amount) {
            EXPECT_EQ(reading.problem, c.problem) << c.text;
        }
    }
    // The default of the localized rule serves an empty text only.
    EXPECT_EQ(core::read_amount(" ", NumberRule::Localized, 0.0).amount, 0.0);
    // Three decimals are refused here too; the default does not stand in for a text that was typed
    // and rejected.
    EXPECT_EQ(core::read_amount("2,505", NumberRule::Localized, 0.0).amount, std::nullopt);
}

TEST(MoneyForms, AmountsBeyondWhatCanBeShownSaySo) {
    const double inf = std::numeric_limits<double>::infinity();
    // The largest amount that is still written out in full; anything above it is shown as this
    // figure behind a sign.
    EXPECT_EQ(core::format_money(90000000000000.0), "90.000.000.000.000,00 €");
    // Doubles of this size are 1/64 apart, so the literal is stored as 90000000000000.015625, the
    // very next value above the limit.
    EXPECT_EQ(core::format_money(90000000000000.02), "> 90.000.000.000.000,00 €");
    EXPECT_EQ(core::format_money(9e19), "> 90.000.000.000.000,00 €");
    EXPECT_EQ(core::format_money(inf), "> 90.000.000.000.000,00 €");
    // On the negative side both the sign and the comparison mark turn round. Infinity is reported
    // as beyond the limit, whereas NaN shows as zero.
    EXPECT_EQ(core::format_money(-inf), "< -90.000.000.000.000,00 €");
    EXPECT_EQ(core::format_money_plain(inf), "> 90000000000000.00 €");
    EXPECT_EQ(core::format_money_english(1e300), "> 90,000,000,000,000.00 €");
    EXPECT_EQ(core::format_money_symbol(inf, "$"), "> 90.000.000.000.000,00 $");
    // This checks the much smaller limit for typed amounts, not the one for display: 1000000000
    // fails here although it could be written out. NaN is outside the limit as well.
    EXPECT_TRUE(core::amount_within_limit(core::MAX_AMOUNT));
    EXPECT_FALSE(core::amount_within_limit(1000000000.0));
    EXPECT_FALSE(core::amount_within_limit(inf));
    EXPECT_FALSE(core::amount_within_limit(std::numeric_limits<double>::quiet_NaN()));
}

TEST(NumberReading, WholeNumbers) {
    // Outer spaces and a leading sign are allowed, but an inner space, a trailing letter or a
    // decimal part refuses the whole text. 99999999999 does not fit an int and is refused, not cut
    // down to one.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"+3", 3},
        {"-2", -2},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(core::parse_whole_number(text), expected) << text;
}

TEST(DateRules, StrictAndLenient) {
    // An empty QDate marks a refusal. Day and month may have one or two digits, the year needs
    // four, and nothing may surround the date. The row ending in a newline matters because $ in a
    // regular expression also matches just before a final newline.
    const std::pair<const char*, QDate> strict[] = {
        {"1/2/2024", d(1, 2, 2024)},
        {"01/02/2024", d(1, 2, 2024)},
        {"29/02/2024", d(29, 2, 2024)},
        {"29/02/2023", {}},
        {"31/04/2024", {}},
        {"2024-02-01", {}},
        {"01/02/24", {}},
        {" 01/02/2024", {}},
        {"01/02/2024 ", {}},
        {"01/02/2024\n", {}},
        {"001/02/2024", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : strict) {
        // Turning a refusal into an invalid QDate lets one column serve both calls: parse_date
        // must give the date and valid_date must agree on whether there is one.
        EXPECT_EQ(core::parse_date(text).value_or(QDate()), expected) << text;
        EXPECT_EQ(core::valid_date(text), expected.isValid()) << text;
    }
    // The shape alone: a day that does not exist still has it.
    const std::pair<const char*, bool> shapes[] = {
        {"31/11/2026", true},  {"29/02/2023", true}, {"1/2/2024", true},     {"99/99/2024", true},
        {"2024-02-01", false}, {"01/02/24", false},  {" 01/02/2024", false}, {"15/03/202", false},
    };
    for (const auto& [text, expected] : shapes)
        EXPECT_EQ(core::date_shaped(text), expected) << text;
    // Besides the strict form, this reader takes year-first and day-first dates with dashes and
    // ignores outer spaces. It still refuses a year-first date with slashes and a day that does
    // not exist.
    const std::pair<const char*, QDate> lenient[] = {
        {"2024-02-01", d(1, 2, 2024)},
        {"01-02-2024", d(1, 2, 2024)},
        {" 01/02/2024 ", d(1, 2, 2024)},
        {"2024-2-1", d(1, 2, 2024)},
        {"31-02-2024", {}},
        {"2024/02/01", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [text, expected] : lenient)
        EXPECT_EQ(core::parse_date_lenient(text).value_or(QDate()), expected) << text;
    EXPECT_EQ(core::date_text(d(3, 7, 2025)), "03/07/2025");
}

TEST(MonthRules, StrictMonthAndText) {
    // The month must lie in 1 to 12 and the year must have four digits; a leading space is already
    // a refusal.
    const std::pair<const char*, bool> valid[] = {
        {"07/2026", true},  {"7/2026", true},    {"12/2026", true}, {"13/2026", false},
        {"00/2026", false}, {" 07/2026", false}, {"07/26", false},  {"07-2026", false},
    };
    for (const auto& [text, expected] : valid)
        EXPECT_EQ(core::valid_month(text), expected) << text;
    // Unlike valid_month, parse_month trims its text first. Its result is the first day of the
    // month, since a QDate needs some day.
    EXPECT_EQ(core::parse_month(" 07/2026 "), d(1, 7, 2026));
    EXPECT_EQ(core::parse_month("13/2026"), std::nullopt);
    EXPECT_EQ(core::month_text(d(3, 7, 2025)), "07/2025");
}

TEST(DateArithmetic, MonthsAndYears) {
    struct Case {
        QDate from;
        int step;
        QDate expected;
    };
    // The result is the first of the month even for a step of 0, so a 31st never has to be fitted
    // into a shorter month. Steps cross years in both directions: March 2025 less 15 months is 12
    // back to March 2024 and 3 more to December 2023.
    const Case months[] = {
        {d(31, 1, 2025), 1, d(1, 2, 2025)},   {d(31, 1, 2025), -1, d(1, 12, 2024)},
        {d(31, 1, 2025), 12, d(1, 1, 2026)},  {d(15, 3, 2025), -15, d(1, 12, 2023)},
        {d(15, 12, 2025), 1, d(1, 1, 2026)},  {d(15, 6, 2025), 0, d(1, 6, 2025)},
        {d(1, 1, 2025), -25, d(1, 12, 2022)},
    };
    for (const Case& c : months)
        EXPECT_EQ(core::add_months(c.from, c.step), c.expected)
            << c.from.toString().toStdString() << " " << c.step;
    // Years keep the day, unlike months. 29 February moves to the 28th when the target year is not
    // a leap year, and stays on the 29th in 2028.
    const Case years[] = {
        {d(29, 2, 2024), 1, d(28, 2, 2025)},   {d(29, 2, 2024), 4, d(29, 2, 2028)},
        {d(29, 2, 2024), -1, d(28, 2, 2023)},  {d(15, 6, 2024), 2, d(15, 6, 2026)},
        {d(31, 12, 2025), 1, d(31, 12, 2026)},
    };
    for (const Case& c : years)
        EXPECT_EQ(core::add_years(c.from, c.step), c.expected)
            << c.from.toString().toStdString() << " " << c.step;
    EXPECT_EQ(core::month_start(d(15, 6, 2024)), d(1, 6, 2024));
}

TEST(Currencies, ListInOrder) {
    QStringList codes;
    for (const core::Currency& currency : core::CURRENCIES)
        codes << currency.code;
    // The lists are compared whole, so the order of the currencies is fixed here as well as their
    // codes.
    EXPECT_EQ(codes, QStringList({"EUR", "USD", "GBP", "PHP", "CHF", "AUD", "CAD", "JPY", "CNY"}));
    EXPECT_EQ(core::DEFAULT_CURRENCY, "EUR");
    EXPECT_EQ(core::currency_symbol("PHP"), "₱");
    // An unknown code falls back to the euro sign instead of an empty text.
    EXPECT_EQ(core::currency_symbol("XYZ"), "€");
}

// The test below starts by expecting no stored currency, so it needs a database in which nothing
// has set one yet.
class CurrencySetting : public testing_support::DatabaseTest {};

TEST_F(CurrencySetting, SymbolFollowsTheSetting) {
    EXPECT_EQ(core::get_currency_symbol(), "€"); // a database without the setting
    const std::pair<const char*, const char*> cases[] = {
        {"CHF", "Fr."}, {"USD", "$"}, {"JPY", "¥"}, {"XYZ", "€"}, {"EUR", "€"},
    };
    for (const auto& [code, symbol] : cases) {
        // Each pass overwrites the last setting, so a symbol kept from an earlier read would fail
        // the next comparison.
        core::set_setting("currency", QString(code));
        EXPECT_EQ(core::get_currency_symbol(), QString::fromUtf8(symbol)) << code;
    }
    core::set_setting("currency", QString("USD"));
    // With no symbol argument, the formatter takes the symbol from the stored currency.
    EXPECT_EQ(core::format_money_symbol(1234.5), "1.234,50 $");
}

// Shown figures follow the interface language; the reading rules above do not.
TEST(ShownFigures, NumbersPercentagesAndMonthsInEachLanguage) {
    // Greek puts a space before the percent sign and English does not. -0.04 rounds to zero at one
    // decimal and drops its sign. Infinity shows as zero here, unlike the money forms, which
    // report it as beyond their limit.
    const struct {
        double value;
        int decimals;
        const char* number_el;
        const char* number_en;
        const char* percent_el;
        const char* percent_en;
    } cases[] = {
        {66.666, 1, "66,7", "66.7", "66,7 %", "66.7%"},
        {3.0, 2, "3,00", "3.00", "3,00 %", "3.00%"},
        {1180.0, 0, "1.180", "1,180", "1.180 %", "1,180%"},
        {1234567.891, 2, "1.234.567,89", "1,234,567.89", "1.234.567,89 %", "1,234,567.89%"},
        {-0.04, 1, "0,0", "0.0", "0,0 %", "0.0%"},
        {-12.5, 1, "-12,5", "-12.5", "-12,5 %", "-12.5%"},
        {std::numeric_limits<double>::infinity(), 1, "0,0", "0.0", "0,0 %", "0.0%"},
    };
    for (const auto& c : cases) {
        core::set_language("el");
        EXPECT_EQ(core::shown_number(c.value, c.decimals), c.number_el) << c.value;
        EXPECT_EQ(core::shown_percent(c.value, c.decimals), c.percent_el) << c.value;
        core::set_language("en");
        EXPECT_EQ(core::shown_number(c.value, c.decimals), c.number_en) << c.value;
        EXPECT_EQ(core::shown_percent(c.value, c.decimals), c.percent_en) << c.value;
    }
    core::set_language("en");
    EXPECT_EQ(core::shown_month_name(8), "Aug");
    EXPECT_EQ(core::shown_month_name(1), "Jan");
    core::set_language("el");
    // Greek short month names, never the English ones.
    for (int month = 1; month <= 12; ++month) {
        const QString name = core::shown_month_name(month);
        EXPECT_FALSE(name.isEmpty()) << month;
        // Checks the script and not the look of the letter, because Greek capitals such as Μ and Α
        // are different characters from the Latin letters they resemble.
        EXPECT_TRUE(name.at(0).script() == QChar::Script_Greek) << name.toStdString();
    }
    // A month outside 1 to 12 gives an empty text, so a caller gets no name instead of a wrong
    // one.
    EXPECT_TRUE(core::shown_month_name(0).isEmpty());
    // The reading rules are the same in both languages.
    for (const char* language : {"el", "en"}) {
        core::set_language(language);
        EXPECT_EQ(core::parse_localized_number("1.234,56"), 1234.56);
        EXPECT_EQ(core::parse_money("12,5"), 12.5);
    }
}

TEST(ShownFigures, AxisMarksCountInRoundStepsWithoutRepeats) {
    // These rows fit a step of top / 4, raised to the next 1, 2 or 5 times a power of ten and to
    // at least 1. For 1180 that is 295, raised to 500, and the marks run to 1500, the first
    // multiple that covers the top. A top of 0 still gets a usable axis from 0 to 4.
    const struct {
        double top;
        std::vector<double> marks;
    } cases[] = {
        {1.0, {0, 1}},
        {3.0, {0, 1, 2, 3}},
        {6.0, {0, 2, 4, 6}},
        {100.0, {0, 50, 100}},
        {1180.0, {0, 500, 1000, 1500}},
        {2750.0, {0, 1000, 2000, 3000}},
        {0.0, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const QVector<double> marks = core::axis_marks(c.top, 4, true);
        EXPECT_EQ(std::vector<double>(marks.begin(), marks.end()), c.marks) << c.top;
        // The last mark must reach the top value, or the highest figure would lie outside the
        // axis. The loop then requires rising whole marks, which rules out repeats.
        EXPECT_GE(marks.last(), c.top);
        for (int i = 1; i < marks.size(); ++i) {
            EXPECT_GT(marks[i], marks[i - 1]);
            EXPECT_EQ(marks[i], std::trunc(marks[i]));
        }
    }
}
