#pragma once

#include <QString>

namespace ui {

// The rules of the program's one style sheet that give the page kit's buttons, cards and
// record pages their look: a widget marked with one of their properties is styled by the
// sheet read once at start-up rather than by a sheet of its own, which would style it and
// every widget inside it again each time a page is built.
QString page_kit_style_rules();
QString record_form_style_rules();
QString settings_style_rules();

} // namespace ui
