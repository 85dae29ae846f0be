/*
 * Shows one year of a contract as twelve month squares and lets a click record a month's payment
 * or list the payments it already has. Drawing goes through refresh_grid(), which asks the core
 * for the state of each month of the chosen contract and year and hands the result to the squares.
 * A click goes to on_square_click(), which reads the contract again before it acts; a deletion
 * starts in the month window and comes back through delete_payment_row(). Both then redraw the
 * grid and tell the page through payments_changed. The functions at the end tie the calendar, the
 * page and the bulk window together with callbacks that check whether their target still exists.
 */
#include "screens/payments/payment_calendar.h"

#include "screens/common/page_kit.h"

#include "screens/common/bin_delete.h"

#include "app/dialogs.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "database/db.h"
#include "database/rent.h"
#include "database/sqlite.h"
#include "screens/common/code_combo.h"
#include "screens/payments/bulk_payments.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace ui {
namespace {

// Texts are looked up in the "Payments" context by their Greek wording, so a changed wording needs
// a changed translation entry.
QString text(const char* greek) {
    return QCoreApplication::translate("Payments", greek);
}

// How each state of a month square looks.
struct StateLook {
    // Both colours are string literals, which live as long as the program, so a returned StateLook
    // can be kept freely.
    const char* background;
    const char* text;
};

// There is no default branch, so a compiler that checks enum switches can point out a state added
// later. Outside, and any value without a case, ends in the grey after the switch.
StateLook look_of(core::CalendarState state) {
    switch (state) {
    case core::CalendarState::Paid:
        return {"#059669", "#ffffff"};
    case core::CalendarState::Partial:
        return {"#f59e0b", "#ffffff"};
    case core::CalendarState::Future:
        return {"#dbeafe", "#334155"};
    case core::CalendarState::Unpaid:
        return {"#fecaca", "#334155"};
    case core::CalendarState::Outside:
        break;
    }
    return {"#e5e7eb", "#64748b"};
}

const PaymentColors COLORS;

// The index counts from 0 for January to 11 for December, like the squares of the grid.
QString month_short(int index) {
    return core::tr_text(GREEK_MONTHS_SHORT.at(index));
}

QString month_title(int index, int year) {
    return month_short(index) + " " + QString::number(year);
}

// The style's markers are numbered by argument, not by their place in the text: %2 is the pressed
// background and %3 the text colour. The object name does not affect this style, which selects by
// class.
QPushButton* small_button(const QString& caption, const QString& background, const QString& pressed,
                          const QString& color, const char* name, const char* padding) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none; "
                                         "padding: %4; font-size: 9pt; font-weight: bold; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(background, pressed, color, QLatin1String(padding)));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------

MonthCell::MonthCell(int index, QWidget* parent) : QFrame(parent), m_index(index) {
    setObjectName(QStringLiteral("cal_cell_%1").arg(index));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 4, 12);
    layout->setSpacing(2);
    m_month = new QLabel(month_short(index));
    m_month->setAlignment(Qt::AlignCenter);
    m_amount = new QLabel(QStringLiteral("—"));
    m_amount->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_month);
    layout->addWidget(m_amount);
    // Until the grid is first drawn a square has the grey look of a month outside the contract and
    // takes no click.
    show_month(QStringLiteral("—"), QColor("#e5e7eb"), QColor("#64748b"), false);
}

// Everything a square shows is replaced on each call, so nothing of its earlier state remains.
// Clickability is set together with the look, and mouseReleaseEvent() relies on it.
void MonthCell::show_month(const QString& amount, const QColor& background, const QColor& color,
                           bool clickable) {
    m_background = background;
    m_text = color;
    m_clickable = clickable;
    m_amount->setText(amount);
    // The frame is selected by its name and the labels by class. A plain rule without a selector
    // would put the border around each label as well. For square 3 the first rule reads
    // "#cal_cell_3 { ... }".
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid #cbd5e1; }"
                                 "QLabel { color: %3; background: transparent; border: none; }")
                      .arg(objectName(), background.name(), color.name()));
    m_month->setStyleSheet("font-size: 11pt; font-weight: bold;");
    m_amount->setStyleSheet("font-size: 11pt;");
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString MonthCell::amount_text() const {
    return m_amount->text();
}
QString MonthCell::month_label() const {
    return m_month->text();
}

// Qt sends the release to the widget where the button went down, even when the pointer has moved
// away. The test against the rectangle lets the user cancel a click by dragging off the square.
void MonthCell::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked(m_index);
}

// ---------------------------------------------------------------------------------------

MonthDetailDialog::MonthDetailDialog(PaymentCalendar* calendar, QWidget* parent,
                                     const QString& title, double expected,
                                     const QVector<core::MonthPayment>& payments)
    : QDialog(parent) {
    setObjectName("month_window");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(title);
    setStyleSheet("#month_window { background: #ffffff; }");

    double paid = 0.0;
    for (const core::MonthPayment& payment : payments)
        paid += payment.amount;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(6);
    auto* heading = new QLabel(title);
    // Plain text keeps Qt from guessing that a text with angle brackets is markup. The labels
    // below that show stored data do the same.
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName("month_heading");
    heading->setStyleSheet("font-size: 13pt; font-weight: bold; color: #0f172a;");
    layout->addWidget(heading);

    QString summary = text("Αναμενόμενο: %1   •   Πληρωμένο: %2")
                          .arg(core::format_money(expected), core::format_money(paid));
    // Compared in cents with one cent of tolerance, so rounding does not show as a debt. For
    // 500.00 expected, 499.99 paid gives 49999 < 49999 and no balance, while 499.98 gives 49998 <
    // 49999 and a balance of 0.02.
    if (core::to_cents(paid) < core::to_cents(expected) - 1)
        summary += text("   •   Υπόλοιπο: %1").arg(core::format_money(expected - paid));
    m_summary = new QLabel(summary);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setObjectName("month_summary");
    m_summary->setWordWrap(true);
    m_summary->setStyleSheet("font-size: 9pt; color: #64748b;");
    layout->addWidget(m_summary);
    layout->addSpacing(6);

    // on_square_click() comes here for months with payments, but the list is read again just
    // before the window is built and can have become empty by then. In that case there is no
    // scroll area and the row count stays 0.
    if (payments.isEmpty()) {
        auto* empty = new QLabel(text("Δεν υπάρχουν καταχωρημένες πληρωμές για αυτόν τον μήνα."));
        empty->setObjectName("month_empty");
        empty->setWordWrap(true);
        empty->setStyleSheet("color: #64748b;");
        layout->addWidget(empty);
        layout->addStretch(1);
        return;
    }

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    rows->setObjectName("month_rows");
    rows->setStyleSheet("#month_rows { background: #ffffff; }");
    auto* rows_layout = new QVBoxLayout(rows);
    rows_layout->setContentsMargins(0, 0, 0, 0);
    rows_layout->setSpacing(4);
    for (const core::MonthPayment& payment : payments) {
        auto* row = new QFrame;
        // Each row's name holds its payment id, so the border rule below applies to that frame and
        // not to the widgets inside it.
        row->setObjectName(QStringLiteral("month_row_%1").arg(payment.id));
        row->setStyleSheet(QStringLiteral("#%1 { background: #ffffff; border: 1px solid #e2e8f0; }")
                               .arg(row->objectName()));
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(8, 5, 6, 5);
        // A payment stored without a method shows a dash, so the brackets in the row text are
        // never empty.
        const QString method = payment.payment_method.isEmpty()
                                   ? QStringLiteral("—")
                                   : core::tr_text(payment.payment_method);
        auto* label =
            new QLabel(QStringLiteral("%1   —   %2   (%3)")
                           .arg(core::format_money(payment.amount), payment.payment_date, method));
        label->setTextFormat(Qt::PlainText);
        label->setObjectName("month_row_text");
        label->setStyleSheet("font-size: 10pt; color: #334155; border: none;");
        row_layout->addWidget(label, 1);
        auto* remove = small_button(text("Διαγραφή"), COLORS.red.name(), COLORS.red_dark.name(),
                                    "#ffffff", "month_delete_button", "4px 10px");
        remove->setProperty("payment_id", payment.id);
        // Copied by value for the click handler: `payment` refers into the caller's list, which is
        // gone by the time the button is pressed.
        const qint64 id = payment.id;
        // The calendar is the receiver, so Qt drops the connection when the calendar is destroyed
        // and the handler cannot run with a dead pointer.
        connect(remove, &QPushButton::clicked, calendar,
                [calendar, id] { calendar->delete_payment_row(id); });
        row_layout->addWidget(remove);
        rows_layout->addWidget(row);
        ++m_rows;
    }
    // Takes up the spare height, so a few rows stay at the top instead of being spread over the
    // window.
    rows_layout->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
}

QString MonthDetailDialog::summary_text() const {
    return m_summary->text();
}

// ---------------------------------------------------------------------------------------

PaymentCalendar::PaymentCalendar(Dialogs& dialogs, QWidget* parent)
    : QFrame(parent), m_dialogs(dialogs), m_year(core::today().year()) {
    setObjectName("calendar_panel");
    setStyleSheet(QStringLiteral("#calendar_panel { background: %1; border: 1px solid %2; }")
                      .arg(COLORS.card.name(), COLORS.border.name()));
    // Always its natural height: on a short window the page scrolls rather than squeezing the grid.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order matters: refresh_grid() writes to the year label and the twelve squares and reads
    // the contract drop-down, all of which build_body() creates. No contract has been loaded yet,
    // so this first drawing is made without one.
    build_header(layout);
    build_body(layout);
    refresh_grid();
}

// The month window is a child of the top-level window, not of the calendar, so it would stay open
// after the calendar is gone unless closed here.
PaymentCalendar::~PaymentCalendar() {
    if (m_month_window)
        m_month_window->close();
}

// The header lies outside m_body, so its button stays in reach while the rest of the panel is
// folded away.
void PaymentCalendar::build_header(QVBoxLayout* layout) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 18, 12);
    auto* title = new QLabel(text("Καταχώρηση Πληρωμής μέσω Ημερολογίου"));
    title->setObjectName("calendar_title");
    title->setStyleSheet("font-size: 13pt; font-weight: bold; color: #0f172a;");
    row->addWidget(title);
    row->addStretch(1);
    m_toggle = small_button(text("▲  Απόκρυψη"), COLORS.border.name(), "#cbd5e1",
                            COLORS.title.name(), "calendar_toggle", "6px 12px");
    connect(m_toggle, &QPushButton::clicked, this, [this] { toggle_calendar_panel(); });
    row->addWidget(m_toggle);
    layout->addWidget(header);
}

// Fills m_body from top to bottom: the choice of contract and method, the year with its arrows,
// the legend and the squares. The slots connected here catch exceptions themselves, since Qt does
// not let them pass through a signal.
void PaymentCalendar::build_body(QVBoxLayout* layout) {
    m_body = new QWidget;
    m_body->setObjectName("calendar_body");
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(18, 0, 18, 18);
    body->setSpacing(0);

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(8);
    choices->setVerticalSpacing(8);
    choices->setColumnStretch(1, 1);
    auto* contract_caption = new QLabel(text("Συμφωνητικό"));
    contract_caption->setStyleSheet("font-size: 10pt; color: #334155;");
    m_contract = new QComboBox;
    m_contract->setObjectName("cal_contract");
    m_contract->setStyleSheet("font-size: 10pt;");
    m_contract->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // This runs for choices made by code too, such as select_contract(). set_contract_choices()
    // blocks the signal while it fills the list.
    connect(m_contract, &QComboBox::currentIndexChanged, this, [this] {
        try {
            on_cal_contract_change();
        } catch (const std::exception& error) {
            show_error(core::tr_text(QString::fromStdString(error.what())));
        }
    });
    auto* method_caption = new QLabel(text("Τρόπος πληρωμής"));
    method_caption->setStyleSheet("font-size: 10pt; color: #334155;");
    m_method = new CodeCombo;
    m_method->setObjectName("cal_method");
    m_method->setStyleSheet("font-size: 10pt;");
    m_method->set_choices(PAYMENT_METHODS);
    choices->addWidget(contract_caption, 0, 0);
    choices->addWidget(m_contract, 0, 1);
    choices->addWidget(method_caption, 1, 0);
    choices->addWidget(m_method, 1, 1);
    body->addLayout(choices);

    body->addSpacing(10);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(0);
    navigation->addStretch(1);
    // The step is captured by value, because the connected handler outlives this helper and its
    // arguments: -1 goes one year back, +1 one year forward.
    auto make_arrow = [this](const QString& arrow, const char* name, int step) {
        auto* button = new QPushButton(arrow);
        button->setObjectName(name);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Three digits plus 16 pixels in the button's font, so both arrows get the same width
        // whatever their glyphs measure.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
        button->setStyleSheet("QPushButton { border: 1px solid #e2e8f0; background: #f8fafc; "
                              "color: #0f172a; padding: 3px; }"
                              "QPushButton:pressed { background: #e2e8f0; }");
        connect(button, &QPushButton::clicked, this, [this, step] {
            try {
                change_year(step);
            } catch (const std::exception& error) {
                show_error(core::tr_text(QString::fromStdString(error.what())));
            }
        });
        return button;
    };
    navigation->addWidget(make_arrow(QStringLiteral("◀"), "cal_prev", -1));
    navigation->addSpacing(15);
    m_year_label = new QLabel;
    m_year_label->setObjectName("cal_year");
    m_year_label->setStyleSheet("font-size: 14pt; font-weight: bold; color: #0f172a;");
    navigation->addWidget(m_year_label);
    navigation->addSpacing(15);
    navigation->addWidget(make_arrow(QStringLiteral("▶"), "cal_next", +1));
    navigation->addStretch(1);
    body->addLayout(navigation);

    body->addSpacing(10);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(0);
    legend->addStretch(1);
    // These colours repeat the backgrounds in look_of(). A change there has to be made here as
    // well, or the legend no longer matches the squares.
    const struct {
        const char* color;
        const char* caption;
    } entries[] = {{"#059669", "Πληρωμένο"},
                   {"#f59e0b", "Μερική πληρωμή"},
                   {"#fecaca", "Απλήρωτο"},
                   {"#dbeafe", "Μελλοντικός μήνας"},
                   {"#e5e7eb", "Εκτός συμβολαίου"}};
    bool first = true;
    for (const auto& entry : entries) {
        if (!first)
            legend->addSpacing(14);
        first = false;
        auto* swatch = new QFrame;
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(entry.color));
        legend->addWidget(swatch);
        legend->addSpacing(4);
        auto* caption = new QLabel(text(entry.caption));
        caption->setStyleSheet("font-size: 9pt; color: #64748b;");
        legend->addWidget(caption);
    }
    legend->addStretch(1);
    body->addLayout(legend);

    body->addSpacing(15);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    // Three rows of four, filled row by row: index 6, July, lands in row 6 / 4 = 1 and column 6 %
    // 4 = 2. The squares are appended in the same order, so m_cells[i] is the month with index i,
    // which refresh_grid() depends on.
    for (int index = 0; index < 12; ++index) {
        auto* cell = new MonthCell(index);
        // The number the signal carries is the square's index from 0, not the month number.
        connect(cell, &MonthCell::clicked, this, [this](int month) {
            try {
                on_square_click(month);
            } catch (const std::exception& error) {
                show_error(core::tr_text(QString::fromStdString(error.what())));
            }
        });
        grid->addWidget(cell, index / 4, index % 4);
        m_cells.append(cell);
    }
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    body->addLayout(grid);
    layout->addWidget(m_body);
}

void PaymentCalendar::show_error(const QString& message) {
    m_dialogs.error(window(), text("Σφάλμα βάσης"), message);
}

// Shared by the calendar and the bulk window. Each of the two cases has a full sentence of its
// own, so a translation does not have to be pieced together from fragments.
void warn_unreadable_contract_date(Dialogs& dialogs, QWidget* parent,
                                   const core::UnreadableContractDate& date, const QString& label) {
    const QString message =
        date.is_start
            ? text("Η ημερομηνία έναρξης «%1» του συμφωνητικού %2 δεν είναι έγκυρη ημερομηνία. "
                   "Διόρθωσέ την στη σελίδα Συμφωνητικά· μέχρι τότε οι μήνες του δεν μπορούν "
                   "να υπολογιστούν.")
            : text("Η ημερομηνία λήξης «%1» του συμφωνητικού %2 δεν είναι έγκυρη ημερομηνία. "
                   "Διόρθωσέ την στη σελίδα Συμφωνητικά· μέχρι τότε οι μήνες του δεν μπορούν "
                   "να υπολογιστούν.");
    // Both values go in with one arg() call, which replaces the markers in a single pass. With two
    // calls in a row, a "%2" inside the stored date text would be taken for a marker.
    dialogs.warning(parent, text("Μη έγκυρη ημερομηνία συμφωνητικού"),
                    message.arg(date.text, label));
}

// Every square turns grey and stops taking clicks, since no month of such a contract can be worked
// out. The warning appears once; refresh_grid() arms it again after a successful read and
// on_cal_contract_change() after a new choice.
void PaymentCalendar::show_unreadable_date(const core::ContractDateError& error) {
    const StateLook look = look_of(core::CalendarState::Outside);
    for (MonthCell* cell : std::as_const(m_cells))
        cell->show_month(text("Δεν υπολογίζεται"), QColor(look.background), QColor(look.text),
                         false);
    if (m_date_warned)
        return;
    // Set before the dialog opens, so a redraw that happens while the dialog is up does not open a
    // second one.
    m_date_warned = true;
    warn_unreadable_contract_date(m_dialogs, window(), error.date(),
                                  m_contract->currentText().trimmed());
}

// Offers just the contracts that run today, in the order the page gives them. The drop-down is
// filled with its signals blocked, so the grid does not follow by itself: the caller has to call
// refresh_grid() afterwards.
void PaymentCalendar::set_contract_choices(const QVector<core::ContractChoice>& contracts) {
    m_contract_ids.clear();
    m_active_labels.clear();
    try {
        // Nothing to choose from needs no read (the page may have found the database locked).
        if (!contracts.isEmpty()) {
            const QDate today = core::today();
            core::Connection connection = core::get_connection();
            // The running contracts of the day are kept between openings for the state of the
            // file, read before them (a write in between leaves them newer than that state,
            // which never comes back).
            const QSet<qint64> running = core::kept_figures<QSet<qint64>>(
                connection, QStringLiteral("running contracts ") + core::date_text(today),
                [&today](core::Connection&) { return core::running_contract_ids(today); });
            for (const core::ContractChoice& choice : contracts) {
                if (running.contains(choice.id)) {
                    m_active_labels << choice.label;
                    m_contract_ids.insert(choice.label, choice.id);
                }
            }
        }
    } catch (const std::exception& error) {
        // A failure can come halfway through, so both lists are emptied together: an empty
        // drop-down rather than a partial one that looks complete.
        m_active_labels.clear();
        m_contract_ids.clear();
        show_error(text("Δεν φορτώθηκαν τα συμφωνητικά.") + "\n\n" +
                   core::tr_text(QString::fromStdString(error.what())));
    }
    const QSignalBlocker blocker(m_contract);
    set_combo_items(m_contract, m_active_labels);
}

// The label is the link to the id, so the map has to be filled from the same labels as the
// drop-down. With nothing chosen the text is empty, and none is returned unless a contract has an
// empty label.
std::optional<qint64> PaymentCalendar::get_selected_contract_id() const {
    const auto it = m_contract_ids.constFind(m_contract->currentText().trimmed());
    if (it == m_contract_ids.constEnd())
        return std::nullopt;
    return *it;
}

// An unknown label gives index -1, which clears the choice. A real change of index runs the change
// handler and redraws the grid; choosing the entry that is already current does nothing.
void PaymentCalendar::select_contract(const QString& label) {
    m_contract->setCurrentIndex(m_contract->findText(label));
}

// Ends in one of three ways: the months are drawn, an unreadable contract date greys out all
// squares, or another failure draws the year without a contract and reports the error. The year
// label is set first, so it is right in each of them.
void PaymentCalendar::refresh_grid() {
    m_year_label->setText(QString::number(m_year));
    QVector<core::CalendarMonth> months;
    try {
        months = core::calendar_year(get_selected_contract_id(), m_year, core::today());
        m_date_warned = false;
    } catch (const core::ContractDateError& error) {
        show_unreadable_date(error);
        return;
    } catch (const std::exception& error) {
        // Computed again without a contract, so the squares do not keep the figures of an earlier
        // contract or year after a failed read. If this call throws as well, the exception goes on
        // to the caller.
        months = core::calendar_year(std::nullopt, m_year, core::today());
        show_error(core::tr_text(QString::fromStdString(error.what())));
    }
    for (const core::CalendarMonth& month : months) {
        const StateLook look = look_of(month.state);
        const bool inside = month.state != core::CalendarState::Outside;
        // The amount is what the month is expected to bring, also for a month paid in part or in
        // full; the colour alone tells how much of it has come in. Months outside the contract
        // show a dash and take no click.
        m_cells[month.index]->show_month(inside ? core::format_money(month.expected)
                                                : QStringLiteral("—"),
                                         QColor(look.background), QColor(look.text), inside);
    }
}

// The date warning is not armed again here, so paging through the years of a contract with an
// unreadable date does not repeat the dialog.
void PaymentCalendar::change_year(int step) {
    m_year += step;
    refresh_grid();
}

// A new contract starts at the current year, wherever the previous one was left, and may give its
// own warning about an unreadable date.
void PaymentCalendar::on_cal_contract_change() {
    m_year = core::today().year();
    m_date_warned = false;
    refresh_grid();
}

// The square may have been drawn some time ago, so contract, period, charge and payments are read
// again instead of being taken from the grid. A month with payments opens their list; a month
// without any leads to the question and the recording.
void PaymentCalendar::on_square_click(int index) {
    const std::optional<qint64> contract = get_selected_contract_id();
    if (!contract) {
        m_dialogs.warning(window(), text("Καταχώρηση Πληρωμής"),
                          text("Επίλεξε πρώτα συμφωνητικό."));
        return;
    }
    // The index counts from 0 and QDate from 1: index 10 in 2025 gives 1 November 2025. The first
    // of the month stands for the whole month in the check and the text below.
    const QDate month(m_year, index + 1, 1);
    core::ContractBounds bounds;
    try {
        bounds = core::get_contract_bounds(*contract);
    } catch (const core::ContractDateError& error) {
        show_unreadable_date(error);
        return;
    }
    // Squares outside the contract take no click, so this catches a period that was changed after
    // the grid was drawn.
    if (core::month_outside_contract(month, bounds)) {
        m_dialogs.information(window(), text("Εκτός συμβολαίου"),
                              text("Αυτός ο μήνας είναι εκτός της περιόδου του συμφωνητικού."));
        return;
    }
    const QString month_text = core::month_text(month);
    const double expected = core::get_contract_charge_for_month(*contract, month_text).total;
    // A single payment is enough to lead here, so a partly paid month shows its payments too and
    // no second one is offered from this calendar.
    if (!core::month_payments(*contract, month_text).isEmpty()) {
        open_month_detail_dialog(index, m_year, *contract, month_text);
        return;
    }
    const QString title = month_title(index, m_year);
    // The amount in the question is the same value that is passed on for recording, so the user
    // confirms exactly what is stored.
    if (!m_dialogs.ask_yes_no(
            window(), title,
            text("Καταχώρηση πληρωμής %1 για %2;").arg(core::format_money(expected), title)))
        return;
    try {
        core::record_calendar_payment(*contract, month_text, expected, m_method->current_value());
    } catch (const core::AmountLimitError& error) {
        m_dialogs.warning(window(), title, core::tr_text(QString::fromUtf8(error.what())));
        return;
    } catch (const core::DbError& error) {
        show_error(error.message());
        return;
    }
    // The calendar's own squares come first, then the page reloads. Neither runs when the
    // recording failed.
    refresh_grid();
    if (payments_changed)
        payments_changed();
}

void PaymentCalendar::open_month_detail_dialog(int index, int year, qint64 contract_id,
                                               const QString& month_text) {
    // Charge and payments are read here and not passed in, so the window shows the state at the
    // moment it opens.
    const double expected = core::get_contract_charge_for_month(contract_id, month_text).total;
    const QVector<core::MonthPayment> payments = core::month_payments(contract_id, month_text);
    // At most one month window is open at a time: a click on another month replaces the one
    // before.
    if (m_month_window)
        m_month_window->close();
    // The calendar is passed for the delete buttons, while the top-level window becomes the
    // parent, so the month window floats over the whole program.
    m_month_window =
        new MonthDetailDialog(this, window(), month_title(index, year), expected, payments);
    center_window(m_month_window, 460, 360);
    m_month_window->show();
    m_month_window->raise();
}

// Called by the delete buttons of the month window. Cancelling or a failed deletion leaves that
// window and the grid alone; a payment that was moved to the bin or no longer exists closes the
// window and redraws everything.
void PaymentCalendar::delete_payment_row(qint64 payment_id) {
    // The dialogs open over the month window while there is one, so they do not appear behind it.
    QWidget* parent = m_month_window ? static_cast<QWidget*>(m_month_window) : window();
    const BinDeletion deletion =
        delete_into_bin(parent, m_dialogs, core::BinKind::Payment, payment_id,
                        text("Διαγραφή πληρωμής"), text("Θέλεις να διαγράψεις αυτή την πληρωμή;"));
    if (deletion.outcome == BinDeletion::Outcome::Cancelled)
        return;
    if (deletion.outcome == BinDeletion::Outcome::Failed) {
        m_dialogs.error(parent, text("Σφάλμα βάσης"), deletion.error);
        return;
    }
    const bool deleted = deletion.outcome == BinDeletion::Outcome::Moved;
    // Another window deleted it first: the month is redrawn as it now stands.
    if (!deleted)
        m_dialogs.warning(parent, text("Δεν βρέθηκε"), text("Η πληρωμή δεν υπάρχει πλέον."));
    // The rows in the window are out of date now. Its button is still handling the click that led
    // here, which is fine because a window with WA_DeleteOnClose is destroyed later, from the
    // event loop.
    if (m_month_window)
        m_month_window->close();
    // The delete button's connection has no handler of its own, so exceptions from the redraw or
    // the page have to stop here.
    try {
        refresh_grid();
        if (payments_changed)
            payments_changed();
    } catch (const std::exception& error) {
        show_error(core::tr_text(QString::fromStdString(error.what())));
    }
}

// The state is read once before the change, so the visibility and the caption are both derived
// from the same value: a body that was shown is hidden and the button then offers to show it.
void PaymentCalendar::toggle_calendar_panel() {
    const bool shown = body_shown();
    m_body->setVisible(!shown);
    m_toggle->setText(shown ? text("▼  Εμφάνιση") : text("▲  Απόκρυψη"));
}

bool PaymentCalendar::body_shown() const {
    // Asks whether the body itself was hidden. isVisible() would also be false while the page
    // around it is not on screen, and the next toggle would go the wrong way.
    return !m_body->isHidden();
}

// ---------------------------------------------------------------------------------------

namespace {

// Pairs each label with its id in the order of the page's labels, which the drop-downs of the
// calendar and the bulk window keep.
QVector<core::ContractChoice> page_contracts(const PaymentsPage& page) {
    QVector<core::ContractChoice> contracts;
    for (const QString& label : page.contract_labels())
        contracts.append({page.contract_ids().value(label), label});
    return contracts;
}

} // namespace

// Builds the calendar inside the page's slot and connects the two in both directions: a payment
// made in the calendar reloads the page's list, and one made in the page's form redraws the grid.
// The slot must already have a layout, and `dialogs` must outlive the page, because the callbacks
// keep a reference to it.
PaymentCalendar* attach_payment_calendar(PaymentsPage* page, Dialogs& dialogs) {
    auto* calendar = new PaymentCalendar(dialogs, page->calendar_slot());
    page->calendar_slot()->layout()->addWidget(calendar);
    // Choices first, then the grid: filling the drop-down sends no signal, so the drawing has to
    // be asked for.
    calendar->set_contract_choices(page_contracts(*page));
    calendar->refresh_grid();

    // The callbacks are stored in objects that can be destroyed in either order. These pointers
    // become null with their object, so a late call finds nothing and returns.
    const QPointer<PaymentsPage> alive_page(page);
    const QPointer<PaymentCalendar> alive_calendar(calendar);
    calendar->payments_changed = [alive_page] {
        if (!alive_page)
            return;
        alive_page->load_payments();
    };
    page->payments_changed_by_form = [alive_calendar] {
        if (alive_calendar)
            alive_calendar->refresh_grid();
    };
    // One slot shared by two callbacks: opening the bulk window stores it here and leaving the
    // page closes it from here. The QPointer inside becomes null when the user closes the window
    // first.
    const auto bulk_window = std::make_shared<QPointer<BulkPaymentsDialog>>();
    // A page can be left without being destroyed, so its windows are closed here and not just in
    // destructors.
    page->page_left = [alive_calendar, bulk_window] {
        if (alive_calendar && alive_calendar->month_window())
            alive_calendar->month_window()->close();
        if (*bulk_window)
            (*bulk_window)->close();
    };
    page->set_open_bulk([alive_page, alive_calendar, bulk_window, &dialogs] {
        if (!alive_page)
            return;
        BulkPaymentsDialog* window = open_bulk_payment_dialog(
            alive_page->window(), dialogs,
            [alive_page] {
                // The page reads its contracts again before the window opens, so one added
                // meanwhile can be chosen.
                alive_page->load_contracts();
                return page_contracts(*alive_page);
            },
            [alive_page, alive_calendar] {
                if (alive_page) {
                    alive_page->load_payments();
                }
                if (alive_calendar)
                    alive_calendar->refresh_grid();
            });
        // The window lives over the main window; it goes with the page.
        QObject::connect(alive_page, &QObject::destroyed, window, &QWidget::close);
        *bulk_window = window;
    });
    return calendar;
}

// Used when the page's contracts may have changed. It reads the page's present list and does not
// load it, so the page has to be up to date first. A page without a calendar is left alone.
void refresh_payment_calendar(PaymentsPage* page) {
    auto* calendar = page->calendar_slot()->findChild<PaymentCalendar*>();
    if (!calendar)
        return;
    calendar->set_contract_choices(page_contracts(*page));
    calendar->refresh_grid();
}

} // namespace ui
