#include "screens/page.h"

#include "app/application.h"

#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

void discard_page(QWidget* page) {
    // A page goes at once unless the click that switched pages is still running in it; then
    // it leaves the window now and goes once that click is over. (Leaving the window styles
    // every one of its widgets again, which costs more than deleting it.)
    if (!Application::is_handling_event_inside(page)) {
        delete page;
        return;
    }
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
}

void clear_area(QWidget* content_area) {
    const auto children = content_area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (content_area->layout())
            content_area->layout()->removeWidget(child);
        discard_page(child);
    }
}

QWidget* shown_page(QWidget* content_area) {
    const auto frames =
        content_area->findChildren<QScrollArea*>("page_frame", Qt::FindDirectChildrenOnly);
    for (QScrollArea* frame : frames)
        if (frame->widget())
            return frame->widget();
    return nullptr;
}

void focus_field(QWidget* field) {
    if (!field)
        return;
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(field)) {
            if (QLayout* layout = area->widget()->layout())
                layout->activate();
            area->ensureWidgetVisible(field, 20, 20);
        }
    }
    field->setFocus(Qt::OtherFocusReason);
}

void resize_within_screen(QWidget* window, int wanted_width, int wanted_height) {
    QSize size(wanted_width, wanted_height);
    const QWidget* shown_over = window->parentWidget() ? window->parentWidget()->window() : window;
    if (const QScreen* screen = shown_over->screen()) {
        // Room for the window manager's frame and title bar.
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    }
    // Never larger than the program's own window, which the landlord sized to the screen.
    if (shown_over != window && shown_over->isVisible())
        size = size.boundedTo(shown_over->size());
    window->resize(size.expandedTo(window->minimumSize()));
}

QWidget* page_host(QWidget* content_area) {
    clear_area(content_area);
    if (!content_area->layout()) {
        auto* layout = new QVBoxLayout(content_area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The page fills the area but never gets less than its minimum size: on a screen too small
    // for it the page scrolls, sideways too, rather than cutting its controls off. The frame
    // takes its place in the window first and its look comes from the program's style sheet,
    // so a page built inside it is styled once rather than again at each step.
    auto* frame = new QScrollArea(content_area);
    frame->setObjectName("page_frame");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFocusPolicy(Qt::NoFocus);
    frame->setWidgetResizable(true);
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_area->layout()->addWidget(frame);
    return frame->viewport();
}

void mount_page(QWidget* content_area, QWidget* page) {
    QWidget* host = page->parentWidget();
    auto* frame = host ? qobject_cast<QScrollArea*>(host->parentWidget()) : nullptr;
    if (!frame || frame->viewport() != host || frame->parentWidget() != content_area) {
        host = page_host(content_area);
        frame = qobject_cast<QScrollArea*>(host->parentWidget());
    }
    frame->setWidget(page);
    page->show();
}

} // namespace ui
