#pragma once

#include <QString>

namespace core {

// "el" or "en"; anything else counts as "el".
void set_language(const QString& language);
QString get_language();

// A sidebar caption or other keyed text in the current language.
QString tr(const QString& key);
// A Greek program text or a stored code, in the current language.
QString tr_text(const QString& text);
// A shown value back to its stored code or Greek text.
QString original_value(const QString& shown);

} // namespace core
