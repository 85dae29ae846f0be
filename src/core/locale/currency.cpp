/*
 * Holds the table of currencies and finds the symbol to print beside an amount, from a given code
 * or from the stored setting.
 */
#include "core/locale/currency.h"

#include "base/formats.h"
#include "database/settings.h"

namespace core {

// Codes are unique but symbols are not ("$" and "¥" repeat), so a symbol cannot lead back to its
// currency. currency_symbol compares codes exactly, case included.
const QVector<Currency> CURRENCIES = {
    {"EUR", "€", "EUR (€) — Ευρώ"},
    {"USD", "$", "USD ($) — Δολάριο ΗΠΑ"},
    {"GBP", "£", "GBP (£) — Λίρα Αγγλίας"},
    {"PHP", "₱", "PHP (₱) — Πέσο Φιλιππίνων"},
    {"CHF", "Fr.", "CHF (Fr.) — Ελβετικό Φράγκο"},
    {"AUD", "$", "AUD ($) — Δολάριο Αυστραλίας"},
    {"CAD", "$", "CAD ($) — Δολάριο Καναδά"},
    {"JPY", "¥", "JPY (¥) — Γιεν Ιαπωνίας"},
    {"CNY", "¥", "CNY (¥) — Γουάν Κίνας"},
};

const QString DEFAULT_CURRENCY = QStringLiteral("EUR");

QString currency_symbol(const QString& code) {
    for (const Currency& currency : CURRENCIES) {
        if (currency.code == code)
            return currency.symbol;
    }
    return QStringLiteral("€");
}

QString get_currency_symbol() {
    return currency_symbol(get_setting(QStringLiteral("currency"), DEFAULT_CURRENCY));
}

QString format_money_symbol(const QVariant& value) {
    return format_money_symbol(value, get_currency_symbol());
}

} // namespace core
