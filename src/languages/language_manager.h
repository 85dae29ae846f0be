#pragma once

#include <QString>

namespace core::languages {

// The language of the key tables: "el" or "en"; anything else becomes "el".
void set_language(const QString& language);
QString get_language();
// The text of a full key in the current language, else in Greek, else the key itself.
QString translate(const QString& key);

} // namespace core::languages
