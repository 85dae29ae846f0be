#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace ui {

// The palette of the card pages (expenses, receipts, settings).
namespace page_colors {
inline constexpr const char* background = "#f1f5f9";
inline constexpr const char* card = "#ffffff";
inline constexpr const char* border = "#e2e8f0";
inline constexpr const char* title = "#0f172a";
inline constexpr const char* text = "#334155";
inline constexpr const char* muted = "#64748b";
inline constexpr const char* blue = "#2563eb";
inline constexpr const char* blue_dark = "#1d4ed8";
inline constexpr const char* green = "#059669";
inline constexpr const char* green_dark = "#047857";
inline constexpr const char* red = "#dc2626";
inline constexpr const char* red_dark = "#b91c1c";
} // namespace page_colors

// A label in the program's font; `color` is a "#rrggbb" text.
QLabel* styled_label(const QString& text, int point_size, bool bold, const char* color,
                     const QString& name = QString());
// A flat button with white text on `background` (`pressed` while held down), padded
// `across` by `down` pixels.
QPushButton* coloured_button(const QString& text, const char* background, const char* pressed,
                             int point_size, bool bold, const QString& name, int across = 14,
                             int down = 7);
// A white card with a 1 px border.
QFrame* card_frame(const QString& name);
// A vertically scrolling area on the page background whose content follows its width; only
// below the content's minimum width does it scroll sideways.
QScrollArea* page_scroll_area(QWidget* content);
// Fixes the width of a field to about `chars` average characters of its font.
void set_width_chars(QWidget* field, int chars);

// "{code} - {address}" with blanks and hyphens taken off both ends; a property without an
// address gives its code alone.
QString property_label(const QString& code, const QString& address);
// A money amount typed in `field` (decimal comma, at most two decimals) that must be above
// zero. On the first fault it calls `warn` with the message (in the current language) and the
// field, and gives nothing.
std::optional<double>
read_positive_amount(QLineEdit* field,
                     const std::function<void(const QString& message, QWidget* field)>& warn);

// The whole number right after the first "#" that is directly followed by digits.
std::optional<qint64> id_after_hash(const QString& text);

// Replaces the items of `combo` with `items`, no item chosen, in one step: a list of
// thousands of contracts costs a copy of the list, not an item object and a signal per entry.
void set_combo_items(QComboBox* combo, const QStringList& items);

} // namespace ui
