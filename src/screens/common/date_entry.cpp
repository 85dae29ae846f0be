/*
 * Puts a button beside a text field that opens a modal month calendar and writes the chosen day
 * back as text. open_calendar reads the field through start_date and hands that day to a new
 * CalendarPopup, which builds one month at a time in draw. Stepping the month rebuilds that panel;
 * a click on a day or on today goes through choose to the field's choose_date, which sets the text
 * and closes the pop-up. Field and pop-up hold each other by QPointer, so either side sees null
 * once the other is destroyed.
 */
#include "screens/common/date_entry.h"

#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace ui {
namespace {

const QString default_format = QStringLiteral("dd/MM/yyyy");

bool english() {
    return core::get_language() == QLatin1String("en");
}

// Takes 1 to 12, since the lists start at 0: 3 gives "Μάρτιος" or "March". The language is read on
// every call, so the next draw follows a change.
QString month_name(int month) {
    static const QStringList greek = {"Ιανουάριος",  "Φεβρουάριος", "Μάρτιος",   "Απρίλιος",
                                      "Μάιος",       "Ιούνιος",     "Ιούλιος",   "Αύγουστος",
                                      "Σεπτέμβριος", "Οκτώβριος",   "Νοέμβριος", "Δεκέμβριος"};
    static const QStringList english_names = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    return (english() ? english_names : greek).at(month - 1);
}

// Monday comes first, in step with the offset that draw takes from dayOfWeek().
QStringList day_headings() {
    if (english())
        return {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    return {"Δε", "Τρ", "Τε", "Πε", "Πα", "Σα", "Κυ"};
}

// Width of `chars` average characters of the widget's font plus the button's own padding.
int char_width(const QWidget* widget, int chars) {
    return QFontMetrics(widget->font()).averageCharWidth() * chars + 12;
}

} // namespace

DateEntry::DateEntry(QWidget* parent) : QWidget(parent), m_date_format(default_format) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_edit = new QLineEdit(this);
    // The program's own calendar image, not a glyph some fonts lack.
    m_button = new QPushButton(this);
    m_button->setIcon(QIcon(QStringLiteral(":/assets/icons/calendar.png")));
    m_button->setIconSize(QSize(18, 18));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(char_width(m_button, 3) + 6);
    m_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QPushButton::clicked, this, &DateEntry::open_calendar);
    connect(m_edit, &QLineEdit::textChanged, this, &DateEntry::textChanged);
}

DateEntry::~DateEntry() {
    // The pop-up belongs to the window, which may outlive the field.
    delete m_popup;
}

QString DateEntry::text() const {
    return m_edit->text();
}

void DateEntry::setText(const QString& text) {
    m_edit->setText(text);
}

void DateEntry::clear() {
    m_edit->clear();
}

void DateEntry::set_width_chars(int chars) {
    if (chars > 0)
        m_edit->setMinimumWidth(QFontMetrics(m_edit->font()).averageCharWidth() * chars + 14);
}

void DateEntry::set_date_format(const QString& format) {
    m_date_format = format.isEmpty() ? default_format : format;
}

QDate DateEntry::start_date() const {
    const QString text = m_edit->text().trimmed();
    if (!text.isEmpty()) {
        // The field's own format goes first, so "05/03/2026" under "dd/MM/yyyy" is 5 March before
        // the lenient reader has a say.
        const QDate in_format = QDate::fromString(text, m_date_format);
        if (in_format.isValid())
            return in_format;
        if (const auto date = core::parse_date_lenient(text))
            return *date;
    }
    return core::today();
}

void DateEntry::open_calendar() {
    if (m_popup) {
        m_popup->raise();
        m_popup->activateWindow();
        return;
    }
    m_popup = new CalendarPopup(this, start_date());
    m_popup->move(mapToGlobal(QPoint(0, height() + 2)));
    // show() returns at once, unlike exec(); the chosen day arrives later through choose_date.
    m_popup->show();
    m_popup->raise();
    m_popup->activateWindow();
}

// The text is set first, so textChanged goes out while the pop-up is still open; focus returns to
// the field once it is closed.
void DateEntry::choose_date(const QDate& date) {
    m_edit->setText(date.toString(m_date_format));
    m_edit->end(false);
    if (m_popup)
        m_popup->close();
    m_edit->setFocus();
}

// Needs a live entry, for its window, and a valid start, whose year and month pick the first
// panel.
CalendarPopup::CalendarPopup(DateEntry* entry, const QDate& start)
    : QDialog(entry->window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_entry(entry),
      m_start(start), m_year(start.year()), m_month(start.month()) {
    // Closing destroys the pop-up and clears the field's pointer, so the next open_calendar builds
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(core::tr_text(QStringLiteral("Επιλογή ημερομηνίας")));
    setWindowModality(Qt::ApplicationModal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    // Keeps the window at the size its content asks for, as months take four to six week rows.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    draw();
}

void CalendarPopup::keyPressEvent(QKeyEvent* event) {
    // The pop-up closes only by choosing a date or by its window's close button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Counts from the 1st, a day that no month lacks: January 2026 with -1 gives December 2025.
// m_start stays put, so its frame returns with its month.
void CalendarPopup::change_month(int offset) {
    const QDate shown = core::add_months(QDate(m_year, m_month, 1), offset);
    if (!shown.isValid())
        return; // before the year 1: nothing to show
    m_year = shown.year();
    m_month = shown.month();
    draw();
}

void CalendarPopup::choose(const QDate& date) {
    if (m_entry)
        m_entry->choose_date(date);
    else
        close();
}

QString CalendarPopup::header_text() const {
    return month_name(m_month) + " " + QString::number(m_year).rightJustified(4, '0');
}

// Day 1 sits at index 0. The pointers last until the next draw.
QPushButton* CalendarPopup::day_button(int day) const {
    if (day < 1 || day > m_days.size())
        return nullptr;
    return m_days.at(day - 1);
}

QPushButton* CalendarPopup::nav_button(int offset) const {
    switch (offset) {
    case -12:
        return m_prev_year;
    case -1:
        return m_prev_month;
    case 1:
        return m_next_month;
    case 12:
        return m_next_year;
    default:
        return nullptr;
    }
}

void CalendarPopup::draw() {
    // Deleting the panel takes its grid, labels and buttons with it, so m_days is emptied and the
    // other pointers are set anew below.
    if (m_panel)
        delete m_panel;
    m_days.clear();
    m_panel = new QWidget(this);
    layout()->addWidget(m_panel);
    m_grid = new QGridLayout(m_panel);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(1);
    m_grid->setVerticalSpacing(1);

    auto nav = [this](const QString& caption, int offset) {
        auto* button = new QPushButton(caption, m_panel);
        button->setFixedWidth(char_width(button, 3));
        // Buttons in a dialog are auto-default, which lets Enter press one of them; that is turned
        // off for each button here.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, offset] { change_month(offset); });
        return button;
    };
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 6);
    m_prev_year = nav(QStringLiteral("≪"), -12);
    m_prev_month = nav(QStringLiteral("◀"), -1);
    m_next_month = nav(QStringLiteral("▶"), 1);
    m_next_year = nav(QStringLiteral("≫"), 12);
    m_header = new QLabel(header_text(), m_panel);
    QFont bold(font_family(), 10);
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setAlignment(Qt::AlignCenter);
    header->addWidget(m_prev_year);
    header->addSpacing(2);
    header->addWidget(m_prev_month);
    header->addSpacing(10);
    header->addWidget(m_header, 1);
    header->addSpacing(10);
    header->addWidget(m_next_month);
    header->addSpacing(2);
    header->addWidget(m_next_year);
    // Row 0 holds the header, row 1 the day headings, the weeks start at row 2 and the today
    // button follows the last week.
    m_grid->addLayout(header, 0, 0, 1, 7);

    const QStringList headings = day_headings();
    const int cell_width = char_width(m_panel, 4);
    for (int column = 0; column < 7; ++column) {
        auto* label = new QLabel(headings.at(column), m_panel);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(cell_width);
        label->setContentsMargins(0, 0, 0, 2);
        m_grid->addWidget(label, 1, column);
    }

    const QDate first(m_year, m_month, 1);
    // Empty cells before the 1st, as dayOfWeek() runs from 1 for Monday to 7 for Sunday. March
    // 2026 starts on a Sunday: offset 6.
    const int offset = first.dayOfWeek() - 1;
    const int days = first.daysInMonth();
    // Adding 6 rounds up to whole weeks: March 2026 gives (6 + 31 + 6) / 7 = 6 rows.
    m_week_rows = (offset + days + 6) / 7;
    const QDate today = core::today();
    QPushButton* start_button = nullptr;
    for (int day = 1; day <= days; ++day) {
        const QDate date(m_year, m_month, day);
        const QString caption =
            (date == today ? QStringLiteral("•") : QString()) + QString::number(day);
        auto* button = new QPushButton(caption, m_panel);
        button->setFixedWidth(cell_width);
        button->setAutoDefault(false);
        if (date == m_start) {
            button->setStyleSheet(
                QStringLiteral("QPushButton { border: 2px solid #2563eb; border-radius: 3px;"
                               " background: #eff6ff; padding: 3px; }"));
            start_button = button;
        }
        connect(button, &QPushButton::clicked, this, [this, date] { choose(date); });
        // In March 2026 day 1 is cell 6, row 2 in the Sunday column; day 2 is cell 7, row 3 in the
        // Monday column.
        const int cell = offset + day - 1;
        m_grid->addWidget(button, 2 + cell / 7, cell % 7);
        m_days.append(button);
    }
    // Empty cells of the first and last week keep the grid's width.
    for (int cell = 0; cell < m_week_rows * 7; ++cell) {
        if (cell >= offset && cell < offset + days)
            continue;
        auto* spacer = new QWidget(m_panel);
        spacer->setFixedWidth(cell_width);
        m_grid->addWidget(spacer, 2 + cell / 7, cell % 7);
    }

    m_today_button =
        new QPushButton(english() ? QStringLiteral("Today") : QStringLiteral("Σήμερα"), m_panel);
    m_today_button->setAutoDefault(false);
    // Asks for the date at the click, so a pop-up left open past midnight still gives the current
    // day.
    connect(m_today_button, &QPushButton::clicked, this, [this] { choose(core::today()); });
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(0, 6, 0, 0);
    footer->addWidget(m_today_button);
    m_grid->addLayout(footer, 2 + m_week_rows, 0, 1, 7);

    // A redraw deletes whatever button had the focus, so it is placed anew: on the start day if
    // shown, else on the pop-up itself.
    if (start_button)
        start_button->setFocus();
    else
        setFocus();
}

} // namespace ui
