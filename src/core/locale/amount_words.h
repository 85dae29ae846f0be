#pragma once

#include <QString>
#include <QtGlobal>

namespace core {

// An amount of money in words, as a receipt writes it under its figures: "χίλια διακόσια
// πενήντα ευρώ και πενήντα λεπτά" / "one thousand two hundred fifty euros and fifty cents".
// `cents` is the whole amount in cents, from 0 to 99 999 999 999 (999.999.999,99 €). Without
// cents only the euros are written, without euros only the cents; nothing at all is "μηδέν
// ευρώ" / "zero euros". Greek thousands take the feminine forms ("τρεις χιλιάδες",
// "διακόσιες χιλιάδες"), 1000 is "χίλια".
QString amount_in_greek_words(qint64 cents);
QString amount_in_english_words(qint64 cents);
// By the interface language.
QString amount_in_words(qint64 cents);

// The Greek form of an amount in figures, whatever the settings: "1.250,50 €".
QString greek_money(double amount);

} // namespace core
