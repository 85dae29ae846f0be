/*
 * Runs the program's shell: a sidebar of rows beside a stack of pages that are built when first
 * shown and then kept. A click on a page row reaches eventFilter, which marks the row through
 * open_page and calls show_page; pages take the same path through the callbacks of page_context.
 * show_page compares what it recorded in m_kept with the present data, settings and day, and then
 * leaves the page as it is, refreshes it or builds it. Resizing goes through fit_fold and then
 * fit_sidebar. Closing first makes the automatic backup, if the settings ask for one.
 */
#include "app/main_window.h"

#include "core/files/backup_keeping.h"

#include <memory>

#include "app/application.h"
#include "app/platform/desktop.h"
#include "app/dialogs.h"
#include "app/progress.h"
#include "app/theme.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace ui {
namespace {

// One sidebar row: `key` picks the builder in show_page and the label in row_label, `icon` the
// image file.
struct PageEntry {
    const char* key;
    const char* icon;
};

// Registry order: the page rows, then the settings row (last).
// The icon is the program's own image (assets/icons/<icon>.png), drawn alike on every
// platform, whatever fonts the system has.
const PageEntry PAGE_ROWS[] = {
    {"dashboard", "dashboard"}, {"properties", "properties"}, {"tenants", "tenants"},
    {"contracts", "contracts"}, {"payments", "payments"},     {"reminders", "reminders"},
    {"reports", "reports"},     {"tax_year", "tax_year"},     {"expenses", "expenses"},
    {"receipts", "receipts"},   {"settings", "settings"},
};
// The table has 11 entries, so this is 10: the loop in build_sidebar makes rows 0 to 9, and index
// 10 is settings, whose row stands below the menu. A new page therefore goes before settings,
// which must stay last.
constexpr int PAGE_ROW_COUNT = int(std::size(PAGE_ROWS)) - 1;
constexpr int SETTINGS_ROW = PAGE_ROW_COUNT;

// Three labels are written here, with Greek for anything but "en"; the other keys go through
// core::tr. The label is also what marks a row as active, so two rows must not share one.
QString row_label(const QString& key, const QString& language) {
    if (key == "expenses")
        return language == "en" ? "Expenses" : "Έξοδα";
    if (key == "receipts")
        return language == "en" ? "Receipts" : "Αποδείξεις";
    if (key == "tax_year")
        return language == "en" ? "Tax year" : "Φορολογικό έτος";
    return core::tr(key);
}

// A sidebar icon at 20 px, sharp on screens that scale.
QPixmap sidebar_icon(const QString& name) {
    const QPixmap source(QStringLiteral(":/assets/icons/%1.png").arg(name));
    if (source.isNull())
        return source;
    // At a ratio of 1.5 the image is scaled to 30 x 30 device pixels and then marked with that
    // ratio, so it is laid out as 20 x 20. Without the mark it would take up 30.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap icon = source.scaled(QSize(20, 20) * ratio, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    return icon;
}

QString exit_text() {
    return QStringLiteral("  ×    ") + core::tr("exit");
}

// The state of the data file now; none when it cannot be read or keeps no change record,
// and then no page is taken for up to date.
std::optional<core::DataState> current_data_state() {
    try {
        core::Connection connection = core::get_connection();
        core::ReadSnapshot snapshot(connection);
        return core::read_data_state(connection);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QPixmap logo_pixmap() {
    QPixmap logo(":/assets/logo.png");
    if (logo.isNull())
        return logo;
    const int factor = logo_shrink_factor(logo.width());
    if (factor > 1)
        logo = logo.scaled(logo.width() / factor, logo.height() / factor, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    return logo;
}

} // namespace

// Whole-number division: a width of 1000 gives 4, so the logo is drawn 250 wide, while 409 gives 1
// and keeps its size. A width below 205 would give 0; the lower bound makes it 1, so that
// logo_pixmap has no zero to divide by.
int logo_shrink_factor(int image_width) {
    return std::max(1, image_width / 205);
}

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs) {
    // Comes first, because build_sidebar words its labels in m_language.
    read_settings();
    setWindowTitle(tr("CasovelOne"));
    resize(1400, 850);
    // Small enough for a 1024 x 768 screen with a taskbar and the window's own frame.
    setMinimumSize(1000, 640);
    const QIcon icon(":/assets/app.ico");
    if (!icon.isNull())
        setWindowIcon(icon);

    auto* container = new QWidget(this);
    container->setObjectName("container");
    container->setStyleSheet("#container { background: #f1f5f9; }");
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_sidebar());
    m_content_area = new QWidget(container);
    m_content_area->setObjectName("content_area");
    m_content_area->setStyleSheet("#content_area { background: #f1f5f9; }");
    m_content_area->setAttribute(Qt::WA_StyledBackground, true);
    auto* content_layout = new QVBoxLayout(m_content_area);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(0);
    // Every page built stays in the window, hidden while another is shown: showing it again
    // costs nothing, where building, styling and laying it out costs most of a switch.
    m_pages = new QStackedWidget(m_content_area);
    m_pages->setObjectName("kept_pages");
    content_layout->addWidget(m_pages);
    layout->addWidget(m_content_area, 1);
    // The stack is still empty here; a page appears with the first call that leads to show_page.
    setCentralWidget(container);
}

// The callbacks hold `this`, so a context must not be used after the window is gone. A page that
// opens another goes through open_page_by_key, so the marked row follows; calling show_page alone
// would leave the old row marked.
PageContext MainWindow::page_context() {
    return PageContext{m_dialogs, [this](const QString& key) { open_page_by_key(key); },
                       [this] { apply_runtime_settings(); }};
}

void MainWindow::read_settings() {
    // Settings that cannot be read now (the file locked by another program) leave the ones
    // in force; the shell never fails for them.
    try {
        m_settings = core::get_all_settings();
    } catch (const std::exception&) {
        return;
    }
    // Reached only when the settings were read. A failed read returns above, so that m_settings,
    // m_language and the language of core stay in step. A missing entry means Greek.
    m_language = m_settings.value("language", "el");
    core::set_language(m_language);
}

// Stacks, from the top, the fold button, the logo, a line, the scrolling menu, the settings and
// folder rows, another line and the exit button. The parts that keep their height go into
// m_sidebar_fixed, whose hints fit_sidebar adds up; the logo and the menu stay out, as they share
// what is left. A part added here must go there too, or the logo is given room that is already
// taken.
QWidget* MainWindow::build_sidebar() {
    auto* sidebar = new QFrame;
    sidebar->setObjectName("sidebar");
    sidebar->setFixedWidth(SIDEBAR_WIDTH);
    sidebar->setStyleSheet("#sidebar { background: #111827; }");
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(0);

    // The toggle that folds the sidebar to its icons and opens it again.
    auto* toggle_holder = new QWidget;
    auto* toggle_layout = new QHBoxLayout(toggle_holder);
    toggle_layout->setContentsMargins(10, 4, 10, 0);
    m_fold_button = new QPushButton(QStringLiteral("«"));
    m_fold_button->setObjectName("sidebar_toggle");
    m_fold_button->setFlat(true);
    m_fold_button->setCursor(Qt::PointingHandCursor);
    // The 20 are the layout's side margins, 10 each, so the button just fits the folded sidebar.
    m_fold_button->setFixedSize(FOLDED_SIDEBAR_WIDTH - 20, 26);
    m_fold_button->setStyleSheet(
        QString("QPushButton { border: none; background: #111827; color: #9ca3af; "
                "font-family: '%1'; font-size: 13pt; font-weight: bold; }"
                "QPushButton:hover { background: #1f2937; color: white; }")
            .arg(font_family()));
    connect(m_fold_button, &QPushButton::clicked, this, [this] {
        // Makes later resizes keep the user's choice; fit_fold drops it when the width crosses its
        // limit.
        m_fold_chosen = true;
        set_folded(!m_folded);
        fit_sidebar();
    });
    toggle_layout->addWidget(m_fold_button);
    toggle_layout->addStretch(1);
    layout->addWidget(toggle_holder);
    m_sidebar_fixed << toggle_holder;

    m_logo_area = new QFrame;
    m_logo_area->setObjectName("logo_area");
    m_logo_area->setFixedHeight(210);
    m_logo_area->setCursor(Qt::PointingHandCursor);
    m_logo_area->installEventFilter(this);
    auto* logo_layout = new QVBoxLayout(m_logo_area);
    logo_layout->setContentsMargins(12, 6, 12, 6);
    auto* logo = new QLabel;
    m_logo = logo;
    logo->setObjectName("logo");
    logo->setAlignment(Qt::AlignCenter);
    // Lets a click through to m_logo_area, the widget that eventFilter watches.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPixmap pixmap = logo_pixmap();
    if (pixmap.isNull()) {
        logo->setText("CasovelOne");
        logo->setStyleSheet(QString("color: white; font-family: '%1'; font-size: 18pt; "
                                    "font-weight: bold;")
                                .arg(font_family()));
    } else {
        // Kept apart from what the label shows: fit_sidebar scales from this copy, so a logo that
        // was made small can grow again without loss.
        m_logo_pixmap = pixmap;
        logo->setPixmap(pixmap);
    }
    logo_layout->addWidget(logo);
    layout->addWidget(m_logo_area);

    // Adds a 1 px line with `inset` at both sides and `below` under it, and counts its holder
    // among the parts of fixed height.
    auto add_separator = [this, layout](int inset, int below) {
        auto* holder = new QWidget;
        auto* holder_layout = new QVBoxLayout(holder);
        holder_layout->setContentsMargins(inset, 0, inset, below);
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet("background: #374151; border: none;");
        holder_layout->addWidget(line);
        layout->addWidget(holder);
        m_sidebar_fixed << holder;
    };
    add_separator(18, 12);

    auto* menu_scroll = new QScrollArea;
    m_menu_scroll = menu_scroll;
    menu_scroll->setObjectName("menu_scroll");
    menu_scroll->setWidgetResizable(true);
    menu_scroll->setFrameShape(QFrame::NoFrame);
    menu_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    menu_scroll->setStyleSheet("QScrollArea { background: #111827; border: none; }"
                               "QScrollArea > QWidget > QWidget { background: #111827; }");
    // On a short screen the menu scrolls; its bar is a thin dark one that suits the sidebar.
    menu_scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: #111827; width: 8px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: #374151; border-radius: 4px; "
        "min-height: 24px; }"
        "QScrollBar::handle:vertical:hover { background: #4b5563; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    auto* menu_panel = new QWidget;
    menu_panel->setObjectName("menu_panel");
    auto* menu_layout = new QVBoxLayout(menu_panel);
    menu_layout->setContentsMargins(0, 0, 0, 0);
    menu_layout->setSpacing(0);
    // The rows enter m_rows in the order of PAGE_ROWS, with settings added last further down.
    // apply_runtime_settings pairs the two lists by index, so a row made out of turn would get
    // another row's icon.
    for (int i = 0; i < PAGE_ROW_COUNT; ++i)
        create_menu_row(menu_layout, PAGE_ROWS[i].key, row_label(PAGE_ROWS[i].key, m_language),
                        QString::fromUtf8(PAGE_ROWS[i].icon));
    menu_layout->addStretch(1);
    menu_scroll->setWidget(menu_panel);
    layout->addWidget(menu_scroll, 1);

    auto* bottom = new QWidget;
    auto* bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(0, 0, 0, 0);
    bottom_layout->setSpacing(0);
    create_menu_row(bottom_layout, "settings", row_label("settings", m_language),
                    QString::fromUtf8(PAGE_ROWS[SETTINGS_ROW].icon));
    // Not put into m_rows, since it opens no page and is not marked as active. Code that must
    // reach all rows, such as set_folded, adds it by hand.
    m_folder_row = create_action_row(bottom_layout, tr("Άνοιγμα Φακέλου CasovelOne"),
                                     QStringLiteral("folder"), [this] { open_casovelone_folder(); });
    layout->addWidget(bottom);
    m_sidebar_fixed << bottom;
    add_separator(10, 12);

    m_exit_button = new QPushButton(exit_text());
    m_exit_button->setObjectName("exit_button");
    m_exit_button->setFlat(true);
    m_exit_button->setCursor(Qt::PointingHandCursor);
    m_exit_button->setStyleSheet(
        QString("QPushButton { text-align: left; border: none; font-family: '%1';"
                " font-size: 11pt; padding: 10px 18px; background: #111827; color: #fca5a5; }"
                "QPushButton:pressed { background: #7f1d1d; color: white; }")
            .arg(font_family()));
    connect(m_exit_button, &QPushButton::clicked, this, [this] { on_close(); });
    auto* exit_holder = new QWidget;
    auto* exit_layout = new QVBoxLayout(exit_holder);
    exit_layout->setContentsMargins(10, 0, 10, 0);
    exit_layout->addWidget(m_exit_button);
    layout->addWidget(exit_holder);
    m_sidebar_fixed << exit_holder;
    // Set last: fit_fold and fit_sidebar return while it is null, so a resize in the meantime does
    // not touch a half-built sidebar.
    m_sidebar = sidebar;
    return sidebar;
}

// Builds a holder with a panel, an optional icon and a text, adds it to `parent` and returns the
// row's widgets. Font size and colour are stored as properties on the labels, and style_row reads
// them back, so that each restyling starts from the row's own values. An empty `icon` leaves
// row.icon null, which style_row, set_compact_rows and set_folded check for.
MainWindow::MenuRow MainWindow::create_action_row(QVBoxLayout* parent, const QString& label,
                                                  const QString& icon,
                                                  const std::function<void()>& command,
                                                  const QString& text_color, int font_size) {
    MenuRow row;
    row.label = label;
    row.command = command;
    row.is_menu = false;
    auto* holder = new QWidget;
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(10, 2, 10, 2);
    row.panel = new QFrame;
    row.panel->setCursor(Qt::PointingHandCursor);
    row.panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(row.panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!icon.isEmpty()) {
        row.icon = new QLabel;
        row.icon->setPixmap(sidebar_icon(icon));
        row.icon->setAlignment(Qt::AlignCenter);
        row.icon->setFixedWidth(46);
        row.icon->setContentsMargins(10, 9, 8, 9);
        row.icon->setProperty("font_size", 15);
        row.icon->setProperty("text_color", text_color);
        layout->addWidget(row.icon);
    }
    row.text = new QLabel(label);
    row.text->setContentsMargins(icon.isEmpty() ? 10 : 0, 9, 0, 9);
    row.text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.text->setProperty("font_size", font_size);
    row.text->setProperty("text_color", text_color);
    layout->addWidget(row.text, 1);
    holder_layout->addWidget(row.panel);
    parent->addWidget(holder);
    // The labels cover the panel and get the pointer's events before it, so the filter has to be
    // on them as well.
    for (QWidget* widget : {static_cast<QWidget*>(row.panel), static_cast<QWidget*>(row.icon),
                            static_cast<QWidget*>(row.text)})
        if (widget)
            widget->installEventFilter(this);
    // A new panel has no "look" property yet, so this first call does set the styles.
    style_row(row, false, false);
    return row;
}

// Adds a row that opens a page. Key and kind are filled in before the row is copied into m_rows,
// the list that the other methods search. The key must be one that show_page knows; otherwise a
// click marks the row and no page follows.
void MainWindow::create_menu_row(QVBoxLayout* parent, const QString& key, const QString& label,
                                 const QString& icon) {
    MenuRow row = create_action_row(parent, label, icon, [this, key] { show_page(key); });
    row.key = key;
    row.is_menu = true;
    row.panel->setObjectName("menu_row_" + key);
    m_rows.push_back(row);
}

void MainWindow::style_row(const MenuRow& row, bool active, bool hover) {
    // A row is styled again only when its look changes: setting a widget's style sheet costs
    // more than the rest of a page switch, and a switch changes the look of two rows.
    const QByteArray look = active ? "active" : hover ? "hover" : "plain";
    if (row.panel->property("look").toByteArray() == look)
        return;
    row.panel->setProperty("look", look);
    const QString background = active ? "#2563eb" : hover ? "#1f2937" : "#111827";
    row.panel->setStyleSheet(QString("QFrame { background: %1; }").arg(background));
    // Both labels get the row's background and, when active, white; only the text turns bold. An
    // icon that is missing is passed over.
    auto style_label = [&](QLabel* label) {
        if (!label)
            return;
        const QString color = active ? "white" : label->property("text_color").toString();
        label->setStyleSheet(QString("background: %1; color: %2; font-family: '%3'; "
                                     "font-size: %4pt; font-weight: %5;")
                                 .arg(background, color, font_family())
                                 .arg(label->property("font_size").toInt())
                                 .arg(active && label == row.text ? "bold" : "normal"));
    };
    style_label(row.icon);
    style_label(row.text);
}

// Finds a row by its panel, icon or text, and gives null for other widgets such as the logo area.
// The pointer leads into m_rows and holds only while that list does not grow; rows are added in
// build_sidebar alone.
MainWindow::MenuRow* MainWindow::row_of(QObject* widget) {
    auto matches = [widget](MenuRow& row) {
        return widget == row.panel || widget == row.icon || widget == row.text;
    };
    for (MenuRow& row : m_rows)
        if (matches(row))
            return &row;
    return matches(m_folder_row) ? &m_folder_row : nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The logo answers to any mouse button, the rows below only to the left one.
    if (watched == m_logo_area && event->type() == QEvent::MouseButtonRelease) {
        m_dialogs.open_url(QUrl(PRODUCT_WEB_PAGE));
        return true;
    }
    MenuRow* row = row_of(watched);
    if (!row)
        return QMainWindow::eventFilter(watched, event);
    // The active row is known by its label, not by its key. After a change of language it is found
    // again once open_page has stored the new label.
    const bool active = row->is_menu && row->label == m_active_menu;
    switch (event->type()) {
    // Moving from a row's icon to its text sends a Leave and then an Enter. row_of finds the same
    // row for both, so the row ends up in its hover look.
    case QEvent::Enter:
        if (!active)
            style_row(*row, false, true);
        break;
    case QEvent::Leave:
        if (!active)
            style_row(*row, false, false);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (row->is_menu) {
                const QString key = row->key;
                open_page(row->label, [this, key] { show_page(key); });
            } else {
                const auto command = row->command;
                command();
            }
            // Consumed, because a release on a label would otherwise go on to the panel, come
            // through this filter again and run the row a second time.
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Goes through all page rows, so that the one marked before turns plain as the new one turns
// active; style_row skips those whose look stays the same. A name that fits no row leaves none
// marked.
void MainWindow::set_active_menu(const QString& page_name) {
    m_active_menu = page_name;
    for (const MenuRow& row : m_rows)
        style_row(row, row.label == page_name, false);
    show_active_row();
}

// The settings row stands outside the scroll area, so isAncestorOf is false for it and the menu
// stays where it is. The 4 leaves a small gap between the row and the edge of the view.
void MainWindow::show_active_row() {
    for (const MenuRow& row : m_rows)
        if (row.is_menu && row.label == m_active_menu && m_menu_scroll->isAncestorOf(row.panel))
            m_menu_scroll->ensureWidgetVisible(row.panel, 0, 4);
}

void MainWindow::fit_sidebar() {
    // The logo gives up height first: every row, and room for one more, stay in view
    // without scrolling the menu; below its smallest size the menu scrolls.
    if (!m_sidebar || m_rows.isEmpty())
        return;
    // The room left for the logo, the sidebar running the window's full height (its own
    // height is not laid out yet here).
    const auto logo_room = [this] {
        int others = m_sidebar->layout()->contentsMargins().top() +
                     m_sidebar->layout()->contentsMargins().bottom();
        for (const QWidget* part : std::as_const(m_sidebar_fixed))
            others += part->sizeHint().height();
        const int row_height = m_rows.first().panel->parentWidget()->sizeHint().height();
        const int menu = m_menu_scroll->widget()->minimumSizeHint().height() + row_height;
        return height() - others - menu;
    };
    // On a short screen the rows close up before the menu has to scroll.
    constexpr int SMALLEST_LOGO = 56;
    // Measured with open rows first, so that a window that has grown gets them back. Say the
    // height is 700, the fixed parts take 260 and the menu with its spare row 380: 60 are left,
    // the rows stay open and the logo gets 60. At a height of 690 only 50 would be left, so the
    // rows close up and the room is measured again.
    set_compact_rows(false);
    if (logo_room() < SMALLEST_LOGO)
        set_compact_rows(true);
    const int logo_height = std::clamp(logo_room(), SMALLEST_LOGO, 210);
    // minimumHeight() holds the height that was last fixed. Leaving an unchanged height alone
    // spares scaling the logo at each step of a resize.
    if (m_logo_area->height() != logo_height || m_logo_area->minimumHeight() != logo_height) {
        m_logo_area->setFixedHeight(logo_height);
        if (!m_logo_pixmap.isNull()) {
            // The 12 are the upper and lower margins of the logo's layout, 6 each: a logo area of
            // 60 leaves 48 for the image. An image that is lower than that is shown as it is, not
            // enlarged.
            const int room = logo_height - 12;
            m_logo->setPixmap(m_logo_pixmap.height() <= room
                                  ? m_logo_pixmap
                                  : m_logo_pixmap.scaledToHeight(room, Qt::SmoothTransformation));
        }
    }
    // The menu's visible part may have changed, so the marked row is brought back into view.
    show_active_row();
}

void MainWindow::set_compact_rows(bool compact) {
    if (compact == m_compact_rows)
        return;
    m_compact_rows = compact;
    // With 5 instead of 9 above and below, a row is 8 px lower. The 9 and the side margins used
    // here repeat those of create_action_row and must change together with them.
    const int room = compact ? 5 : 9;
    QVector<MenuRow*> rows;
    for (MenuRow& row : m_rows)
        rows << &row;
    rows << &m_folder_row;
    for (MenuRow* row : std::as_const(rows)) {
        if (row->icon)
            row->icon->setContentsMargins(10, room, 8, room);
        if (row->text)
            row->text->setContentsMargins(row->icon ? 0 : 10, room, 0, room);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Folding comes first, since it shows or hides the logo and the row texts, and fit_sidebar
    // then measures the rows as they are left.
    fit_fold();
    fit_sidebar();
}

void MainWindow::fit_fold() {
    if (!m_sidebar)
        return;
    const bool narrow = width() < SIDEBAR_FOLDS_BELOW;
    // The user's own choice holds while the window stays on one side of the limit. A sidebar
    // opened by hand in a narrow window stays open through further narrow sizes; once the window
    // is widened past the limit, the choice is dropped and the width decides again.
    if (narrow != m_narrow)
        m_fold_chosen = false;
    m_narrow = narrow;
    if (!m_fold_chosen)
        set_folded(narrow);
}

// There is deliberately no early return for an unchanged state: apply_runtime_settings passes the
// current one to renew the tool tips and the exit button's text in a new language.
void MainWindow::set_folded(bool folded) {
    m_folded = folded;
    m_sidebar->setFixedWidth(folded ? FOLDED_SIDEBAR_WIDTH : SIDEBAR_WIDTH);
    m_logo_area->setVisible(!folded);
    m_fold_button->setText(folded ? QStringLiteral("»") : QStringLiteral("«"));
    m_fold_button->setToolTip(folded ? tr("Άνοιγμα μενού") : tr("Σύμπτυξη μενού"));
    QVector<MenuRow*> rows;
    for (MenuRow& row : m_rows)
        rows << &row;
    rows << &m_folder_row;
    for (MenuRow* row : std::as_const(rows)) {
        if (row->text)
            row->text->setVisible(!folded);
        // Folded, a row says its name when the pointer rests on it.
        row->panel->setToolTip(folded ? row->label : QString());
        if (row->icon)
            row->icon->setToolTip(folded ? row->label : QString());
    }
    m_exit_button->setText(folded ? QStringLiteral("×") : exit_text());
    m_exit_button->setToolTip(folded ? core::tr("exit") : QString());
}

// The row is marked before the command runs. If the page being shown opens another one, that later
// call marks its own row, and this one does not overwrite it.
void MainWindow::open_page(const QString& page_name, const std::function<void()>& command) {
    set_active_menu(page_name);
    command();
}

// Opens a page as a click on its row would, settings included. A key that has no row does nothing.
void MainWindow::open_page_by_key(const QString& key) {
    for (const MenuRow& row : m_rows)
        if (row.key == key) {
            open_page(row.label, [this, key] { show_page(key); });
            return;
        }
}

void MainWindow::show_page(const QString& key) {
    const PageContext context = page_context();
    using Builder = QWidget* (*)(QWidget*, const PageContext&);
    static const QMap<QString, Builder> builders = {
        {"dashboard", show_dashboard}, {"properties", show_properties},
        {"tenants", show_tenants},     {"contracts", show_contracts},
        {"payments", show_payments},   {"reminders", show_reminders},
        {"reports", show_reports},     {"tax_year", show_tax_year},
        {"expenses", show_expenses},   {"receipts", show_receipts},
        {"settings", show_settings},
    };
    // value() gives null for an unknown key, and the call ends before a holder is made for it.
    const Builder builder = builders.value(key);
    if (!builder)
        return;
    // An exception from a page ends in an error box. build_again is still set at that point, so
    // the next showing builds the page afresh instead of trusting a half-finished one. The title
    // is passed untranslated, as guard translates it.
    Application::guard(m_dialogs, this, "Σφάλμα", [&] {
        // Read before the page reads: a write that comes in between makes the next showing
        // read again rather than be missed.
        const std::optional<core::DataState> state = current_data_state();
        const QDate day = core::today();
        KeptHolder& kept = m_kept[key];
        // The holder is the page's lasting place in the stack, made at the first showing. Later
        // builds are given the same holder, so the stack does not gain a second entry for the
        // page.
        if (!kept.holder) {
            kept.holder = new QWidget(m_pages);
            kept.holder->setObjectName("page_holder_" + key);
            m_pages->addWidget(kept.holder);
        }
        QWidget* holder = kept.holder;
        // A page is told that it is being left only when another one takes its place, not when it
        // is shown again.
        if (QWidget* before = m_pages->currentWidget(); before && before != holder)
            if (auto* left = dynamic_cast<KeptPage*>(shown_page(before)))
                left->leave_page();
        // Shown before it is built, so that the page is styled once, in place.
        m_pages->setCurrentWidget(holder);
        QWidget* page = shown_page(holder);
        // `state` is tested on its own because two empty optionals compare equal: without the
        // test, a data file that could not be read twice in a row would pass for unchanged.
        if (page && !kept.build_again && state && kept.state == state && kept.day == day)
            return;
        // A new day builds it again (its fields offer that day), as do other settings (saved
        // here, restored or written by another copy of the program) or a showing that failed
        // half-way.
        std::optional<QMap<QString, QString>> settings;
        // Settings that cannot be read stay empty here, which rules out a refresh below and leads
        // to a full build.
        try {
            settings = core::get_all_settings();
        } catch (const std::exception&) {
        }
        // A refresh is enough only when the data alone has changed: the day and the settings must
        // be those of the last complete showing, and no build may be pending.
        const bool may_refresh =
            !kept.build_again && kept.day == day && settings && kept.settings == settings;
        // Until the page has read the new state in full it is built again at its next
        // showing.
        kept.build_again = true;
        kept.state.reset();
        auto* refreshable = dynamic_cast<KeptPage*>(page);
        bool refreshed = false;
        // A page can answer false to ask for a full build. One that is not a KeptPage has no
        // refresh at all and is built.
        if (refreshable && may_refresh)
            refreshed = refreshable->refresh_page();
        if (!refreshed) {
            // Counts full builds only; a refresh or an unchanged page does not add to it.
            ++m_pages_built;
            builder(holder, context);
        }
        // The page may have changed the shell (a new language drops every page).
        auto found = m_kept.find(key);
        if (found == m_kept.end() || found->holder != holder || !shown_page(holder))
            return;
        found->state = state;
        found->day = day;
        found->settings = settings;
        found->build_again = false;
    });
}

// Null before the first page is opened, after forget_pages, and while the current holder has no
// page in it.
QWidget* MainWindow::current_page() const {
    QWidget* holder = m_pages ? m_pages->currentWidget() : nullptr;
    return holder ? shown_page(holder) : nullptr;
}

void MainWindow::forget_pages() {
    // removeWidget takes the holder out of the stack without deleting it; discard_page then deals
    // with the holder itself. The list is cleared at the end, so that no entry keeps pointing to a
    // discarded holder.
    for (const KeptHolder& kept : std::as_const(m_kept)) {
        m_pages->removeWidget(kept.holder);
        discard_page(kept.holder);
    }
    m_kept.clear();
}

void MainWindow::clear_main_area() {
    forget_pages();
}

void MainWindow::apply_runtime_settings() {
    const QString language_before = m_language;
    read_settings();
    // Only a new language relabels the shell and starts again at the dashboard; other saved
    // settings keep the landlord on the page where they were saved. Every other page kept
    // is built again at its next showing: a page reads some settings (the currency symbol)
    // only as it is built.
    if (m_language == language_before) {
        const QWidget* shown = m_pages->currentWidget();
        for (KeptHolder& kept : m_kept)
            if (kept.holder != shown)
                kept.build_again = true;
        return;
    }
    // The call may come from a page that show_page is still building; show_page then finds its
    // entry gone or replaced and records nothing for it.
    forget_pages();
    setWindowTitle(tr("CasovelOne"));
    for (int i = 0; i < m_rows.size(); ++i) {
        MenuRow& row = m_rows[i];
        row.label = row_label(row.key, m_language);
        row.icon->setPixmap(sidebar_icon(QString::fromUtf8(PAGE_ROWS[i].icon)));
        row.text->setText(row.label);
    }
    m_exit_button->setText(exit_text());
    m_folder_row.label = tr("Άνοιγμα Φακέλου CasovelOne");
    m_folder_row.text->setText(m_folder_row.label);
    // Called with the state unchanged, and only after the labels above are new, since the tool
    // tips are taken from them. It also gives the exit button its short text back when the sidebar
    // is folded, as the full one was set just above.
    set_folded(m_folded);
    // Builds the dashboard in the new language and stores its new label as the active one; until
    // then m_active_menu holds a label in the old language.
    open_page_by_key("dashboard");
}

// close() sends the event that closeEvent handles, so the exit button makes the same backup as
// closing the window by its frame.
void MainWindow::on_close() {
    close();
}

void MainWindow::warn_of_missing_copy(const core::BackupCopies& copies) {
    // The backup itself is there; the landlord learns that its second copy is not.
    if (!copies.missing.isEmpty())
        m_dialogs.warning(this, QStringLiteral("Backup"), copies.missing);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once a close has been accepted, a further close event makes no second backup. After a
    // refused one this is still unset, so the next attempt tries the backup again.
    if (m_closed) {
        event->accept();
        return;
    }
    QString failure;
    try {
        // Read inside the try: if the settings cannot be read, it is unknown whether a backup was
        // wanted, and the user is asked just as after a failed one.
        const auto settings = core::get_all_settings();
        if (settings.value("auto_backup") == "1") {
            if (settings.value("auto_backup_files") == "1") {
                const QString folder = core::get_backups_folder();
                // Shared with the task, which writes the path of the finished backup into it. If
                // it is still empty afterwards, finish_backup has nothing to work on and is
                // skipped, and without an error the window closes with no question.
                const auto target = std::make_shared<QString>();
                run_with_progress(m_dialogs, this, tr("Πλήρες αντίγραφο (με αρχεία)"),
                                  tr("Δημιουργία πλήρους αντιγράφου…"),
                                  [folder, target](core::TaskProgress& progress) {
                                      *target = core::create_full_backup(folder, &progress);
                                  });
                if (!target->isEmpty())
                    warn_of_missing_copy(core::finish_backup(*target));
            } else {
                // The plain backup runs without a progress window. Both kinds end in
                // finish_backup, whose result says whether the second copy is missing.
                warn_of_missing_copy(
                    core::finish_backup(core::create_backup(core::get_backups_folder())));
            }
        }
    } catch (const core::BackupError& error) {
        // The errors of core are caught ahead of std::exception, so that the question below
        // carries their own message() and not the general what().
        failure = error.message();
    } catch (const core::FolderError& error) {
        failure = error.message();
    } catch (const core::DbError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = tr("Άγνωστο σφάλμα.");
    }
    // A failed backup is said; the landlord decides whether to leave without one.
    if (!failure.isEmpty() &&
        !m_dialogs.ask_yes_no(this, QStringLiteral("Backup"),
                              tr("Το αυτόματο backup κατά την έξοδο δεν έγινε:") + "\n" + failure +
                                  "\n\n" + tr("Να κλείσει η εφαρμογή χωρίς backup;"))) {
        // Refusing the event keeps the window open, with its pages as they were.
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

void MainWindow::open_casovelone_folder() {
    open_data_folder(this, m_dialogs);
}

} // namespace ui
