#pragma once

#include <QString>
#include <QStringList>

namespace core::import {

// Texts of bank lines against the names of tenants. A bank writes a Greek name in capitals,
// often without accents and often in Latin letters ("PAPADOPOULOS GEORGIOS" for "Γεώργιος
// Παπαδόπουλος"), in any word order. Both sides are brought to one form: lower case, no
// accents, Greek letters transliterated to Latin as ELOT 743 does, then the spellings that
// transliterations of the same name differ by made one ("ch"/"h"/"x", "y"/"i", "ou"/"u", "b"/"v",
// doubled letters).

// Lower case without accents or diaeresis, the final sigma made a plain one.
QString fold_accents(const QString& text);
// ELOT 743 transliteration of lower-case text without accents; Latin letters stay.
QString transliterate_elot743(const QString& folded);
// The words of a text in the common form above; one-letter words (initials) are dropped,
// numbers kept as written.
QStringList name_words(const QString& text);
// The words that name a tenant: those of the name without the company's legal form
// ("Α.Ε.", "ΕΠΕ", "ΙΚΕ", "Ltd"), sorted.
QStringList tenant_name_words(const QString& name);
// The key under which a payer's name is learned: its words sorted, joined by one blank.
QString payer_name_key(const QString& name);

} // namespace core::import
