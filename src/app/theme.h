#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace ui {

// The shell's palette.
namespace colors {
inline const QColor sidebar{"#111827"};
inline const QColor sidebar_hover{"#1f2937"};
inline const QColor sidebar_active{"#2563eb"};
inline const QColor sidebar_text{"#d1d5db"};
inline const QColor background{"#f1f5f9"};
inline const QColor card{"#ffffff"};
inline const QColor border{"#e2e8f0"};
inline const QColor title{"#0f172a"};
inline const QColor text{"#334155"};
inline const QColor muted{"#64748b"};
inline const QColor blue{"#2563eb"};
inline const QColor blue_dark{"#1d4ed8"};
inline const QColor green{"#059669"};
inline const QColor green_dark{"#047857"};
inline const QColor orange{"#d97706"};
inline const QColor orange_dark{"#b45309"};
inline const QColor purple{"#7c3aed"};
inline const QColor cyan{"#0891b2"};
inline const QColor red{"#dc2626"};
inline const QColor red_dark{"#b91c1c"};
inline const QColor yellow_bg{"#fffbeb"};
inline const QColor green_bg{"#ecfdf5"};
inline const QColor red_bg{"#fef2f2"};
inline const QColor blue_bg{"#eff6ff"};
} // namespace colors

// The modern light theme: Fusion with a light palette, "Segoe UI" (falling back to the
// system sans-serif where absent) and the program's table and entry styles.
void apply_theme(QApplication& app);

// The font family list every text of the program uses.
QString font_family();

} // namespace ui
