/*
 * Turns amounts, percentages, dates and months into texts and reads typed texts back. A money text
 * starts in money_value, which reduces a QVariant to a double, and then passes a cap at
 * MAX_SHOWN_AMOUNT, the rounding to cents and, where wanted, grouping and a swap of separators.
 * Decimal reading runs the other way: a rule's clean-up function brings the text to plain decimal
 * form, and read_decimal accepts or refuses it, so the rules share one grammar and one size limit.
 * Dates are matched by shape first and then checked by QDate. The shown_ functions also depend on
 * the interface language.
 */
#include "base/formats.h"

#include "core/locale/currency.h"
#include "base/i18n.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {
namespace {

// An optional sign, digits with at most one decimal point, an optional exponent; at most
// MAX_AMOUNT in size.
std::optional<double> read_decimal(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // An exponent can pass the pattern and still be too large: "1e999" has the right shape but is
    // refused here.
    if (!ok || !std::isfinite(value) || std::fabs(value) > MAX_AMOUNT)
        return std::nullopt;
    return value;
}

// The amount behind a shown value: missing, empty, zero or not a number count as zero.
double money_value(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0.0;
    double number = 0.0;
    // A text is read with the point as its decimal mark, so "1234.5" counts as 1234.5 while
    // "1.234,50" does not match and counts as zero.
    if (value.typeId() == QMetaType::QString) {
        const auto read = read_decimal(value.toString());
        number = read.value_or(0.0);
    } else {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok)
            number = 0.0;
    }
    // Negative zero equals 0.0 and so leaves as plain zero. An infinite value passes on, for
    // beyond_mark to deal with.
    if (std::isnan(number) || number == 0.0)
        return 0.0;
    return number;
}

// "> " or "< " before a value beyond what a money text shows; empty for any other.
QString beyond_mark(double value) {
    if (!(std::fabs(value) > MAX_SHOWN_AMOUNT))
        return QString();
    return value > 0 ? QStringLiteral("> ") : QStringLiteral("< ");
}

// The figure a money text shows: the value, or the largest shown amount of its sign.
double shown_value(double value) {
    // copysign keeps the side: -1e15 becomes -MAX_SHOWN_AMOUNT, and an infinite value becomes a
    // finite one that can be grouped.
    return beyond_mark(value).isEmpty() ? value : std::copysign(MAX_SHOWN_AMOUNT, value);
}

// Two decimals from the exact binary value, ties to even (the C library's rounding).
QString two_decimals(double value) {
    // The largest finite double takes 309 digits before its point, so 400 characters hold any
    // finite value with sign, point and decimals.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    QString text = QString::fromLatin1(buffer);
    // A value that rounds to zero shows without a sign.
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text;
}

// "1234567.89" -> "1,234,567.89"; the sign stays in front.
QString grouped(double value) {
    QString text = two_decimals(value);
    QString sign;
    if (text.startsWith('-')) {
        sign = "-";
        text.remove(0, 1);
    }
    // Both callers pass their value through shown_value first, so the text is a finite figure and
    // has a point to split at.
    const int point = text.indexOf('.');
    QString whole = text.left(point);
    const QString fraction = text.mid(point);
    // Working from the right keeps the positions still to come valid: "1234567" takes a comma at
    // 4, then at 1. Stopping at 0 keeps "123" from becoming ",123".
    for (int at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, ',');
    return sign + whole + fraction;
}

QString swap_separators(const QString& text) {
    QString result = text;
    // One pass over the characters, because two replacements in a row would turn the marks of the
    // first back again: "1,234.50" becomes "1.234,50".
    for (QChar& c : result) {
        if (c == ',')
            c = '.';
        else if (c == '.')
            c = ',';
    }
    return result;
}

std::optional<QDate> date_from(const QString& day, const QString& month, const QString& year) {
    // The callers pass captured digits only, so toInt has a number to read; QDate then refuses
    // days that do not exist, such as 31/11.
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> match_day_first(const QString& text, QChar separator) {
    // Compiled once each: reports read every contract's dates on every build.
    static const QRegularExpression slashes(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})")));
    static const QRegularExpression dashes(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})")));
    const QRegularExpression& pattern = separator == QLatin1Char('/') ? slashes : dashes;
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return date_from(match.captured(1), match.captured(2), match.captured(3));
}

std::optional<QDate> match_year_first(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})")));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return date_from(match.captured(3), match.captured(2), match.captured(1));
}

int floor_div(int a, int b) {
    // C++ division cuts towards zero, so -1 / 12 is 0; the correction makes it -1, which
    // add_months needs for a remainder from 0 to 11.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The rules' clean-ups; each leaves the text read_decimal reads.
QString localized_text(const QString& text) {
    QString cleaned = text.trimmed();
    cleaned.remove(QStringLiteral("€"));
    cleaned.remove('%');
    cleaned.remove(' ');
    cleaned.remove(QChar(0x00A0));
    const bool has_comma = cleaned.contains(',');
    if (has_comma && cleaned.contains('.')) {
        // With both marks present the later one is the decimal mark: "1.234,56" loses its point
        // and "1,234.56" its comma, and both become "1234.56".
        if (cleaned.lastIndexOf(',') > cleaned.lastIndexOf('.')) {
            cleaned.remove('.');
            cleaned.replace(',', '.');
        } else {
            cleaned.remove(',');
        }
    } else if (has_comma) {
        // A comma alone is a decimal mark, so "1,234" reads as 1.234; "1,2,3" becomes "1.2.3",
        // which read_decimal refuses.
        cleaned.replace(',', '.');
    }
    return cleaned;
}

QString payments_text(const QString& text) {
    QString cleaned = text.trimmed();
    cleaned.remove(QStringLiteral("€"));
    cleaned.remove(' ');
    const bool has_comma = cleaned.contains(',');
    if (has_comma && cleaned.contains('.')) {
        // The comma wins wherever it stands: "1,234.56" becomes "1.23456", which parse_money reads
        // as 1.23456 and read_amount refuses for its five decimals. A percent sign is left in, so
        // a text with one is refused.
        cleaned.remove('.');
        cleaned.replace(',', '.');
    } else if (has_comma) {
        cleaned.replace(',', '.');
    }
    return cleaned;
}

QString comma_text(const QString& text) {
    QString cleaned = text;
    cleaned.replace(',', '.');
    return cleaned;
}

// The decimal places a number text read_decimal accepted carries: the digits typed after its
// point, less the exponent ("12.500" has 3, "1.5e1" none, "1e-3" 3). Trailing zeros count,
// as typed.
qint64 decimal_places(const QString& number) {
    const QString trimmed = number.trimmed();
    // The pattern of read_decimal allows both "e" and "E", hence the search without regard to
    // case.
    const int exponent_at = int(trimmed.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    const QString mantissa = exponent_at < 0 ? trimmed : trimmed.left(exponent_at);
    const int point = int(mantissa.indexOf('.'));
    const qint64 fraction = point < 0 ? 0 : mantissa.size() - point - 1;
    if (exponent_at < 0)
        return fraction;
    bool ok = false;
    const qint64 exponent = trimmed.mid(exponent_at + 1).toLongLong(&ok);
    // An exponent too long to read moves the point further than any amount allows.
    if (!ok)
        return trimmed.mid(exponent_at + 1).startsWith('-') ? qint64(1) << 40 : 0;
    // The clamp keeps the subtraction within 64 bits when the exponent is close to the smallest
    // qint64. The lower bound of zero serves exponents that use up all the decimals, as in
    // "1.5e1".
    return std::max<qint64>(
        fraction - std::clamp<qint64>(exponent, -(qint64(1) << 40), qint64(1) << 40), 0);
}

} // namespace

QString format_money(const QVariant& value) {
    return format_money_symbol(value, QStringLiteral("€"));
}

QString format_money_symbol(const QVariant& value, const QString& symbol) {
    const double amount = money_value(value);
    // The mark is taken from the amount before the cap, since the capped figure no longer exceeds
    // the limit. For -1234.5 the steps give "-1,234.50", then "-1.234,50", then the symbol.
    return beyond_mark(amount) + swap_separators(grouped(shown_value(amount))) + " " + symbol;
}

QString format_money_plain(const QVariant& value) {
    const double amount = money_value(value);
    return beyond_mark(amount) + two_decimals(shown_value(amount)) + QStringLiteral(" €");
}

QString format_money_english(const QVariant& value) {
    const double amount = money_value(value);
    return beyond_mark(amount) + grouped(shown_value(amount)) + QStringLiteral(" €");
}

QString format_amount(double value) {
    return two_decimals(value);
}

QString format_percent(double value) {
    return two_decimals(value) + "%";
}

namespace {

QLocale interface_locale() {
    // Any language other than "en" gets the Greek forms.
    return get_language() == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                  : QLocale(QLocale::Greek, QLocale::Greece);
}

} // namespace

QString shown_number(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0.0;
    // The scale moves the last shown decimal to the units: with one decimal, -0.04 becomes 0.4 in
    // size, below a half, and shows as zero without a sign.
    const double scale = std::pow(10.0, decimals);
    // No "-0,0": a value that rounds to zero is zero.
    if (std::fabs(value) * scale < 0.5)
        value = 0.0;
    QLocale locale = interface_locale();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', decimals);
}

QString shown_percent(double value, int decimals) {
    // The value is already a percentage and is not multiplied: 66.7 shows as 66.7 percent.
    const QString number = shown_number(value, decimals);
    return get_language() == QLatin1String("en") ? number + QLatin1Char('%')
                                                 : number + QStringLiteral(" %");
}

QString shown_month_name(int month) {
    if (month < 1 || month > 12)
        return QString();
    // The standalone form is the month's name by itself; Greek puts it in the genitive inside a
    // date. The point that a locale may set after a short name is removed.
    QString name = interface_locale().standaloneMonthName(month, QLocale::ShortFormat);
    name.remove(QLatin1Char('.'));
    return name;
}

QVector<double> axis_marks(double top, int most, bool whole) {
    // At least one step is needed, since `most` divides below.
    most = std::max(most, 1);
    // With nothing to measure, the axis still gets a usable range: up to `most` in whole steps, or
    // up to 1.
    if (!std::isfinite(top) || top <= 0.0)
        top = whole ? double(most) : 1.0;
    // The step is the smallest of 1, 2, 5 or 10 times the power of ten below the ideal step that
    // still reaches `top`. For a top of 7 in 4 steps the ideal is 1.75 and the power 1; 1 reaches
    // only 4, 2 reaches 8, so the marks are 0, 2, 4, 6, 8. The tiny tolerance keeps a rounding
    // error from forcing a larger step.
    const double rough = top / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10.0;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (power * factor * most >= top - 1e-9 * top) {
            step = power * factor;
            break;
        }
    }
    // Raises a step below one: a top of 1 in 4 steps would give 0.5, which becomes 1, so the marks
    // are 0 and 1.
    if (whole)
        step = std::max(1.0, std::ceil(step - 1e-9));
    QVector<double> marks;
    for (int i = 0; i <= most; ++i) {
        marks.push_back(step * i);
        // Stops at the first mark that reaches the top, so there may be fewer than `most` + 1
        // marks.
        if (step * i >= top - 1e-9 * top)
            break;
    }
    return marks;
}

bool amount_within_limit(double amount) {
    return std::isfinite(amount) && std::fabs(amount) <= MAX_AMOUNT;
}

std::optional<double> parse_localized_number(const QString& text, std::optional<double> fallback) {
    // A text of blanks counts as empty. The fallback is returned as given, without the size check.
    if (text.trimmed().isEmpty()) {
        if (fallback)
            return fallback;
        return std::nullopt;
    }
    return read_decimal(localized_text(text));
}

std::optional<double> parse_money(const QString& text) {
    return read_decimal(payments_text(text));
}

std::optional<double> parse_decimal_comma(const QString& text) {
    return read_decimal(comma_text(text));
}

AmountReading read_amount(const QString& text, NumberRule rule, std::optional<double> fallback) {
    AmountReading reading;
    if (rule == NumberRule::Localized && fallback && text.trimmed().isEmpty()) {
        reading.amount = fallback;
        return reading;
    }
    // The cleaned text is kept because both the value and the decimal count must come from the
    // same reading.
    const QString cleaned = rule == NumberRule::Localized  ? localized_text(text)
                            : rule == NumberRule::Payments ? payments_text(text)
                                                           : comma_text(text);
    const std::optional<double> value = read_decimal(cleaned);
    // `problem` still holds NotANumber here, which also covers a number beyond MAX_AMOUNT.
    if (!value)
        return reading;
    // By the payments rule "1.200" stays as it is and has three decimals, so it is refused
    // although its value is 1.2.
    if (decimal_places(cleaned) > 2) {
        reading.problem = AmountProblem::TooManyDecimals;
        return reading;
    }
    reading.amount = value;
    return reading;
}

std::optional<int> parse_whole_number(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\s*[+-]?[0-9]+\\s*")));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The pattern sets no limit on the digits; a number too large for an int, such as 2147483648,
    // fails here.
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDate> parse_date(const QString& text) {
    // Nothing is trimmed, so a blank before or after the date makes it invalid.
    return match_day_first(text, '/');
}

bool valid_date(const QString& text) {
    return parse_date(text).has_value();
}

bool date_shaped(const QString& text) {
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}")));
    return shape.match(text).hasMatch();
}

std::optional<QDate> parse_date_lenient(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The three shapes exclude one another by separator and by the place of the four-digit year,
    // so a date that does not exist, such as 31/02/2025, is not read again in another order.
    if (auto date = match_day_first(trimmed, '/'))
        return date;
    if (auto date = match_year_first(trimmed))
        return date;
    return match_day_first(trimmed, '-');
}

QString date_text(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

bool valid_month(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})/([0-9]{4})")));
    const auto match = pattern.match(text);
    // Building the first day of the month lets QDate check the month's range: "13/2025" fits the
    // shape but is refused.
    return match.hasMatch() &&
           QDate(match.captured(2).toInt(), match.captured(1).toInt(), 1).isValid();
}

std::optional<QDate> parse_month(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!valid_month(trimmed))
        return std::nullopt;
    const int slash = trimmed.indexOf('/');
    return QDate(trimmed.mid(slash + 1).toInt(), trimmed.left(slash).toInt(), 1);
}

QString month_text(const QDate& date) {
    const int year = date.year();
    // The code below writes exactly four year digits, so other years, and invalid dates, are left
    // to Qt; an invalid date gives an empty text.
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(QStringLiteral("MM/yyyy"));
    // Written by hand: month walks call this for every contract-month.
    const int month = date.month();
    const QChar text[7] = {
        QChar(u'0' + month / 10),  QChar(u'0' + month % 10),      QChar(u'/'),
        QChar(u'0' + year / 1000), QChar(u'0' + year / 100 % 10), QChar(u'0' + year / 10 % 10),
        QChar(u'0' + year % 10)};
    return QString(text, 7);
}

QDate add_months(const QDate& date, int months) {
    // Months are counted from zero across the years. January 2025 less one month is 24299, which
    // divides into year 2024 and remainder 11, so December 2024.
    const int total = date.year() * 12 + (date.month() - 1) + months;
    const int year = floor_div(total, 12);
    return QDate(year, total - year * 12 + 1, 1);
}

QDate add_years(const QDate& date, int years) {
    const QDate result(date.year() + years, date.month(), date.day());
    // The day is missing in the target year only for 29 February, as from 2024 to 2025; hence the
    // fixed 28 below.
    if (result.isValid())
        return result;
    return QDate(date.year() + years, date.month(), 28);
}

QDate month_start(const QDate& date) {
    return QDate(date.year(), date.month(), 1);
}

} // namespace core
