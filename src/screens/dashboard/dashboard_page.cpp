/*
 * Builds the start page of the program from one set of figures. The constructor loads them into
 * m_data and build() then lays out header, figure cards, charts, lists and quick actions from that
 * copy, so the loading has to come first. The widgets are not updated afterwards: refresh() goes
 * through show_dashboard(), which loads the figures anew and mounts a new page, while
 * refresh_page() just tells whether the figures still hold. Button handlers run inside
 * run_guarded(), which turns a failure into an error dialog. The charts are free functions over a
 * QPainter, and ChartCanvas calls them at each repaint with values copied when the page was built.
 */
#include "screens/dashboard/dashboard_page.h"

#include "app/application.h"
#include "app/dialogs.h"
#include "app/theme.h"
#include "base/formats.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "core/oversight/figures_ahead.h"
#include "database/db.h"
#include "screens/common/overview_widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ui {
namespace {

// Tied to the number of items the core keeps, so the table's limit follows when that constant
// changes.
const int OVERDUE_SHOWN = core::OVERDUE_ITEMS_KEPT;
const int EXPIRING_SHOWN = 6;

QFont chart_font(int point_size, bool bold = false) {
    QFont font(font_family());
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QString money(double value) {
    return core::format_money(value);
}

QString percent_one_decimal(double value) {
    return core::shown_percent(value, 1);
}

// Plain text format keeps a property or tenant name containing "<" or "&" from being read as
// markup. The caller's style comes after the base one, so it can override it, as the failure
// notice does with its own background and border. The label has no parent until a layout takes it.
QLabel* text_label(const QString& text, const QString& name, const QString& style) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet("font-family: 'Segoe UI'; background: transparent; border: none; " +
                         style);
    return label;
}

// Centres `text` on the point (x, y).
void draw_centred(QPainter& painter, double x, double y, const QString& text) {
    // The metrics come from the painter's current font, so callers set the font before they call.
    // The box reaches 1000 to each side of x, far wider than the chart texts, so the text is
    // centred without being cut to a column's width.
    const QFontMetricsF metrics(painter.font());
    const QRectF box(x - 1000, y - metrics.height() / 2, 2000, metrics.height());
    painter.drawText(box, Qt::AlignCenter, text);
}

// Puts two parentless widgets side by side and makes them children of the row. With shares 2 and
// 1, the left one gets two thirds of the width left after margins and spacing.
QWidget* row_of_columns(const QString& name, QWidget* left, QWidget* right, int left_share,
                        int right_share, const QMargins& margins) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(8);
    // Ignoring the size hints lets the shares decide the widths; otherwise a long name or a wide
    // table would push its column past its share. The vertical policy is kept, because
    // build_lists() sets one on purpose.
    for (QWidget* column : {left, right})
        column->setSizePolicy(QSizePolicy::Ignored, column->sizePolicy().verticalPolicy());
    layout->addWidget(left, left_share);
    layout->addWidget(right, right_share);
    return row;
}

} // namespace

// Whole-number text for axis marks and bar labels. NaN and infinity become 0, and in the default
// rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
QString chart_amount_text(double value) {
    if (!std::isfinite(value))
        value = 0.0;
    const double whole = std::nearbyint(value); // ties to even
    return core::shown_number(whole, 0);
}

// Draws the value axis, then one bar per value with its amount above and its month below. Labels
// and values are paired by index. The painter's state is saved on entry and restored on both ways
// out.
void draw_bar_chart(QPainter& painter, const QSize& size, const QStringList& labels,
                    const std::vector<double>& values) {
    // Sizes below 500 by 220 are raised to that minimum, so in a narrower widget the right part of
    // the chart falls outside instead of the bars being squeezed together.
    const double w = std::max(size.width(), 500);
    const double h = std::max(size.height(), 220);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false); // crisp grid lines and bars
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(0, 0, std::max(w, double(size.width())), h), colors::card);
    // The 72 is 52 on the left for the axis amounts plus 20 on the right; the 68 is 20 above the
    // plot plus 48 below it for the labels. The numbers 52 and 20 return in the coordinates below
    // and have to change together with these.
    const double plot_width = w - 72;
    const double plot_height = h - 68;
    // Has to come before the axis is worked out: max_element on an empty vector gives an iterator
    // that must not be dereferenced.
    if (values.empty()) {
        painter.setFont(chart_font(10));
        painter.setPen(colors::muted);
        draw_centred(painter, w / 2, h / 2, core::tr_text("Δεν υπάρχουν δεδομένα εισπράξεων."));
        painter.restore();
        return;
    }
    // The axis counts in round whole steps up to the highest bar: never a mark twice.
    const QVector<double> marks =
        core::axis_marks(*std::max_element(values.begin(), values.end()), 4, true);
    // The scale of both grid and bars. It is used as a divisor, so the marks must not be empty and
    // the last one must be above zero, also when the values are all 0.
    const double top = marks.last();

    painter.setFont(chart_font(8));
    for (const double mark : marks) {
        // Painter coordinates grow downwards, so larger marks get a smaller y. At a height of 250
        // the plot is 182 high: mark 0 lies at y = 202, half of the top mark at 111 and the top
        // mark at 20.
        const double y = 20 + plot_height - plot_height * mark / top;
        painter.setPen(QPen(colors::border, 1));
        painter.drawLine(QPointF(52, y), QPointF(w - 20, y));
        painter.setPen(colors::muted);
        const QRectF box(0, y - 10, 52 - 8, 20);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, chart_amount_text(mark));
    }

    // Each value gets an equal slot with its bar in the middle. At a width of 500 and six values a
    // slot is 428 / 6 = 71.3 and the bar 41.4 wide; on wider charts the bar stops at 42 and the
    // gaps grow instead.
    const double slot = plot_width / double(std::max<size_t>(values.size(), 1));
    const double bar_width = std::min(42.0, slot * 0.58);
    for (size_t k = 0; k < values.size(); ++k) {
        const double value = values[k];
        const double centre = 52 + slot * double(k) + slot / 2;
        const double bar_height = plot_height * value / top;
        const double base = 20 + plot_height;
        // A zero or negative value gets no rectangle and, by the next check, no amount either; its
        // month label is still drawn.
        if (bar_height > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors::blue);
            painter.drawRect(
                QRectF(centre - bar_width / 2, base - bar_height, bar_width, bar_height));
        }
        if (value > 0) {
            painter.setFont(chart_font(8, true));
            painter.setPen(colors::text);
            // The amount sits 9 above the bar. A bar that reaches the top mark ends at y = 20 and
            // puts its amount at 11; the lower bound of 10 keeps text from leaving the upper edge
            // if a bar goes higher.
            draw_centred(painter, centre, std::max(base - bar_height - 9, 10.0),
                         chart_amount_text(value));
        }
        // With fewer labels than values the remaining bars stay unlabelled rather than reading
        // past the end of the list.
        if (k < size_t(labels.size())) {
            painter.setFont(chart_font(8));
            painter.setPen(colors::muted);
            draw_centred(painter, centre, h - 25, labels.at(int(k)));
        }
    }
    painter.restore();
}

// Draws a grey ring, lays a green arc over it for the rented share, and writes the percentage and
// the counts in the middle.
void draw_occupancy_chart(QPainter& painter, const QSize& size, int rented, int total) {
    const double w = std::max(size.width(), 320);
    const double h = std::max(size.height(), 210);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(0, 0, w, h), colors::card);
    const QPointF centre(w / 2, h / 2 - 4);
    // Taken from the shorter side so the ring fits both ways. The 18 wide pen is centred on this
    // radius, so the ring reaches 9 further out: at 320 by 250 the radius is 77.5 and the outer
    // edge 86.5.
    const double radius = std::min(w, h) * 0.31;
    const double percentage = core::occupancy_rate(rented, total);
    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    painter.setBrush(Qt::NoBrush);
    // Flat caps matter for the green arc, which uses the same pen shape: round or square ones
    // would extend past its ends and show more than the real share.
    painter.setPen(QPen(colors::border, 18, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise. So 90
    // * 16 starts at twelve o'clock and a negative span runs clockwise: 75% is 270 degrees, a span
    // of -4320.
    if (percentage > 0) {
        painter.setPen(QPen(colors::green, 18, Qt::SolidLine, Qt::FlatCap));
        // From the top, clockwise.
        painter.drawArc(ring, 90 * 16, -int(std::lround(360.0 * percentage / 100.0 * 16)));
    }
    painter.setPen(colors::title);
    painter.setFont(chart_font(22, true));
    draw_centred(painter, centre.x(), centre.y() - 8, percent_one_decimal(percentage));
    painter.setPen(colors::muted);
    painter.setFont(chart_font(9));
    // The counts go in before the translation, so tr_text receives the finished sentence, such as
    // "3 από 4 ακίνητα", and not the pattern with its placeholders.
    draw_centred(painter, centre.x(), centre.y() + 20,
                 core::tr_text(QString("%1 από %2 ακίνητα").arg(rented).arg(total)));
    painter.restore();
}

// A widget of fixed height whose content comes from the given function; the layout decides its
// width. The function is called at each repaint, so whatever it captures must live as long as the
// canvas.
ChartCanvas::ChartCanvas(const QString& name, Draw draw, QWidget* parent)
    : QWidget(parent), m_draw(std::move(draw)) {
    setObjectName(name);
    setFixedHeight(250);
    setMinimumWidth(0);
    // Promises Qt that paintEvent() covers the whole widget, so Qt does not clear it beforehand.
    // The fill at the start of paintEvent() keeps that promise whatever area the drawing function
    // covers.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors::card);
    m_draw(painter, size());
}

// Returns a parentless card holding just its heading. Callers add their content by casting
// card->layout() to QVBoxLayout without a check, so the outer layout has to stay of that type.
QFrame* create_section_card(const QString& name, const QString& title, const QString& subtitle) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // Selecting by object name keeps the border on this frame; a plain QFrame rule would also
    // reach the labels and panels inside it, since QLabel is a QFrame too.
    card->setStyleSheet(
        QString("QFrame#%1 { background: #ffffff; border: 1px solid #e2e8f0; }").arg(name));
    auto* layout = new QVBoxLayout(card);
    // One pixel on each side keeps the content from covering the card's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 14, 16, 8);
    header->setSpacing(2);
    header->addWidget(
        text_label(title, name + "_title", "font-size: 12pt; font-weight: bold; color: #0f172a;"));
    if (!subtitle.isEmpty())
        header->addWidget(
            text_label(subtitle, name + "_subtitle", "font-size: 8pt; color: #64748b;"));
    layout->addLayout(header);
    return card;
}

QFrame* create_dashboard_card(const QString& name, const QString& title, const QString& value,
                              const QString& description, const QColor& accent) {
    return figure_card(name, title, value, description, accent, {17, 14, 21, 5, 2});
}

// Returns a parentless card with title, description and one button that runs the command.
QFrame* create_quick_action(const QString& name, const QString& title, const QString& description,
                            const QString& button_text, const std::function<void()>& command) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(
        QString("QFrame#%1 { background: #ffffff; border: 1px solid #e2e8f0; }").arg(name));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 15, 18, 15);
    layout->setSpacing(0);
    layout->addWidget(
        text_label(title, name + "_title", "font-size: 10pt; font-weight: bold; color: #0f172a;"));
    layout->addSpacing(6);
    auto* text = text_label(description, name + "_description", "font-size: 8pt; color: #64748b;");
    wrap_label(text, 250);
    layout->addWidget(text);
    layout->addSpacing(12);
    auto* button =
        solid_button(button_text, name + "_button", colors::blue, colors::blue_dark, 9, 13, 7);
    // The command is copied into the connection, so the caller's object may go away; it must hold
    // a callable, since calling an empty std::function throws. With the card as context, the
    // connection ends when the card is destroyed.
    QObject::connect(button, &QPushButton::clicked, card, [command] { command(); });
    layout->addWidget(button, 0, Qt::AlignLeft);
    return card;
}

// The content area is kept besides the parent because refresh() needs it to mount the next page.
// If loading throws, nothing has been built and the exception goes to whoever creates the page.
DashboardPage::DashboardPage(QWidget* content_area, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_area(content_area), m_context(context) {
    setObjectName("dashboard_page");
    m_data = core::load_dashboard_data();
    build();
}

// Besides painting, uses the first paint as the signal that the page is really on the screen. The
// flag is set before the work is queued, so later repaints do not queue it again. The zero timer
// lets this paint event finish first and, having the page as context, is dropped if the page is
// destroyed before it fires.
void DashboardPage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // In the program itself, once this page is on the screen, the figures of the pages opened
    // next are computed on a worker thread, so that their first opening finds them kept (the
    // program's application object is what waits for that work at its end). Asked for after
    // the first paint, not before it, the work never holds up the dashboard at start-up.
    if (qobject_cast<Application*>(qApp))
        QTimer::singleShot(0, this, [] {
            // This runs straight from the event loop, and Qt does not support exceptions passing
            // through it, so nothing may leave the lambda.
            try {
                core::compute_figures_ahead(core::database_file(), core::today(),
                                            core::get_language());
            } catch (...) {
                // Nothing is lost: each page computes its figures when it opens.
            }
        });
}

// Runs the action of a button and shows the message of a std::exception in a dialog over the page,
// reading its text as UTF-8. Exceptions of other types are passed on.
void DashboardPage::run_guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        m_context.dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
    }
}

void DashboardPage::refresh() {
    // The new page loads its figures before it is mounted, so when the loading throws,
    // mount_page() is not reached and the error dialog appears over the present page.
    run_guarded([this] { show_dashboard(m_area, m_context); });
}

// True means the page still matches the stored figures and can be shown as it is. On false nothing
// has been changed here: m_data and the widgets keep the old figures, and a new page is needed to
// show the others.
bool DashboardPage::refresh_page() {
    // Everything the page shows is drawn from its figures (and the day and the language,
    // for which the window builds it again).
    return core::load_dashboard_data() == m_data;
}

// Without an open_page callback in the context a click does nothing; the check is needed because
// calling an empty callback would throw.
void DashboardPage::open_payments() {
    run_guarded([this] {
        if (m_context.open_page)
            m_context.open_page("payments");
    });
}

void DashboardPage::build() {
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the grey set on the next line would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("QWidget#dashboard_page { background: #f1f5f9; }");
    QVBoxLayout* layout = build_scroll_page(this);
    layout->addWidget(build_header());
    // Incomplete figures do not stop the page: the sections below are still built from what was
    // loaded, and this notice warns that some of it is absent. The failure's own text goes into
    // the tooltip.
    if (!m_data.complete) {
        auto* notice = text_label(tr("Ορισμένα στοιχεία δεν φορτώθηκαν."), "failure_notice",
                                  "font-size: 9pt; font-weight: bold; color: #b91c1c;"
                                  " background: #fef2f2; border: 1px solid #fecaca;"
                                  " padding: 6px 10px;");
        notice->setToolTip(m_data.failure);
        // The holder carries the outer margins. Set on the notice itself, they would lie inside
        // its coloured border and not around it.
        auto* holder = new QWidget;
        auto* holder_layout = new QHBoxLayout(holder);
        holder_layout->setContentsMargins(32, 0, 32, 6);
        holder_layout->addWidget(notice);
        layout->addWidget(holder);
    }
    layout->addWidget(build_cards());
    layout->addWidget(build_charts());
    layout->addWidget(build_lists());
    auto* heading = text_label(tr("Γρήγορες ενέργειες"), "quick_actions_heading",
                               "font-size: 14pt; font-weight: bold; color: #0f172a;");
    heading->setContentsMargins(32, 18, 0, 10);
    layout->addWidget(heading);
    layout->addWidget(build_quick_actions());
    // Takes the spare height of a tall window, so the sections stay together at the top instead of
    // being spread apart.
    layout->addStretch(1);
}

QWidget* DashboardPage::build_header() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(32, 26, 32, 10);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(text_label(tr("Πίνακας Ελέγχου"), "page_title",
                                "font-size: 25pt; font-weight: bold; color: #0f172a;"));
    auto* subtitle =
        text_label(tr("Ζωντανή οικονομική εικόνα, οφειλές, εισπράξεις και κατάσταση μισθώσεων."),
                   "page_subtitle", "font-size: 11pt; color: #64748b;");
    // On a narrow page the line wraps beside the buttons instead of pushing them out.
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // The texts take all spare width, which keeps the two buttons at the right edge at their own
    // size.
    row->addLayout(texts, 1);
    auto* record = solid_button(tr("+  Καταχώρηση Πληρωμής"), "record_payment_button",
                                colors::green, colors::green_dark, 12, 20, 10);
    connect(record, &QPushButton::clicked, this, &DashboardPage::open_payments);
    row->addWidget(record, 0, Qt::AlignVCenter);
    auto* refresh =
        solid_button(tr("Ανανέωση"), "refresh_button", colors::blue, colors::blue_dark, 9, 15, 8);
    connect(refresh, &QPushButton::clicked, this, &DashboardPage::refresh);
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DashboardPage::build_cards() {
    // Four to a row where they fit; on a narrower page they wrap rather than cut a figure.
    auto* box = new CardFlow(4);
    box->setObjectName("dashboard_cards");
    QGridLayout* grid = box->grid();
    grid->setContentsMargins(24, 6, 24, 4);
    grid->setSpacing(8);
    // One entry per card, in display order, with the amounts already turned into text; the name
    // becomes the card's object name. The expiry count is the full number of contracts, while the
    // list further down stops at EXPIRING_SHOWN: with nine expiring, the card says 9 and the list
    // shows six.
    const struct {
        const char* name;
        QString title;
        QString value;
        QString description;
        QColor accent;
    } cards[] = {
        {"expected_card", tr("Αναμενόμενα μήνα"), money(m_data.expected_current_month),
         tr("Σύνολο ισχυόντων μισθωμάτων τρέχοντος μήνα"), colors::purple},
        {"received_card", tr("Εισπράξεις μήνα"), money(m_data.received_current_month),
         tr("Ποσοστό είσπραξης") + " " + percent_one_decimal(core::collection_rate(m_data)),
         colors::green},
        {"outstanding_card", tr("Ανοιχτό υπόλοιπο"), money(m_data.outstanding_total),
         tr("Ενεργές μισθώσεις έως σήμερα και οφειλές ληγμένων"), colors::red},
        {"active_card", tr("Ενεργά συμφωνητικά"), core::shown_number(m_data.active_contracts, 0),
         tr("Συμφωνητικά σε ισχύ σήμερα"), colors::cyan},
        {"partial_card", tr("Μερικές πληρωμές"), core::shown_number(m_data.partial_count, 0),
         tr("Μήνες με πληρωμή αλλά υπόλοιπο"), colors::orange},
        {"unpaid_card", tr("Ανεξόφλητοι μήνες"), core::shown_number(m_data.unpaid_count, 0),
         tr("Μήνες χωρίς καταχωρημένη πληρωμή"), colors::red},
        {"expiring_card", tr("Λήξεις 30 ημερών"), core::shown_number(double(m_data.expiring_contracts.size()), 0),
         tr("Συμφωνητικά που λήγουν σύντομα"), colors::blue},
    };
    for (const auto& card : cards) {
        QFrame* frame =
            create_dashboard_card(card.name, card.title, card.value, card.description, card.accent);
        // With the width hint ignored, the cards share the grid's width evenly and a long amount
        // cannot widen its own column.
        frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box->add_card(frame);
    }
    return box;
}

// Builds the two chart cards and places them two to one, the bars getting the wider part.
QWidget* DashboardPage::build_charts() {
    auto chart_card = [](QFrame* card, QWidget* canvas) {
        auto* body = new QVBoxLayout;
        body->setContentsMargins(12, 0, 12, 12);
        body->addWidget(canvas);
        // Valid because create_section_card() gives its cards a QVBoxLayout; the canvas goes in
        // below the heading.
        static_cast<QVBoxLayout*>(card->layout())->addLayout(body);
        return card;
    };
    // Local copies, captured by value below, so the drawing functions own their data and do not
    // reach back into the page when they repaint.
    const QStringList labels = m_data.monthly_chart_labels;
    const std::vector<double> values = m_data.monthly_chart_values;
    auto* bars = new ChartCanvas("bar_chart", [labels, values](QPainter& p, const QSize& s) {
        draw_bar_chart(p, s, labels, values);
    });
    const int rented = m_data.rented_properties;
    const int total = m_data.total_properties;
    auto* ring = new ChartCanvas("occupancy_chart", [rented, total](QPainter& p, const QSize& s) {
        draw_occupancy_chart(p, s, rented, total);
    });
    QFrame* left =
        chart_card(create_section_card("receipts_chart_card", tr("Εισπράξεις τελευταίων 6 μηνών"),
                                       tr("Σύνολο καταχωρημένων πληρωμών ανά μήνα")),
                   bars);
    QFrame* right =
        chart_card(create_section_card("occupancy_chart_card", tr("Πληρότητα ακινήτων"),
                                       tr("Αναλογία ενοικιασμένων προς όλα τα ακίνητα")),
                   ring);
    return row_of_columns("charts_row", left, right, 2, 1, QMargins(32, 12, 32, 8));
}

// Places the table of overdue amounts beside a column with the expirations and the top properties.
QWidget* DashboardPage::build_lists() {
    QFrame* overdue_card =
        create_section_card("overdue_card", tr("Οφειλές που χρειάζονται προσοχή"),
                            tr("Οι παλαιότερες ανεξόφλητες ή μερικώς εξοφλημένες υποχρεώσεις"));
    auto* table = new ModelTable({{"Μήνας", 75, ColumnKind::UserData},
                                  {"Ακίνητο", 190, ColumnKind::UserData},
                                  {"Ενοικιαστής", 160, ColumnKind::UserData},
                                  {"Οφειλή", 90, ColumnKind::UserData},
                                  {"Πληρωμένο", 90, ColumnKind::UserData},
                                  {"Υπόλοιπο", 90, ColumnKind::UserData}},
                                 8);
    table->setObjectName("overdue_table");
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    share_width(table, {1, 2});
    std::vector<TableRow> rows;
    // Takes the items from the front in the order they were loaded, so showing the oldest debts
    // first depends on the list already being sorted that way.
    for (const core::OverdueItem& item : m_data.overdue_items) {
        if (int(rows.size()) == OVERDUE_SHOWN)
            break;
        // The colour tells the two cases apart: yellow for a month paid in part, red for the
        // others. The balance is the loaded one and is not worked out again here.
        rows.push_back({{item.month_text, item.property, item.tenant, money(item.expected),
                         money(item.paid), money(item.balance)},
                        item.partial ? colors::yellow_bg : colors::red_bg});
    }
    table->set_rows(std::move(rows));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->addWidget(table);
    static_cast<QVBoxLayout*>(overdue_card->layout())->addLayout(body);
    // Maximum keeps the card from growing beyond the height its table asks for. Together with the
    // top alignment set below, a short table leaves free space under the card when the right
    // column is taller.
    overdue_card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);

    auto* right = new QWidget;
    auto* stack = new QVBoxLayout(right);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(build_expirations());
    stack->addWidget(build_top_properties());
    stack->addStretch(1);
    auto* row = row_of_columns("lists_row", overdue_card, right, 2, 1, QMargins(32, 8, 32, 8));
    static_cast<QHBoxLayout*>(row->layout())->setAlignment(overdue_card, Qt::AlignTop);
    return row;
}

QWidget* DashboardPage::build_expirations() {
    QFrame* card = create_section_card("expirations_card", tr("Λήξεις συμφωνητικών"),
                                       tr("Επόμενες 30 ημέρες"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 14);
    body->setSpacing(3);
    if (m_data.expiring_contracts.empty()) {
        auto* empty = text_label(tr("Δεν υπάρχουν λήξεις στις επόμενες 30 ημέρες."),
                                 "expirations_empty", "font-size: 9pt; color: #64748b;");
        wrap_label(empty, 280);
        body->addWidget(empty);
    }
    int shown = 0;
    for (const core::ExpiringContract& contract : m_data.expiring_contracts) {
        // Compares before it counts: the panels are made while shown is 0 to 5, and the seventh
        // contract finds 6 and ends the loop.
        if (shown++ == EXPIRING_SHOWN)
            break;
        auto* panel = new QFrame;
        panel->setObjectName("expiring_item");
        panel->setAttribute(Qt::WA_StyledBackground, true);
        panel->setStyleSheet("QFrame#expiring_item { background: #eff6ff; border: none; }");
        auto* lines = new QVBoxLayout(panel);
        lines->setContentsMargins(10, 8, 10, 8);
        lines->setSpacing(1);
        auto* property = text_label(contract.property, "expiring_property",
                                    "font-size: 8pt; font-weight: bold; color: #0f172a;");
        wrap_label(property, 260);
        lines->addWidget(property);
        lines->addWidget(text_label(contract.tenant + " • " + core::date_text(contract.end_date),
                                    "expiring_detail", "font-size: 8pt; color: #64748b;"));
        body->addWidget(panel);
    }
    static_cast<QVBoxLayout*>(card->layout())->addLayout(body);
    return card;
}

// Numbers the properties in the order they were loaded. There is no limit here, so the length of
// the list is decided where the figures are made.
QWidget* DashboardPage::build_top_properties() {
    QFrame* card = create_section_card("top_properties_card", tr("Top ακίνητα"),
                                       tr("Βάσει συνολικών εισπράξεων"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 14);
    body->setSpacing(4);
    if (m_data.top_properties.empty())
        body->addWidget(text_label(tr("Δεν υπάρχουν ακόμη δεδομένα."), "top_properties_empty",
                                   "font-size: 9pt; color: #64748b;"));
    int position = 0;
    for (const core::TopProperty& property : m_data.top_properties) {
        auto* line = new QWidget;
        line->setObjectName("top_property");
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* rank = text_label(QString::number(++position) + ".", "top_property_rank",
                                "font-size: 9pt; font-weight: bold; color: #2563eb;");
        // The same fixed width for each rank makes the names start at one position, whether the
        // rank reads "1." or "10.".
        rank->setFixedWidth(rank->fontMetrics().horizontalAdvance("000") + 4);
        row->addWidget(rank, 0, Qt::AlignTop);
        auto* text =
            text_label(property.property, "top_property_text", "font-size: 8pt; color: #334155;");
        wrap_label(text, 190);
        // The name takes the spare width and may wrap, which pushes the amount to the right edge;
        // top alignment keeps rank and amount level with its first line.
        row->addWidget(text, 1, Qt::AlignTop);
        row->addWidget(text_label(money(property.amount), "top_property_amount",
                                  "font-size: 8pt; font-weight: bold; color: #0f172a;"),
                       0, Qt::AlignTop | Qt::AlignRight);
        body->addWidget(line);
    }
    static_cast<QVBoxLayout*>(card->layout())->addLayout(body);
    return card;
}

QWidget* DashboardPage::build_quick_actions() {
    auto* box = new QWidget;
    box->setObjectName("quick_actions");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(24, 0, 24, 24);
    row->setSpacing(8);
    // Makes the click handler for one page key. The key is kept as a bare pointer and read when
    // the click comes, so it must outlive this method; string literals, as passed below, do.
    auto open = [this](const char* key) {
        return [this, key] {
            run_guarded([this, key] {
                if (m_context.open_page)
                    m_context.open_page(key);
            });
        };
    };
    QFrame* properties = create_quick_action("properties_action", core::tr("properties"),
                                             tr("Πρόσθεσε ή επεξεργάσου ένα ακίνητο."),
                                             tr("Άνοιγμα ακινήτων"), open("properties"));
    QFrame* contracts = create_quick_action("contracts_action", core::tr("contracts"),
                                            tr("Δημιούργησε συμφωνητικό ή ενημέρωσε τους όρους."),
                                            tr("Άνοιγμα συμφωνητικών"), open("contracts"));
    for (QFrame* card : {properties, contracts}) {
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(card, 1);
    }
    return box;
}

// Creates the page under the host of the content area and then mounts it there. Both the first
// display and refresh() can use it, since it needs nothing from an earlier page.
QWidget* show_dashboard(QWidget* content_area, const PageContext& context) {
    auto* page = new DashboardPage(content_area, context, page_host(content_area));
    mount_page(content_area, page);
    return page;
}

} // namespace ui
