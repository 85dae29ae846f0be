#include "screens/page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Pages not built yet show their title in an otherwise empty content area.
namespace ui {
namespace {
// The title is looked up under the "Pages" translation context. The stretch added after the label
// takes up the spare height, which holds the heading at the top.
QWidget* title_page(QWidget* content_area, const char* title) {
    auto* page = new QWidget;
    page->setObjectName("placeholder_page");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 24, 30, 24);
    auto* label = new QLabel(QCoreApplication::translate("Pages", title), page);
    label->setObjectName("page_title");
    label->setStyleSheet("font-family: 'Segoe UI'; font-size: 22pt; font-weight: bold; "
                         "color: #0f172a;");
    layout->addWidget(label);
    layout->addStretch(1);
    mount_page(content_area, page);
    return page;
}
} // namespace

QWidget* show_payments(QWidget* area, const PageContext&) { return title_page(area, "Πληρωμές"); }
QWidget* show_reports(QWidget* area, const PageContext&) { return title_page(area, "Αναφορές"); }

} // namespace ui
