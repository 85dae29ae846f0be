#pragma once

#include <QString>

namespace core {

// "el" or "en"; anything else counts as "el".
void set_language(const QString& language);
QString get_language();

// A sidebar caption or other keyed text in the current language: a short key ("contracts")
// or a full key ("menu.contracts"); an unknown key is returned unchanged.
QString tr(const QString& key);
// A Greek program text or a stored code, in the current language.
QString tr_text(const QString& text);
// A shown value back to its stored code or Greek text.
QString original_value(const QString& shown);

// True for a stored code that has a label (`cash`, `apartment`, ...).
bool is_canonical_code(const QString& value);

// Makes every text that a page hands to Qt through tr() / QCoreApplication::translate() show
// in the current language. Needs a running QCoreApplication; later calls do nothing.
void install_widget_hooks();

} // namespace core
