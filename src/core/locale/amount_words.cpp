/*
 * Spells a sum of cents in Greek or English words, and writes a sum in Greek figures. The spelling
 * splits the cents into euros and a rest, then the euros into millions, thousands and a last group
 * of 0 to 999 each, which the helpers for numbers below 1000 turn into words. Greek number words
 * follow the gender of the noun they count, so a `feminine` flag travels down to the single digit.
 * The helpers index their tables without a range check and rely on the public functions to clamp
 * the amount first.
 */
#include "core/locale/amount_words.h"

#include "base/i18n.h"
#include "database/rent.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace core {
namespace {

// `n` must be from 0 to 9. Only 1, 3 and 4 change with the gender, so the other digits share the
// neuter table.
QString greek_unit(int n, bool feminine) {
    static const char* const neuter[] = {"",      "ένα", "δύο",  "τρία", "τέσσερα",
                                         "πέντε", "έξι", "επτά", "οκτώ", "εννέα"};
    if (feminine && n == 1)
        return QStringLiteral("μία");
    if (feminine && n == 3)
        return QStringLiteral("τρεις");
    if (feminine && n == 4)
        return QStringLiteral("τέσσερις");
    return QString::fromUtf8(neuter[n]);
}

// Takes 0 to 99. The teens are single words, of which 13 and 14 have a feminine form; from 20 up
// the gender shows only in the unit, so 23 is "είκοσι τρία", or "είκοσι τρεις" when feminine.
QString greek_below_100(int n, bool feminine) {
    static const char* const teens[] = {"δέκα",        "έντεκα",    "δώδεκα",  "δεκατρία",
                                        "δεκατέσσερα", "δεκαπέντε", "δεκαέξι", "δεκαεπτά",
                                        "δεκαοκτώ",    "δεκαεννέα"};
    static const char* const tens[] = {"",        "",       "είκοσι",    "τριάντα", "σαράντα",
                                       "πενήντα", "εξήντα", "εβδομήντα", "ογδόντα", "ενενήντα"};
    if (n < 10)
        return greek_unit(n, feminine);
    if (n < 20) {
        if (feminine && n == 13)
            return QStringLiteral("δεκατρείς");
        if (feminine && n == 14)
            return QStringLiteral("δεκατέσσερις");
        return QString::fromUtf8(teens[n - 10]);
    }
    QString text = QString::fromUtf8(tens[n / 10]);
    if (n % 10)
        text += QLatin1Char(' ') + greek_unit(n % 10, feminine);
    return text;
}

QString greek_below_1000(int n, bool feminine) {
    static const char* const hundreds[] = {"",           "",           "διακόσια", "τριακόσια",
                                           "τετρακόσια", "πεντακόσια", "εξακόσια", "επτακόσια",
                                           "οκτακόσια",  "εννιακόσια"};
    QStringList parts;
    const int h = n / 100;
    const int rest = n % 100;
    // 100 alone is "εκατό" but takes a final "ν" before more words, as in 105, "εκατόν πέντε".
    if (h == 1) {
        parts << (rest ? QStringLiteral("εκατόν") : QStringLiteral("εκατό"));
    } else if (h > 1) {
        QString word = QString::fromUtf8(hundreds[h]);
        // Replaces the last letter with the feminine ending, so the table's words must end in "α":
        // "διακόσια" becomes "διακόσιες".
        if (feminine)
            word = word.left(word.size() - 1) + QStringLiteral("ες");
        parts << word;
    }
    if (rest)
        parts << greek_below_100(rest, feminine);
    return parts.join(QLatin1Char(' '));
}

// Groups that are zero are left out: 2003014 splits into 2, 3 and 14 and gives "δύο εκατομμύρια
// τρεις χιλιάδες δεκατέσσερα". Zero itself would leave no group at all, so it is answered first.
QString greek_number(qint64 n) {
    if (n == 0)
        return QStringLiteral("μηδέν");
    QStringList parts;
    const int millions = int(n / 1000000);
    const int thousands = int(n / 1000 % 1000);
    const int rest = int(n % 1000);
    if (millions == 1)
        parts << QStringLiteral("ένα εκατομμύριο");
    else if (millions > 1)
        parts << greek_below_1000(millions, false) + QStringLiteral(" εκατομμύρια");
    if (thousands == 1)
        parts << QStringLiteral("χίλια");
    else if (thousands > 1)
        parts << greek_below_1000(thousands, true) + QStringLiteral(" χιλιάδες");
    if (rest)
        parts << greek_below_1000(rest, false);
    return parts.join(QLatin1Char(' '));
}

// Takes 0 to 999, with 0 giving an empty string. A rest below 20 is one word of the table, a
// larger one is tens and unit with a hyphen: 342 is "three hundred forty-two".
QString english_below_1000(int n) {
    static const char* const small[] = {"",        "one",     "two",       "three",    "four",
                                        "five",    "six",     "seven",     "eight",    "nine",
                                        "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                        "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    QStringList parts;
    if (n / 100)
        parts << QString::fromLatin1(small[n / 100]) + QStringLiteral(" hundred");
    const int rest = n % 100;
    if (rest >= 20)
        parts << QString::fromLatin1(tens[rest / 10]) +
                     (rest % 10 ? QStringLiteral("-") + QString::fromLatin1(small[rest % 10])
                                : QString());
    else if (rest)
        parts << QString::fromLatin1(small[rest]);
    return parts.join(QLatin1Char(' '));
}

QString english_number(qint64 n) {
    if (n == 0)
        return QStringLiteral("zero");
    QStringList parts;
    const int millions = int(n / 1000000);
    const int thousands = int(n / 1000 % 1000);
    const int rest = int(n % 1000);
    if (millions)
        parts << english_below_1000(millions) + QStringLiteral(" million");
    if (thousands)
        parts << english_below_1000(thousands) + QStringLiteral(" thousand");
    if (rest)
        parts << english_below_1000(rest);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString amount_in_greek_words(qint64 cents) {
    // A negative amount is spelled as zero and one beyond the limit as the limit. This keeps the
    // millions at 999 or less, which the table of hundreds needs.
    cents = std::clamp<qint64>(cents, 0, 99999999999LL);
    const qint64 euros = cents / 100;
    const int rest = int(cents % 100);
    const QString euro_part = greek_number(euros) + QStringLiteral(" ευρώ");
    if (rest == 0)
        return euro_part;
    // 301 gives 3 euros and a rest of 1, so "τρία ευρώ και ένα λεπτό"; 50 gives no euros and only
    // "πενήντα λεπτά".
    const QString cent_part = rest == 1 ? QStringLiteral("ένα λεπτό")
                                        : greek_below_100(rest, false) + QStringLiteral(" λεπτά");
    return euros == 0 ? cent_part : euro_part + QStringLiteral(" και ") + cent_part;
}

QString amount_in_english_words(qint64 cents) {
    cents = std::clamp<qint64>(cents, 0, 99999999999LL);
    const qint64 euros = cents / 100;
    const int rest = int(cents % 100);
    // Only exactly one takes the singular, so zero gives "zero euros" and 101 cents gives "one
    // euro and one cent".
    const QString euro_part =
        english_number(euros) + (euros == 1 ? QStringLiteral(" euro") : QStringLiteral(" euros"));
    if (rest == 0)
        return euro_part;
    const QString cent_part =
        english_below_1000(rest) + (rest == 1 ? QStringLiteral(" cent") : QStringLiteral(" cents"));
    return euros == 0 ? cent_part : euro_part + QStringLiteral(" and ") + cent_part;
}

// Any language other than "en" gets the Greek words.
QString amount_in_words(qint64 cents) {
    return get_language() == QLatin1String("en") ? amount_in_english_words(cents)
                                                 : amount_in_greek_words(cents);
}

QString greek_money(double amount) {
    const qint64 cents = to_cents(amount);
    const qint64 whole = std::llabs(cents) / 100;
    QString digits = QString::number(whole);
    // Dots go in from the right, so an insertion does not shift the places still to come:
    // "1234567" becomes "1234.567", then "1.234.567". Stopping at 0 keeps a dot from the front of
    // "123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    // The sign comes from the cents because the whole part loses it: -50 cents has a whole part of
    // 0 and still gives "-0,50 €". The cents are padded to two digits, so 5 is written "05".
    return (cents < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1Char(',') +
           QStringLiteral("%1").arg(std::llabs(cents) % 100, 2, 10, QLatin1Char('0')) +
           QStringLiteral(" €");
}

} // namespace core
