#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace core {

struct Currency {
    QString code;
    QString symbol;
    QString label;
};

// The currencies the program knows, in the order they are offered.
extern const QVector<Currency> CURRENCIES;
extern const QString DEFAULT_CURRENCY;

// The symbol of a currency code; "€" for a code that is not in the list.
QString currency_symbol(const QString& code);
// The symbol of the currency in the setting `currency` (EUR when the setting is absent).
QString get_currency_symbol();
// Grouped Greek form with the symbol of the chosen currency: "1.234,50 $".
QString format_money_symbol(const QVariant& value);

} // namespace core
