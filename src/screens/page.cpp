#include "screens/page.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

void clear_area(QWidget* content_area) {
    // Widgets go later, not at once: the click that switched pages may still be running in
    // one of them.
    const auto children = content_area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (content_area->layout())
            content_area->layout()->removeWidget(child);
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void mount_page(QWidget* content_area, QWidget* page) {
    clear_area(content_area);
    if (!content_area->layout()) {
        auto* layout = new QVBoxLayout(content_area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    page->setParent(content_area);
    content_area->layout()->addWidget(page);
    page->show();
}

} // namespace ui
