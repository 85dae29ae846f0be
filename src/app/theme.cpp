#include "app/theme.h"

#include "screens/common/page_sheet.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace ui {

QString font_family() { return QStringLiteral("Segoe UI"); }

void apply_theme(QApplication& app) {
    // Where Segoe UI is absent, Arial, then DejaVu Sans, then the colour emoji font
    // for the few symbols in table cells.
#ifdef Q_OS_WIN
    // Windows has Segoe UI and Arial; the icons are images, so no colour font is asked for.
    // A Windows without Arial (the offscreen platform reads one folder of fonts) takes the
    // shipped DejaVu Sans rather than whatever font comes first.
    QFont::insertSubstitutions("Segoe UI", {"Arial", "DejaVu Sans"});
    QFont::insertSubstitution("Arial", "DejaVu Sans");
#else
    QFont::insertSubstitutions("Segoe UI", {"Arial", "DejaVu Sans", "Noto Color Emoji"});
    QFont::insertSubstitutions("Arial", {"DejaVu Sans", "Noto Color Emoji"});
#endif
    if (QStyle* style = QStyleFactory::create("Fusion"))
        app.setStyle(style);
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, colors::background);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor("#f8fafc"));
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::Button, QColor("#f8fafc"));
    palette.setColor(QPalette::ButtonText, colors::title);
    palette.setColor(QPalette::Highlight, QColor("#dbeafe"));
    palette.setColor(QPalette::HighlightedText, QColor("#1e3a8a"));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, colors::title);
    app.setPalette(palette);
    QFont font(font_family(), 10);
    app.setFont(font);
    app.setStyleSheet(
        QString("QTableView, QTreeView { background: #ffffff; alternate-background-color: #ffffff;"
        " color: #334155; font-size: 9pt; border: none;"
        " selection-background-color: #dbeafe; selection-color: #1e3a8a; }"
        "QTableView::item:selected, QTreeView::item:selected { background: #dbeafe;"
        " color: #1e3a8a; }"
        "QHeaderView::section { background: #e2e8f0; color: #0f172a; font-size: 9pt;"
        " font-weight: bold; padding: 8px 7px; border: none; }"
        "QLineEdit, QComboBox { padding: 5px; }"
        "QScrollArea#page_frame { background: #f1f5f9; border: none; }") +
        page_kit_style_rules() + record_form_style_rules() + settings_style_rules());
}

} // namespace ui
