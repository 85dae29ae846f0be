#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace core {

// Money texts. Every form rounds the exact binary value to cents with ties to even
// (2.675 -> "2.67", 0.125 -> "0.12") and keeps a minus sign in front. A missing value, an
// empty text, zero or a value that is not a number shows as zero, and so does a value that
// rounds to zero: never "-0,00 €".

//
// A value beyond MAX_SHOWN_AMOUNT in size, or an infinite one, is not shown as a figure a
// double could not keep to the cent: the text says that it lies beyond the largest shown
// amount ("> 90.000.000.000.000,00 €", "< -90.000.000.000.000,00 €" in the grouped Greek form).
inline constexpr double MAX_SHOWN_AMOUNT = 90000000000000.0;

// Grouped Greek form: "1.234,50 €".
QString format_money(const QVariant& value);
// Grouped Greek form with the given symbol: "1.234,50 $" (the chosen currency's symbol: the
// one-argument form in core/locale/currency.h).
QString format_money_symbol(const QVariant& value, const QString& symbol);
// Plain form: "1234.50 €".
QString format_money_plain(const QVariant& value);
// Grouped English form: "1,234.50 €".
QString format_money_english(const QVariant& value);
// Two decimals, a point, no grouping and no symbol: "1234.50" (the payment amount field).
QString format_amount(double value);
// Two decimals, a point and "%": "3.00%".
QString format_percent(double value);

// Figures as the interface shows them, in its language: Greek "1.234,5", "66,7 %" and
// "Αυγ", English "1,234.5", "66.7%" and "Aug". A value that rounds to zero shows no minus
// sign; an infinite or missing one shows as zero. Only the shown text follows the language:
// stored values and the reading rules below do not.
QString shown_number(double value, int decimals);
QString shown_percent(double value, int decimals);
// The month's short name (1 to 12) in the interface language.
QString shown_month_name(int month);
// The marks of a value axis from zero up to at least `top`: at most `most` + 1 marks a
// round step apart (1, 2 or 5 times a power of ten); whole steps, never repeated, when
// `whole` (counts, amounts in whole euros).
QVector<double> axis_marks(double top, int most = 4, bool whole = true);

// Number reading rules. Each returns no value for a text that is not a number.
//
// Every rule below also refuses a number whose size exceeds MAX_AMOUNT (999.999.999,99),
// as if it were not a number: an amount field shows its usual numeric message for
// "9999999999999999999", and no stored amount can grow sums to infinity. Every money field
// reads its text through one of these rules, so the limit holds for all of them.
inline constexpr double MAX_AMOUNT = 999999999.99;

// True for an amount that may be stored: finite and at most MAX_AMOUNT in size.
bool amount_within_limit(double amount);

// "1.234,56", "1,234.56", "850 €", "3,6%"; an empty text gives `fallback` when given.
std::optional<double> parse_localized_number(const QString& text,
                                             std::optional<double> fallback = {});
// The payment amount: with both "," and "." present the "," is the decimal point.
std::optional<double> parse_money(const QString& text);
// Every "," becomes "." ("12,5" -> 12.5; "1.234,5" is not a number).
std::optional<double> parse_decimal_comma(const QString& text);
// Optional surrounding blanks, an optional sign and decimal digits only.
std::optional<int> parse_whole_number(const QString& text);

// Money fields. Money is kept in whole cents, so a money field reads its text by its own
// rule above and then also refuses an amount typed with more than two digits after its
// decimal mark. The digits are counted on the text as the rule leaves it, an exponent
// included: the payments rule reads "1.200" as 1,20 and "12,500" as 12,5, and both are
// refused rather than silently shrunk; "1,234.56" by the localized rule is 1234.56 and
// passes.
enum class NumberRule { Localized, Payments, DecimalComma };

// Why a money field refuses its text.
enum class AmountProblem { NotANumber, TooManyDecimals };

// The reading of a money field: the amount, or why there is none.
struct AmountReading {
    std::optional<double> amount;
    AmountProblem problem = AmountProblem::NotANumber; // meaningful without an amount
};

// `fallback` serves an empty text, as for parse_localized_number (the other rules ignore it).
AmountReading read_amount(const QString& text, NumberRule rule,
                          std::optional<double> fallback = {});

// Dates and months.

// Strict "D/M/YYYY" or "DD/MM/YYYY"; the date must exist.
std::optional<QDate> parse_date(const QString& text);
bool valid_date(const QString& text);
// True for the shape of "D/M/YYYY" or "DD/MM/YYYY" whatever the numbers: "31/11/2026" has it
// though no such day exists, so a field can say which of the two is wrong.
bool date_shaped(const QString& text);
// Trimmed, then "DD/MM/YYYY", "YYYY-MM-DD" or "DD-MM-YYYY", the first that fits.
std::optional<QDate> parse_date_lenient(const QString& text);
// "03/07/2025".
QString date_text(const QDate& date);
// Strict "M/YYYY" or "MM/YYYY" on the text exactly as given (no trimming).
bool valid_month(const QString& text);
// The first day of the month of a trimmed "MM/YYYY".
std::optional<QDate> parse_month(const QString& text);
// "07/2025".
QString month_text(const QDate& date);
// The first day of the month `months` months after the month of `date` (may be negative).
QDate add_months(const QDate& date, int months);
// The same day `years` years later; 29 February becomes 28 February in a common year.
QDate add_years(const QDate& date, int years);
QDate month_start(const QDate& date);

} // namespace core
