#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ui {

class Dialogs;

// What a page receives from the shell besides the content area.
struct PageContext {
    Dialogs& dialogs;
    // Opens another page through the shell by its key ("payments", "properties", ...).
    std::function<void(const QString& page_key)> open_page;
    // Called by the settings page after a successful save.
    std::function<void()> settings_saved;
};

// A page the shell keeps between showings. When the file changed since the page last read
// it, on the same day and with the same settings as the page was built with (a new day or
// other settings build it again), the shell asks it to read again into the widgets it has,
// as its first showing did; it answers false when it cannot show the new state that way,
// and the shell builds it again.
class KeptPage {
public:
    virtual ~KeptPage() = default;
    virtual bool refresh_page() = 0;
    // Another page takes its place in the window: windows that belong to this page close,
    // as they would with the page.
    virtual void leave_page() {}
};

// The page a content area shows (built under page_host()); none when it shows none.
QWidget* shown_page(QWidget* content_area);

// Destroys `page`, at once or, when the event being handled runs inside it, once that event
// is over (it leaves the window now).
void discard_page(QWidget* page);
// Destroys every child of the content area.
void clear_area(QWidget* content_area);
// Empties the content area and gives it the frame a page is shown in: the returned widget
// is the parent to build the page under, so that it is styled once, in place.
QWidget* page_host(QWidget* content_area);
// Puts `page` into the content area, filling it; below the page's minimum size the area
// scrolls to every part of it. A page built under page_host() goes into that frame; any
// other page into a new one, the area emptied first.
void mount_page(QWidget* content_area, QWidget* page);

// Scrolls every area that holds `field`, innermost first, until the field is in view, then
// gives it the keyboard focus: a form that reports a fault shows the field it means.
void focus_field(QWidget* field);

// Gives a window of its own `wanted` size, or less where the screen that shows `window` (its
// parent's) or the program's window over which it opens has less room, so that its title bar
// and edges stay in reach.
void resize_within_screen(QWidget* window, int wanted_width, int wanted_height);

// Each builds its page into the emptied content area and returns the page widget.
QWidget* show_dashboard(QWidget* content_area, const PageContext& context);
QWidget* show_properties(QWidget* content_area, const PageContext& context);
QWidget* show_tenants(QWidget* content_area, const PageContext& context);
QWidget* show_contracts(QWidget* content_area, const PageContext& context);
QWidget* show_payments(QWidget* content_area, const PageContext& context);
QWidget* show_reminders(QWidget* content_area, const PageContext& context);
QWidget* show_reports(QWidget* content_area, const PageContext& context);
QWidget* show_tax_year(QWidget* content_area, const PageContext& context);
QWidget* show_expenses(QWidget* content_area, const PageContext& context);
QWidget* show_receipts(QWidget* content_area, const PageContext& context);
QWidget* show_settings(QWidget* content_area, const PageContext& context);

} // namespace ui
