/*
 * Builds the page on which rent payments are entered, corrected, deleted, searched and receipted,
 * and carries its reads and writes to the database. The constructor reads the bank links and lays
 * out the widgets; show_payments then reads the contracts, attaches the calendar, empties the form
 * and loads the history, in that order. m_selected_payment_id is the state the handlers share:
 * empty, saving inserts a payment; set, saving updates that one. The form knows a contract by its
 * label, so load_contracts must have filled the label maps before a payment can be validated or
 * loaded. After a completed save or deletion the form is cleared, the history read again and
 * payments_changed_by_form called.
 */
#include "screens/payments/payments_page.h"

#include "screens/common/page_kit.h"

#include "screens/common/bin_delete.h"

#include "app/platform/desktop.h"
#include "app/dialogs.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "core/documents/receipts.h"
#include "core/oversight/tax_rules.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/owners.h"
#include "database/rent.h"
#include "screens/bank/bank_window.h"
#include "screens/common/code_combo.h"
#include "screens/common/date_entry.h"
#include "screens/common/overview_widgets.h"
#include "screens/common/record_form.h"
#include "screens/page.h"
#include "screens/payments/payment_calendar.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOption>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace ui {

// In calendar order, so month m is at index m - 1: April (4) is at index 3.
const QStringList GREEK_MONTHS_SHORT = {"Ιαν",  "Φεβ", "Μαρ", "Απρ", "Μάι", "Ιουν",
                                        "Ιουλ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"};

// Codes, not words for display. clear_form chooses bank_deposit, so that one must stay in the
// list, and load_selected_payment compares stored payments with it: a code taken out here makes
// payments that carry it show their stored text as an extra choice.
const QStringList PAYMENT_METHODS = {"bank_deposit",   "cash",          "card",
                                     "standing_order", "bank_transfer", "other"};

namespace {

// Every contract's label in the form's drop-down ("#<id> | <code> - <address> | <tenant>"),
// highest identifier first, with its identifier.
struct ContractLabels {
    // labels[i] belongs to ids[i]: both lists get one entry per contract, and load_contracts walks
    // them with one index.
    QStringList labels;
    QVector<qint64> ids;
};

// Builds the labels from a single joined query. The joins are inner ones, so a contract whose
// property or tenant row is missing gets no label and cannot be chosen in the form. The result is
// kept for a state of the database file, so it must depend on the database alone: a label made
// with the interface language or today's date would go on being shown after these had changed.
ContractLabels read_contract_labels(core::Connection& connection) {
    ContractLabels result;
    // Where tenants has no company_name column, a literal NULL takes its place in the query, so
    // the statement stays valid and columns 0 to 4 keep their meaning.
    const bool has_company = core::column_exists(connection, "tenants", "company_name");
    core::Statement row(
        connection,
        QStringLiteral("SELECT c.id, pr.code, pr.address, t.full_name, %1 "
                       "FROM contracts c "
                       "JOIN properties pr ON pr.id = c.property_id "
                       "JOIN tenants t ON t.id = c.tenant_id "
                       "ORDER BY c.id DESC")
            .arg(has_company ? QStringLiteral("t.company_name") : QStringLiteral("NULL")));
    // NULL reads as empty text, so a contract with an incomplete property or tenant still gets its
    // label.
    const auto text = [&row](int column) {
        return row.is_null(column) ? QString() : row.text(column);
    };
    while (row.step()) {
        const qint64 id = row.integer(0);
        QString tenant = text(3);
        // A tenant T with company C becomes "T - C"; without a company the name stands alone, with
        // no dash left over.
        if (!text(4).isEmpty())
            tenant += QStringLiteral(" - ") + text(4);
        // One arg call with all four values fills the places in a single pass, so a "%1" typed
        // into an address or a name stays as it is. Contract 12 with code K3, address Main 5 and
        // tenant T gives "#12 | K3 - Main 5 | T". The identifier at the front keeps labels
        // distinct, which the map from label to identifier in load_contracts relies on.
        result.labels << QStringLiteral("#%1 | %2 - %3 | %4")
                             .arg(QString::number(id), text(1), text(2), tenant);
        result.ids << id;
    }
    return result;
}

constexpr int ROW_HEIGHT = 30;
// The quotes are part of the value, as it is pasted into style sheets as it stands. A QFont takes
// a family name without them, so styled_label asks font_family() instead.
const char* const FONT = "'Segoe UI'";

// Gives bare declarations without a selector, ended by a semicolon, so the result can be a label's
// whole sheet or be joined with further declarations, as create_form_label does. 9 points, bold
// and black end in "font-size: 9pt; font-weight: bold; color: #000000;".
QString text_style(int points, bool bold, const QColor& color) {
    return QStringLiteral("font-family: %1; font-size: %2pt; font-weight: %3; color: %4;")
        .arg(FONT)
        .arg(points)
        .arg(bold ? "bold" : "normal", color.name());
}

// The label is made without a parent: the layout it is added to passes it to the widget that
// layout serves, which owns it from then on. `name` may be null, and the label then has no object
// name.
QLabel* styled_label(const QString& text, int points, bool bold, const QColor& color,
                     const char* name = nullptr) {
    auto* label = new QLabel(text);
    // By default a QLabel guesses whether its text is markup; plain text shows a "<" as typed.
    label->setTextFormat(Qt::PlainText);
    // Font and palette rather than a sheet of its own, which costs far more to style.
    QFont font(font_family());
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (name)
        label->setObjectName(name);
    return label;
}

// A flat button: background, background while pressed, text colour, size, weight, padding.
void style_button(QPushButton* button, const QColor& background, const QColor& pressed,
                  const QColor& text, int points, bool bold, int pad_x, int pad_y) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The first arg call fills %1 to %3 together; each later one fills the lowest number left, so
    // their order must follow the numbers: font, size, weight, pad_x, pad_y. A sheet names the
    // vertical padding first, hence %8 before %7: pad_x 10 and pad_y 6 give "padding: 6px 10px".
    // The sheet replaces the button's earlier one whole, so set_edit_mode can restyle the save
    // button as often as it likes.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none;"
                                         " font-family: %4; font-size: %5pt; font-weight: %6;"
                                         " padding: %8px %7px; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:disabled { background: #94a3b8; }")
                              .arg(background.name(), pressed.name(), text.name())
                              .arg(FONT)
                              .arg(points)
                              .arg(bold ? "bold" : "normal")
                              .arg(pad_x)
                              .arg(pad_y));
}

QPushButton* make_button(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    return button;
}

// The amount as the payment form shows a stored one: the shortest decimal text with a point,
// a whole amount keeping ".0" (500 -> "500.0", 518.4 -> "518.4"); empty for zero.
QString stored_amount_text(double amount) {
    // Infinity and NaN leave here as Qt writes them, so the ".0" below is not added to a text that
    // is no decimal number.
    if (amount == 0.0 || !std::isfinite(amount))
        return amount == 0.0 ? QString() : QString::number(amount);
    // The fewest digits that still identify this double, so 518.4 does not show its binary
    // remainder. A text with an exponent gets no ".0", which after the exponent would no longer
    // make a number.
    QString text = QString::number(amount, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}


} // namespace

// Gives the window its size and centres it by the screen's size: 800 x 600 on 1920 x 1080 lands at
// 560, 240. Where the window is wider or higher than the screen, that coordinate is 0 instead of a
// negative one, so the title bar does not start above the top edge. A null window is ignored.
void center_window(QWidget* window, int width, int height) {
    if (!window)
        return;
    // Handles waiting events first, so that a queued layout or show event does not undo the size
    // set below. Any queued handler can run inside this call, so a caller must not be halfway
    // through a change of its own state.
    QCoreApplication::processEvents();
    if (QLayout* layout = window->layout())
        layout->activate();
    window->resize(width, height);
    const QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(width, height);
    // Halves and rounds down, below zero too: 481 gives 240, -5 gives -3. The std::max around each
    // use turns the negative results into 0.
    const auto half_down = [](int value) { return value >= 0 ? value / 2 : (value - 1) / 2; };
    window->move(std::max(0, half_down(area.width() - width)),
                 std::max(0, half_down(area.height() - height)));
}

// ---------------------------------------------------------------------------------------
// The page

PaymentsPage::PaymentsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("payments_page");
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#payments_page, QWidget#payments_canvas,"
                                 " QScrollArea#page_scroll { background: %1; }"
                                 "QLineEdit, QComboBox, QPlainTextEdit { font-family: %2;"
                                 " font-size: 10pt; }")
                      .arg(m_colors.background.name(), FONT));

    try {
        m_bank_links = core::get_bank_links();
    } catch (const core::DbError& error) {
        // Without its links the bank quick-access says there are none.
        m_bank_links.clear();
        // A locked database is remembered here, not reported: load_contracts takes the message,
        // leaves out its own attempt and shows one dialog for both.
        if (error.is_busy())
            m_lock_at_opening = error.message();
    } catch (const std::exception&) {
        m_bank_links.clear();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("page_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The canvas follows the width of the viewport, and scroll bars appear only once it would fall
    // below its minimum size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    // Every part is built in place, under its parent, so that its widgets are styled once.
    auto* canvas = new QWidget(scroll->viewport());
    canvas->setObjectName("payments_canvas");
    auto* layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header(canvas));
    layout->addWidget(build_cards(canvas));

    auto* slot_frame = new QWidget(canvas);
    auto* slot_frame_layout = new QVBoxLayout(slot_frame);
    slot_frame_layout->setContentsMargins(30, 0, 30, 14);
    // The page itself puts nothing in here; show_payments attaches the calendar once the page is
    // mounted and its contracts have been read.
    m_calendar_slot = new QWidget(slot_frame);
    m_calendar_slot->setObjectName("calendar_slot");
    auto* slot_layout = new QVBoxLayout(m_calendar_slot);
    slot_layout->setContentsMargins(0, 0, 0, 0);
    slot_layout->setSpacing(0);
    slot_frame_layout->addWidget(m_calendar_slot);
    layout->addWidget(slot_frame);

    auto* body = new QWidget(canvas);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(30, 0, 30, 25);
    m_splitter = new QSplitter(Qt::Horizontal, body);
    m_splitter->setObjectName("payments_splitter");
    m_splitter->setHandleWidth(6);
    // Dragging the handle can narrow the form or the history down to its minimum, but not make it
    // vanish.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(build_form_card(m_splitter));
    m_splitter->addWidget(build_table_card(m_splitter));
    // Extra width goes to the history: with factor 0 the form keeps the width it has.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({370, 700});
    // Needs m_splitter and m_form_scroll, so it comes after both cards are built. Later calls come
    // from resizeEvent.
    arrange_body();
    body_layout->addWidget(m_splitter);
    layout->addWidget(body);
    layout->addStretch(1);
    scroll->setWidget(canvas);

    set_edit_mode(false);
}

// Puts the form beside the history when the page is at least 1560 px wide and above it otherwise,
// and fixes the splitter's height to match, so that what does not fit is scrolled by the page and
// not squeezed in the splitter. It runs at every resize and therefore returns early when its
// result would be the same.
void PaymentsPage::arrange_body() {
    // Beside the form the history needs about 1150 px to show its figures whole.
    constexpr int side_by_side_width = 1560;
    constexpr int part_height = 520;
    const Qt::Orientation wanted = width() >= side_by_side_width ? Qt::Horizontal : Qt::Vertical;
    // The form's whole height: its fields never scroll inside the page.
    QWidget* form = m_form_scroll->widget();
    QWidget* card = m_form_scroll->parentWidget();
    form->adjustSize();
    const int fields_height = form->sizeHint().height();
    m_form_scroll->setMinimumHeight(fields_height);
    const int form_height = std::max(card->layout()->minimumSize().height(), fields_height);
    // The card's vertical size policy is Ignored, so this minimum is what keeps the splitter from
    // pressing it below the height of its fields.
    card->setMinimumHeight(form_height);
    // The form_height property holds the height last arranged for; unset, it reads as 0, so the
    // first call goes on. Returning here also leaves the handle where the user dragged it, since
    // setSizes below would move it.
    if (m_splitter->orientation() == wanted && m_splitter->height() > 0 &&
        m_splitter->property("form_height").toInt() == form_height)
        return;
    m_splitter->setProperty("form_height", form_height);
    m_splitter->setOrientation(wanted);
    if (wanted == Qt::Horizontal) {
        // The higher of the two counts: a form of 700 px makes both parts 700, one of 400 px still
        // leaves the history its 520.
        const int height = std::max(part_height, form_height);
        m_splitter->setFixedHeight(height);
        m_splitter->setSizes({370, 700});
    } else {
        // Stacked, both heights and the handle add up: a form of 700 px gives 700 + 520 + 6 =
        // 1226.
        m_splitter->setFixedHeight(form_height + part_height + m_splitter->handleWidth());
        m_splitter->setSizes({form_height, part_height});
    }
}

void PaymentsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange_body();
}

// Fills the bank list from m_bank_links, so the constructor has to read them before calling this.
// The list is filled this once; refresh_page declines to reuse a page whose links have changed
// since.
QWidget* PaymentsPage::build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(30, 24, 30, 12);
    layout->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(styled_label(tr("Πληρωμές"), 25, true, m_colors.title, "page_title"), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);

    auto* bank = new QVBoxLayout;
    bank->setSpacing(3);
    auto* bank_row = new QHBoxLayout;
    bank_row->setSpacing(6);
    m_bank_combo = new QComboBox;
    m_bank_combo->setObjectName("bank_combo");
    m_bank_combo->setEditable(false);
    m_bank_combo->setMinimumContentsLength(16);
    m_bank_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_bank_combo->setStyleSheet(QStringLiteral("font-family: %1; font-size: 9pt;").arg(FONT));
    for (const core::BankLink& link : m_bank_links)
        m_bank_combo->addItem(link.name);
    if (m_bank_combo->count() > 0)
        m_bank_combo->setCurrentIndex(0);
    bank_row->addWidget(m_bank_combo);
    auto* bank_button = make_button(tr("Τράπεζα"), "bank_button");
    style_button(bank_button, m_colors.teal, m_colors.teal_dark, Qt::white, 9, true, 10, 6);
    connect(bank_button, &QPushButton::clicked, this,
            [this] { guarded([this] { open_selected_bank(); }); });
    bank_row->addWidget(bank_button);
    bank->addLayout(bank_row);
    bank->addWidget(styled_label(tr("Πρόσθεσε τις τράπεζές σου στις Ρυθμίσεις"), 8, false,
                                 m_colors.muted, "bank_hint"));
    row->addLayout(bank);
    row->addSpacing(28);

    m_bulk_button = make_button(tr("Μαζική Καταχώρηση Πληρωμών"), "bulk_button");
    style_button(m_bulk_button, m_colors.blue, m_colors.blue_dark, Qt::white, 10, true, 14, 8);
    // Stays disabled until set_open_bulk supplies a handler. The click reads m_open_bulk at that
    // moment, so a handler set after the button was built, or replaced later, is the one that
    // runs.
    m_bulk_button->setEnabled(false);
    connect(m_bulk_button, &QPushButton::clicked, this, [this] {
        if (m_open_bulk)
            guarded(m_open_bulk);
    });
    row->addWidget(m_bulk_button, 0, Qt::AlignTop);
    layout->addLayout(row);

    // The subtitle shares its row with the bank statement's button (the review, and from it
    // the month's close), so the header grows no wider.
    auto* subtitle_row = new QHBoxLayout;
    subtitle_row->addWidget(
        styled_label(tr("Καταχώρηση ενοικίων, έλεγχος υπολοίπων και ιστορικό πληρωμών."), 11, false,
                     m_colors.muted, "page_subtitle"));
    subtitle_row->addStretch(1);
    auto* statement_button = make_button(tr("Κίνηση λογαριασμού"), "bank_statement_button");
    style_button(statement_button, m_colors.teal, m_colors.teal_dark, Qt::white, 9, true, 10, 6);
    connect(statement_button, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The callback can be called after this page has been destroyed. The QPointer is null
            // by then, where a captured `this` would dangle.
            const QPointer<PaymentsPage> page(this);
            open_bank_review_window(m_dialogs, window(), [page] {
                if (!page)
                    return;
                // The same two steps that end a save in the form: the history is read again first,
                // then the listener is told.
                page->load_payments();
                if (page->payments_changed_by_form)
                    page->payments_changed_by_form();
            });
        });
    });
    subtitle_row->addWidget(statement_button);
    layout->addLayout(subtitle_row);
    return header;
}

// Hands the label of the figure back through `value`, which must not be null, so that build_cards
// can keep it in a member for show_summary to fill. The accent colours the strip at the left edge.
QWidget* PaymentsPage::create_summary_card(const QString& title, QLabel** value,
                                           const QColor& accent) {
    auto* card = new QFrame;
    card->setObjectName("summary_card");
    card->setStyleSheet(QStringLiteral("QFrame#summary_card { background: %1;"
                                       " border: 1px solid %2; }")
                            .arg(m_colors.card.name(), m_colors.border.name()));
    auto* layout = new QHBoxLayout(card);
    // One pixel on each side leaves the card's border uncovered by the strip and the content.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* strip = new QFrame;
    strip->setFixedWidth(5);
    strip->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(accent.name()));
    layout->addWidget(strip);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(18, 14, 18, 14);
    content->setSpacing(4);
    content->addWidget(styled_label(title, 9, false, m_colors.muted));
    *value = figure_value_label();
    (*value)->setStyleSheet(text_style(21, true, m_colors.title));
    content->addWidget(*value);
    layout->addLayout(content, 1);
    return card;
}

QWidget* PaymentsPage::build_cards(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // 22 px beside the row and 8 px on either side of each card.
    layout->setContentsMargins(30, 0, 30, 14);
    layout->setSpacing(16);
    layout->addWidget(create_summary_card(tr("Εγγραφές πληρωμών"), &m_count_value, m_colors.blue),
                      1);
    layout->addWidget(
        create_summary_card(tr("Συνολικές εισπράξεις"), &m_total_value, m_colors.green), 1);
    layout->addWidget(
        create_summary_card(tr("Εισπράξεις τρέχοντος μήνα"), &m_month_value, QColor("#d97706")), 1);
    m_count_value->setObjectName("count_value");
    m_total_value->setObjectName("total_value");
    m_month_value->setObjectName("month_value");
    // Start figures, shown until the history is read. When show_payments meets a locked database
    // it does not load the history, and they stay.
    m_count_value->setText(QStringLiteral("0"));
    m_total_value->setText(core::format_money(0.0));
    m_month_value->setText(core::format_money(0.0));
    return row;
}

// Takes its gaps from margins in the sheet, because the form's layout has a spacing of 0; that is
// why it does not use styled_label.
QLabel* PaymentsPage::create_form_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(text_style(9, true, m_colors.text) +
                         QStringLiteral(" margin-top: 8px; margin-bottom: 4px;"));
    return label;
}

// Builds the card from top to bottom: heading, fields in a scroll area, and the receipt strip
// beneath, outside that area. The heading and the save button get no text here; set_edit_mode
// supplies both and hides the delete button, so it must run before the page is shown.
QWidget* PaymentsPage::build_form_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("form_card");
    card->setStyleSheet(QStringLiteral("QFrame#form_card { background: %1; border: 1px solid %2; }")
                            .arg(m_colors.card.name(), m_colors.border.name()));
    card->setMinimumWidth(330);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(1, 12, 1, 0);
    layout->setSpacing(2);

    m_form_title = styled_label(QString(), 14, true, m_colors.title, "form_title");
    m_form_title->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(m_form_title);
    auto* hint = styled_label(tr("Τα πεδία με αστερίσκο είναι υποχρεωτικά."), 9, false,
                              m_colors.muted, "form_hint");
    hint->setContentsMargins(18, 0, 18, 4);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_form_scroll = new QScrollArea;
    m_form_scroll->setObjectName("form_scroll");
    m_form_scroll->setFrameShape(QFrame::NoFrame);
    m_form_scroll->setWidgetResizable(true);
    m_form_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll per page: the form is given its whole height (arrange_body) and the page
    // scrolls, never a box inside it.
    m_form_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_form_scroll, 1);

    auto* form = new QWidget;
    form->setObjectName("payment_form");
    form->setStyleSheet(
        QStringLiteral("QWidget#payment_form { background: %1; }").arg(m_colors.card.name()));
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(18, 5, 18, 5);
    fields->setSpacing(0);
    m_form_scroll->setWidget(form);

    const auto hint_label = [this](const QString& text) {
        return styled_label(text, 8, false, m_colors.muted);
    };

    fields->addWidget(create_form_label(tr("Συμφωνητικό *")));
    m_contract_combo = new QComboBox;
    m_contract_combo->setObjectName("contract_combo");
    m_contract_combo->setEditable(false);
    // Together with the size policy below, the box asks for the room of ten characters and not of
    // its longest label, which would push the form wider.
    m_contract_combo->setMinimumContentsLength(10);
    m_contract_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated is sent for a choice the user makes, not for an index set in code, so loading a
    // payment or clearing the form does not set off handle_contract_change and its new amount.
    connect(m_contract_combo, &QComboBox::activated, this,
            [this](int) { guarded([this] { handle_contract_change(); }); });
    fields->addWidget(m_contract_combo);
    fields->addSpacing(6);

    m_info = new QLabel;
    m_info->setTextFormat(Qt::PlainText);
    m_info->setObjectName("contract_info");
    m_info->setWordWrap(true);
    m_info->setMaximumWidth(340);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_info->setStyleSheet(QStringLiteral("background: #f8fafc; border: 1px solid %1;"
                                         " padding: 7px 8px; %2")
                              .arg(m_colors.border.name(), text_style(9, false, m_colors.muted)));
    fields->addWidget(m_info);

    fields->addWidget(create_form_label(tr("Μήνας πληρωμής *")));
    m_month = new QLineEdit;
    m_month->setObjectName("month_edit");
    // Sent on Return or when the field loses the focus, so a half-typed month causes no database
    // read.
    connect(m_month, &QLineEdit::editingFinished, this,
            [this] { guarded([this] { handle_payment_month_change(); }); });
    fields->addWidget(m_month);
    fields->addWidget(hint_label(tr("Παράδειγμα: 07/2026")));

    fields->addWidget(create_form_label(tr("Ημερομηνία πληρωμής *")));
    m_date = new DateEntry;
    m_date->setObjectName("date_entry");
    m_date->line_edit()->setObjectName("date_edit");
    fields->addWidget(m_date);
    fields->addWidget(hint_label(tr("Παράδειγμα: 25/07/2026")));

    fields->addWidget(create_form_label(tr("Ποσό πληρωμής (€) *")));
    m_amount = new QLineEdit;
    m_amount->setObjectName("amount_edit");
    fields->addWidget(m_amount);

    fields->addWidget(create_form_label(tr("Τρόπος πληρωμής")));
    m_method = new CodeCombo;
    m_method->setObjectName("method_combo");
    m_method->set_choices(PAYMENT_METHODS);
    fields->addWidget(m_method);
    // Rent must go through a bank from 01/04/2026: cash from then on is said to be lost for tax.
    m_tax_note = styled_label(tr("Μετρητά από 01/04/2026: η πληρωμή δεν αναγνωρίζεται "
                                 "φορολογικά."),
                              8, false, m_colors.red, "method_tax_note");
    m_tax_note->setWordWrap(true);
    m_tax_note->hide();
    fields->addWidget(m_tax_note);
    // The note depends on the method and the date together, so a change of either one works it out
    // again.
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { update_tax_note(); });
    connect(m_date, &DateEntry::textChanged, this, [this] { update_tax_note(); });

    fields->addWidget(create_form_label(tr("Λογαριασμός είσπραξης (IBAN)")));
    m_account = new QComboBox;
    m_account->setObjectName("account_combo");
    m_account->setMinimumContentsLength(10);
    m_account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fields->addWidget(m_account);

    fields->addWidget(create_form_label(tr("Αριθμός αναφοράς")));
    m_reference = new QLineEdit;
    m_reference->setObjectName("reference_edit");
    fields->addWidget(m_reference);

    fields->addWidget(create_form_label(tr("Παρατηρήσεις")));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_edit");
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_notes->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(m_colors.border.name()));
    // Four lines of text plus 14 px: a line spacing of 16 px gives a box 78 px high.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 14);
    fields->addWidget(m_notes);
    fields->addSpacing(10);

    m_save = make_button(QString(), "save_button");
    connect(m_save, &QPushButton::clicked, this, [this] { guarded([this] { save_payment(); }); });
    fields->addWidget(m_save);
    fields->addSpacing(7);
    m_clear = make_button(tr("Καθαρισμός φόρμας"), "clear_button");
    style_button(m_clear, QColor("#e2e8f0"), QColor("#cbd5e1"), m_colors.title, 9, false, 10, 7);
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([this] { clear_form(); }); });
    fields->addWidget(m_clear);
    fields->addSpacing(7);
    m_delete = make_button(tr("Διαγραφή πληρωμής"), "delete_button");
    style_button(m_delete, m_colors.red, m_colors.red_dark, Qt::white, 9, true, 10, 7);
    connect(m_delete, &QPushButton::clicked, this,
            [this] { guarded([this] { delete_payment(); }); });
    fields->addWidget(m_delete);
    fields->addSpacing(15);
    fields->addStretch(1);

    auto* strip = new QWidget;
    strip->setObjectName("receipt_strip");
    auto* strip_layout = new QHBoxLayout(strip);
    strip_layout->setContentsMargins(18, 8, 18, 10);
    m_receipt = make_button(tr("Εκτύπωση απόδειξης"), "receipt_button");
    style_button(m_receipt, QColor("#475569"), QColor("#334155"), Qt::white, 9, false, 11, 7);
    connect(m_receipt, &QPushButton::clicked, this,
            [this] { guarded([this] { print_selected_receipt(); }); });
    strip_layout->addWidget(m_receipt);
    strip_layout->addStretch(1);
    layout->addWidget(strip);
    return card;
}

QWidget* PaymentsPage::build_table_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("table_card");
    card->setStyleSheet(
        QStringLiteral("QFrame#table_card { background: %1; border: 1px solid %2; }")
            .arg(m_colors.card.name(), m_colors.border.name()));
    card->setMinimumWidth(600);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(
        styled_label(tr("Ιστορικό πληρωμών"), 14, true, m_colors.title, "history_title"));
    header->addStretch(1);
    header->addWidget(styled_label(tr("Αναζήτηση:"), 9, false, m_colors.muted));
    m_search = new QLineEdit;
    m_search->setObjectName("search_edit");
    m_search->setFixedWidth(m_search->fontMetrics().averageCharWidth() * 32 + 12);
    // textChanged is also sent when code sets the text, and apply_search uses m_model, which is
    // created further down: no text may be put into the field before that.
    connect(m_search, &QLineEdit::textChanged, this,
            [this] { guarded([this] { apply_search(); }); });
    header->addWidget(m_search);
    layout->addLayout(header);

    m_model = new PaymentHistoryModel(this);
    // Older rows are read while the user scrolls, outside any call to load_payments, so a failure
    // there arrives through this callback and not as an exception.
    m_model->read_failed = [this](const QString& message) {
        show_database_error(tr("Δεν φορτώθηκαν οι πληρωμές."), message);
    };
    m_table = new PaymentHistoryView;
    m_table->setObjectName("payments_table");
    m_table->setModel(m_model);
    // One width for each of the model's thirteen columns, in the order of
    // PaymentHistoryModel::Column, from Id (45) to Method (140). A column added or moved there
    // needs the same change here.
    m_table->set_column_widths({45, 80, 95, 180, 190, 90, 105, 110, 90, 105, 90, 100, 140});
    // The index passed along is not needed: the double click has already selected the row, and
    // load_selected_payment reads the selection.
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { guarded([this] { load_selected_payment(); }); });
    layout->addWidget(m_table, 1);
    return card;
}

// An empty handler is allowed and disables the button again.
void PaymentsPage::set_open_bulk(std::function<void()> handler) {
    m_open_bulk = std::move(handler);
    m_bulk_button->setEnabled(bool(m_open_bulk));
}

// Runs a handler and turns whatever it throws into a dialog, since Qt does not support exceptions
// passing through its signal code. Clauses are tried in order, so the one for DbError stands
// before the general one. What the handler did before throwing is not undone, so handlers must
// leave usable state at each point that can throw.
void PaymentsPage::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"), error.message());
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
    } catch (...) {
        m_dialogs.error(this, tr("Σφάλμα"), tr("Άγνωστο σφάλμα."));
    }
}

// The focus is moved after the dialog call, as a dialog opened later would take it away again.
// `focus` is null for messages that concern no field.
void PaymentsPage::warn(const QString& title, const QString& text, QWidget* focus) {
    m_dialogs.warning(this, title, text);
    if (focus)
        focus_field(focus);
}

void PaymentsPage::show_database_error(const QString& first_line, const QString& error) {
    m_dialogs.error(this, tr("Σφάλμα βάσης"), first_line + QStringLiteral("\n\n") + error);
}

// ---------------------------------------------------------------------------------------
// Loading

bool PaymentsPage::load_contracts() {
    // The old contracts go before anything is read, so after a failure none can be chosen. The
    // return value is false only for a locked database; another database error is shown here and
    // still gives true, and the caller goes on to the history.
    m_contract_ids.clear();
    m_contract_choices.clear();
    m_contract_labels.clear();
    // Takes the constructor's message and empties the member in one step, so a lock met at opening
    // skips the read in this call alone; the next call, from refresh_page, tries the database
    // again.
    std::optional<QString> lock = std::exchange(m_lock_at_opening, std::nullopt);
    if (!lock) {
        try {
            core::Connection connection = core::get_connection();
            // Kept between openings for the state of the file they were read in (read first:
            // a write in between leaves them newer than that state, which never comes back).
            const ContractLabels labels = core::kept_figures<ContractLabels>(
                connection, QStringLiteral("payments page contract labels"), read_contract_labels);
            for (qsizetype i = 0; i < labels.labels.size(); ++i) {
                const qint64 id = labels.ids.at(i);
                const QString& label = labels.labels.at(i);
                m_contract_ids.insert(label, id);
                m_contract_choices.insert(id, label);
            }
            m_contract_labels = labels.labels;
        } catch (const core::DbError& error) {
            if (error.is_busy())
                lock = error.message();
            else
                show_database_error(tr("Δεν φορτώθηκαν τα συμφωνητικά."), error.message());
        }
    }
    if (lock)
        show_database_error(tr("Δεν φορτώθηκαν τα συμφωνητικά."),
                            tr("Η βάση δεδομένων χρησιμοποιείται από άλλο πρόγραμμα. Κλείσε το "
                               "και άνοιξε ξανά τη σελίδα.") +
                                "\n\n" + *lock);
    // The choice in the form stays when its contract is still there.
    const QString current = m_contract_combo->currentText();
    const QSignalBlocker block(m_contract_combo);
    set_combo_items(m_contract_combo, m_contract_labels);
    // findText gives -1 for a contract that is gone, which leaves the box without a choice, the
    // same as when nothing had been chosen.
    m_contract_combo->setCurrentIndex(current.isEmpty() ? -1 : m_contract_combo->findText(current));
    return !lock;
}

// Reads the history afresh for the text now in the search field, with the month's total taken for
// today's month. Database errors end here in a dialog and do not reach the caller. The summary is
// refreshed either way, after a failure from the emptied model, so cards and table do not
// disagree.
void PaymentsPage::load_payments() {
    try {
        m_model->load(core::month_text(core::today()), m_search->text());
        fit_id_column();
    } catch (const core::DbError& error) {
        m_model->clear();
        show_database_error(tr("Δεν φορτώθηκαν οι πληρωμές."), error.message());
    }
    show_summary();
}

void PaymentsPage::show_summary() {
    // Every stored payment counts, whatever its contract, as the history read them.
    const core::PaymentTotals& totals = m_model->totals();
    // A count in the interface language's form ("1.180" in Greek).
    m_count_value->setText(core::shown_number(double(totals.count), 0));
    m_total_value->setText(core::format_money(totals.total));
    m_month_value->setText(core::format_money(totals.month_total));
}

void PaymentsPage::fit_id_column() {
    // 45 px, or as wide as the longest identifier needs so that none is cut short.
    const qint64 widest = m_model->totals().largest_id;
    // The digits plus 18 px: digits 40 px wide ask for 58, digits 20 px wide for 38, which the
    // minimum raises to 45.
    const int needed = m_table->fontMetrics().horizontalAdvance(QString::number(widest)) + 18;
    m_table->set_first_column_width(std::max(45, needed));
}

// Runs at each change of the search text. The model keeps its contracts and totals and reads only
// the rows again, so the summary cards need no refresh here.
void PaymentsPage::apply_search() {
    try {
        m_model->set_search(m_search->text());
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν φορτώθηκαν οι πληρωμές."), error.message());
    }
}

// ---------------------------------------------------------------------------------------
// The form

void PaymentsPage::update_contract_info(bool update_amount) {
    // The box is looked up by its text: no choice gives an empty text, which is not in the map,
    // and the method ends with a prompt. An invalid month ends the same way, before the database
    // is asked.
    const QString label = m_contract_combo->currentText();
    const auto contract = m_contract_ids.constFind(label);
    if (contract == m_contract_ids.constEnd()) {
        m_info->setText(tr("Επίλεξε συμφωνητικό."));
        return;
    }
    const QString month = m_month->text();
    if (!core::valid_month(month)) {
        m_info->setText(tr("Συμπλήρωσε έγκυρο μήνα πληρωμής (ΜΜ/ΕΕΕΕ)."));
        return;
    }
    // An error thrown here is not caught in this method; it ends the handler and reaches guarded.
    const core::MonthBalance balance = core::get_month_balance(*contract, month);
    const core::MonthlyCharge& charge = balance.charge;
    // The sentence is translated before its figures are put in, so no figure is ever read
    // as words to translate.
    QString info;
    if (charge.digital_duty > 0) {
        info = tr("Μίσθωμα για %1: %2\nΨηφιακό τέλος %3: %4\nΣυνολικό πληρωτέο: %5")
                   .arg(month, core::format_money(charge.rent),
                        core::shown_percent(charge.digital_duty_rate, 2),
                        core::format_money(charge.digital_duty), core::format_money(charge.total));
    } else {
        info = tr("Ενοίκιο για %1: %2").arg(month, core::format_money(charge.total));
    }
    // A month already (partly) paid says how it stands, and a new payment offers what is left.
    if (balance.settled()) {
        info += QLatin1Char('\n') +
                tr("Πληρωμένα: %1 · Ο μήνας έχει εξοφληθεί.").arg(core::format_money(balance.paid));
    } else if (balance.payment_count > 0) {
        info += QLatin1Char('\n') +
                tr("Πληρωμένα: %1 · Υπόλοιπο: %2")
                    .arg(core::format_money(balance.paid), core::format_money(balance.remaining));
    }
    m_info->setText(info);
    // Only a new payment gets a suggestion. With a payment loaded the field holds its stored
    // amount, which a change of contract or month must not overwrite. For a charge of 500 with
    // nothing paid the field shows 500, with 300 remaining after a part payment 300, and for a
    // settled month it is emptied.
    if (update_amount && !m_selected_payment_id) {
        if (balance.settled())
            m_amount->clear();
        else
            m_amount->setText(
                core::format_amount(balance.payment_count > 0 ? balance.remaining : charge.total));
    }
}

void PaymentsPage::handle_contract_change() {
    // The "—" item carries no data, so its QVariant is invalid and is passed on as no account.
    const QVariant chosen = m_account->currentData();
    // The account chosen stays when the new contract's owners have it too.
    load_accounts(chosen.isValid() ? std::optional<qint64>(chosen.toLongLong()) : std::nullopt,
                  false);
    update_contract_info(true);
}

// A date that cannot be read, such as one half typed, hides the note, as there is no day to judge
// the method by.
void PaymentsPage::update_tax_note() {
    const std::optional<QDate> paid_on = core::parse_date(m_date->text().trimmed());
    m_tax_note->setVisible(paid_on &&
                           !core::recognised_for_tax(*paid_on, m_method->current_value()));
}

// Refills the account box for the contract shown in the form, so the contract must be set first.
// `chosen` is selected if it is among the accounts. With keep_other, a chosen account that the
// contract's owners do not have is read by its identifier and added, so a stored payment can be
// saved again without losing it; without it, such an account is dropped.
void PaymentsPage::load_accounts(std::optional<qint64> chosen, bool keep_other) {
    const QSignalBlocker block(m_account);
    m_account->clear();
    m_account->addItem(QStringLiteral("—"));
    const auto contract = m_contract_ids.constFind(m_contract_combo->currentText());
    QVector<core::OwnerAccount> accounts;
    try {
        if (contract != m_contract_ids.constEnd())
            accounts = core::get_contract_owner_accounts(*contract);
        // An empty `chosen` compares unequal to every identifier, so `offered` is then false and
        // the test below stops at `chosen` itself.
        const bool offered =
            std::any_of(accounts.begin(), accounts.end(),
                        [&](const core::OwnerAccount& account) { return account.id == chosen; });
        if (chosen && keep_other && !offered)
            if (const std::optional<core::OwnerAccount> kept = core::get_owner_account(*chosen))
                accounts.append(*kept);
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν φορτώθηκαν οι λογαριασμοί."), error.message());
    }
    // After a database error this loop adds what had been read by then, possibly nothing, and the
    // box still has its "—".
    for (const core::OwnerAccount& account : accounts) {
        QStringList parts;
        // Blank parts are left out, so no separator stands alone: an account without a label reads
        // "owner · IBAN".
        for (const QString& part : {account.owner_name, account.label, account.iban})
            if (!part.trimmed().isEmpty())
                parts << part.trimmed();
        m_account->addItem(parts.join(QStringLiteral(" · ")), account.id);
        // The item just added is the last one, hence count() - 1.
        if (chosen && *chosen == account.id)
            m_account->setCurrentIndex(m_account->count() - 1);
    }
    // Index 0 is "—", no account. Qt makes the first item added to an empty box the current one,
    // so a `chosen` that matched nothing rests there too.
    if (m_account->currentIndex() < 0 || !chosen)
        m_account->setCurrentIndex(0);
}

// An invalid month leaves the contract text and the amount as they were; validate_form refuses it
// when the payment is saved.
void PaymentsPage::handle_payment_month_change() {
    if (core::valid_month(m_month->text()))
        update_contract_info(true);
}

// Checks contract, month, date and amount in the order they stand in the form and stops at the
// first that fails, with one warning and the focus in that field. Values come back only when all
// four hold. The method, account, reference and notes are taken without a check, the two texts
// trimmed.
std::optional<PaymentsPage::FormValues> PaymentsPage::validate_form() {
    const auto contract = m_contract_ids.constFind(m_contract_combo->currentText());
    if (contract == m_contract_ids.constEnd()) {
        warn(tr("Λείπει συμφωνητικό"), tr("Επίλεξε ένα συμφωνητικό."), m_contract_combo);
        return std::nullopt;
    }
    const QString month = m_month->text().trimmed();
    if (!core::valid_month(month)) {
        warn(tr("Λάθος μήνας"), tr("Ο μήνας πρέπει να έχει μορφή ΜΜ/ΕΕΕΕ."), m_month);
        return std::nullopt;
    }
    const QString date = m_date->text().trimmed();
    if (!core::valid_date(date)) {
        warn(tr("Λάθος ημερομηνία"), tr("Η ημερομηνία πρέπει να έχει μορφή ΗΗ/ΜΜ/ΕΕΕΕ."),
             m_date->line_edit());
        return std::nullopt;
    }
    const core::AmountReading reading =
        core::read_amount(m_amount->text().trimmed(), core::NumberRule::Payments);
    const std::optional<double> amount = reading.amount;
    // Told apart before the general test: 12.345 is a number, so the message that the amount must
    // be one would mislead.
    if (!amount && reading.problem == core::AmountProblem::TooManyDecimals) {
        warn(tr("Λάθος ποσό"), tr("Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία."), m_amount);
        return std::nullopt;
    }
    // NaN has to be refused here, because the comparison with zero below is false for it and would
    // let it through.
    if (!amount || !std::isfinite(*amount)) {
        warn(tr("Λάθος ποσό"), tr("Το ποσό πρέπει να είναι αριθμός."), m_amount);
        return std::nullopt;
    }
    if (*amount <= 0) {
        warn(tr("Λάθος ποσό"), tr("Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν."), m_amount);
        return std::nullopt;
    }
    FormValues values;
    values.contract_id = *contract;
    values.payment_month = month;
    values.payment_date = date;
    values.amount = *amount;
    values.payment_method = m_method->current_value();
    values.reference_number = m_reference->text().trimmed();
    values.notes = m_notes->toPlainText().trimmed();
    if (const QVariant account = m_account->currentData(); account.isValid())
        values.owner_account_id = account.toLongLong();
    return values;
}

// Inserts a new payment or updates the loaded one, as m_selected_payment_id decides, inside one
// transaction. After a database error the form and its identifier stay as they were, so the user
// can try again without retyping. After success the message comes first, while `editing` still
// tells which one to show, and then the form is cleared for the next payment.
void PaymentsPage::save_payment() {
    const std::optional<FormValues> values = validate_form();
    if (!values)
        return;
    const bool editing = m_selected_payment_id.has_value();
    // Empty text, never SQL NULL, for the texts the form writes.
    const auto stored = [](const QString& text) { return text.isNull() ? QString("") : text; };
    bool vanished = false;
    // No account is passed as an empty QVariant, not as 0 or an empty text; load_selected_payment
    // tests this column for NULL to tell that there is none.
    const QVariant account_value =
        values->owner_account_id ? QVariant(*values->owner_account_id) : QVariant();
    try {
        core::Connection connection = core::get_connection();
        core::Transaction transaction(connection);
        if (editing) {
            // A result of 0 changed rows is taken to mean that no payment has this identifier any
            // more.
            vanished =
                connection.run("UPDATE payments SET contract_id = ?, payment_month = ?, "
                               "payment_date = ?, amount = ?, payment_method = ?, "
                               "reference_number = ?, notes = ?, owner_account_id = ? "
                               "WHERE id = ?",
                               {values->contract_id, values->payment_month, values->payment_date,
                                values->amount, stored(values->payment_method),
                                stored(values->reference_number), stored(values->notes),
                                account_value, *m_selected_payment_id}) == 0;
        } else {
            connection.run("INSERT INTO payments (contract_id, payment_month, payment_date, "
                           "amount, payment_method, reference_number, notes, "
                           "owner_account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {values->contract_id, values->payment_month, values->payment_date,
                            values->amount, stored(values->payment_method),
                            stored(values->reference_number), stored(values->notes),
                            account_value});
        }
        // When no row matched there is nothing to keep, and the transaction goes out of scope
        // uncommitted.
        if (!vanished)
            transaction.commit();
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν αποθηκεύτηκε η πληρωμή."), error.message());
        return;
    }
    if (vanished) {
        // Deleted meanwhile (from the calendar, say): nothing was written. What was typed
        // stays in the form, now as a new payment, so a second save records it.
        m_selected_payment_id.reset();
        set_edit_mode(false);
        warn(tr("Δεν βρέθηκε"), tr("Η πληρωμή δεν υπάρχει πλέον."));
        // Reads the history again, so the row of the payment that is gone leaves the table as
        // well.
        load_payments();
        return;
    }
    m_dialogs.information(this, tr("Επιτυχία"),
                          editing ? tr("Η πληρωμή ενημερώθηκε επιτυχώς.")
                                  : tr("Η πληρωμή αποθηκεύτηκε επιτυχώς."));
    clear_form();
    load_payments();
    // Called last, when form and history are up to date, so a listener that turns back to this
    // page finds it settled. It may be unset.
    if (payments_changed_by_form)
        payments_changed_by_form();
}

// Fills the form from the highlighted row. The payment is read from the database by its identifier
// and not taken from the table, whose rows may be older than the stored ones. The form is not
// touched until the record is there: an error or a missing payment leaves what was typed in it.
void PaymentsPage::load_selected_payment() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const qint64 payment_id = m_model->payment_id(selected.first().row());
    struct Record {
        qint64 contract_id = 0;
        QString date;
        double amount = 0.0;
        QString month;
        QString method;
        QString reference;
        QString notes;
        std::optional<qint64> account;
    };
    // Stays empty when the query finds no row, which keeps a deleted payment apart from one whose
    // fields are all blank.
    std::optional<Record> record;
    try {
        core::Connection connection = core::get_connection();
        core::Statement row(connection,
                            "SELECT contract_id, payment_date, amount, payment_month, "
                            "payment_method, reference_number, notes, owner_account_id "
                            "FROM payments WHERE id = ?");
        row.bind(1, payment_id);
        if (row.step()) {
            const auto text = [&row](int column) {
                return row.is_null(column) ? QString() : row.text(column);
            };
            // The values are given by position, so they must follow the order of Record's members;
            // the account, last, is set only when one is stored. A NULL amount becomes 0, which
            // stored_amount_text shows as an empty field.
            record = Record{row.integer(0), text(1), row.is_null(2) ? 0.0 : row.real(2),
                            text(3),        text(4), text(5),
                            text(6)};
            if (!row.is_null(7))
                record->account = row.integer(7);
        }
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν φορτώθηκε η πληρωμή."), error.message());
        return;
    }
    if (!record) {
        warn(tr("Δεν βρέθηκε"), tr("Η πληρωμή δεν υπάρχει πλέον."));
        load_payments();
        return;
    }
    // Set before the mode changes below, as set_edit_mode puts the identifier in the title. From
    // here on saving updates this payment.
    m_selected_payment_id = payment_id;
    // Goes from identifier to label to index. A contract without a label gives an empty text,
    // which is not in the list, so the box is left without a choice and validate_form asks for
    // one. This must precede load_accounts, which reads the contract from the box.
    m_contract_combo->setCurrentIndex(
        m_contract_combo->findText(m_contract_choices.value(record->contract_id)));
    m_date->setText(record->date);
    m_amount->setText(stored_amount_text(record->amount));
    m_month->setText(record->month);
    // A stored value that is none of the six methods is offered as it is, so that saving
    // the payment again keeps it.
    const QString method_code = core::original_value(record->method);
    // The added choice lasts for this payment: the next one loaded, or clear_form, sets the list
    // anew.
    if (!record->method.isEmpty() && !PAYMENT_METHODS.contains(method_code))
        m_method->set_choices(PAYMENT_METHODS + QStringList{record->method});
    else
        m_method->set_choices(PAYMENT_METHODS);
    m_method->set_current_value(record->method);
    m_reference->setText(record->reference);
    m_notes->setPlainText(record->notes);
    load_accounts(record->account);
    update_tax_note();
    set_edit_mode(true);
    update_contract_info(false);
}

// Returns the form to a new payment with today's month and date, a bank deposit, no contract and
// no account. The identifier goes first, so nothing that follows takes the form for an edit. The
// contract is emptied before load_accounts runs, which therefore offers just "—".
void PaymentsPage::clear_form() {
    m_selected_payment_id.reset();
    m_contract_combo->setCurrentIndex(-1);
    m_month->setText(core::month_text(core::today()));
    m_date->setText(core::date_text(core::today()));
    m_amount->clear();
    m_method->set_choices(PAYMENT_METHODS);
    m_method->set_current_value(QStringLiteral("bank_deposit"));
    m_reference->clear();
    m_notes->clear();
    load_accounts(std::nullopt);
    update_tax_note();
    set_edit_mode(false);
    m_info->setText(tr("Επίλεξε συμφωνητικό."));
    // print_selected_receipt prefers the highlighted row, so a selection left here would still
    // decide which receipt is printed. The current index is separate from the selection in Qt and
    // is reset as well.
    m_table->clearSelection();
    m_table->setCurrentIndex(QModelIndex());
    m_contract_combo->setFocus();
}

// Changes the look only: title, save button and whether deletion is offered. What saving does
// depends on m_selected_payment_id, so a caller must set or reset that first and then pass the
// matching value. With `editing` true but no identifier the title falls back to that of a new
// payment.
void PaymentsPage::set_edit_mode(bool editing) {
    m_form_title->setText(editing && m_selected_payment_id
                              ? tr("Επεξεργασία πληρωμής #") +
                                    QString::number(*m_selected_payment_id)
                              : tr("Νέα πληρωμή"));
    m_save->setText(editing ? tr("Ενημέρωση πληρωμής") : tr("Αποθήκευση πληρωμής"));
    if (editing)
        style_button(m_save, m_colors.green, m_colors.green_dark, Qt::white, 10, true, 10, 8);
    else
        style_button(m_save, m_colors.blue, m_colors.blue_dark, Qt::white, 10, true, 10, 8);
    m_delete->setVisible(editing);
}

// Deletes the payment loaded in the form, not the row highlighted in the table, and asks for a
// double click when none is loaded.
void PaymentsPage::delete_payment() {
    if (!m_selected_payment_id) {
        warn(tr("Δεν έχει επιλεγεί πληρωμή"), tr("Κάνε διπλό κλικ σε μία πληρωμή."));
        return;
    }
    const qint64 payment_id = *m_selected_payment_id;
    const QString question =
        core::tr_text(QStringLiteral("Θέλεις να διαγράψεις την πληρωμή #%1;").arg(payment_id));
    const BinDeletion deletion = delete_into_bin(this, m_dialogs, core::BinKind::Payment,
                                                 payment_id, tr("Επιβεβαίωση διαγραφής"), question);
    // Cancelled, Blocked and Failed return with the form as it is, and only Failed shows a message
    // here. Vanished and Moved go on below: in both cases the payment is no longer there, so the
    // form, the history and the listener all have to follow.
    switch (deletion.outcome) {
    case BinDeletion::Outcome::Cancelled:
    case BinDeletion::Outcome::Blocked:
        return;
    case BinDeletion::Outcome::Failed:
        show_database_error(tr("Δεν διαγράφηκε η πληρωμή."), deletion.error);
        return;
    case BinDeletion::Outcome::Vanished:
        warn(tr("Δεν βρέθηκε"), tr("Η πληρωμή δεν υπάρχει πλέον."));
        break;
    case BinDeletion::Outcome::Moved:
        m_dialogs.information(this, tr("Επιτυχία"), tr("Η πληρωμή διαγράφηκε."));
        break;
    }
    clear_form();
    load_payments();
    if (payments_changed_by_form)
        payments_changed_by_form();
}

void PaymentsPage::open_selected_bank() {
    if (m_bank_links.isEmpty()) {
        m_dialogs.information(this, tr("Τραπεζικοί Σύνδεσμοι"),
                              tr("Δεν έχεις προσθέσει ακόμα τραπεζικούς συνδέσμους. Πρόσθεσέ "
                                 "τους από τις Ρυθμίσεις → Τραπεζικοί Σύνδεσμοι."));
        return;
    }
    const QString name = m_bank_combo->currentText();
    // The box holds names alone, so the address is found by the chosen name in m_bank_links, the
    // list the box was filled from.
    for (const core::BankLink& link : m_bank_links) {
        if (link.name == name) {
            open_web_link(this, m_dialogs, link.url, tr("Τραπεζικοί Σύνδεσμοι"));
            return;
        }
    }
}

// Passes on just the identifier, so changes typed into the form but not saved do not reach the
// receipt. It has catch clauses of its own, although its button goes through guarded, so that
// errors appear under the receipt's title.
void PaymentsPage::print_selected_receipt() {
    const QString title = tr("Εκτύπωση απόδειξης");
    // The highlighted row is the chosen payment; without one, the payment loaded in the form.
    std::optional<qint64> payment_id = m_selected_payment_id;
    if (const QModelIndexList selected = m_table->selectionModel()->selectedRows();
        !selected.isEmpty())
        payment_id = m_model->payment_id(selected.first().row());
    if (!payment_id) {
        m_dialogs.warning(this, title, tr("Επίλεξε πρώτα μια πληρωμή από τον πίνακα."));
        return;
    }
    try {
        // The stored PDF receipt: issued once with its number, the same file at a reprint.
        const QString path = core::build_payment_receipt_pdf(*payment_id);
        // The receipt exists by this point; if it cannot be opened, its path is shown so that the
        // user can find it.
        if (!open_document(m_dialogs, path))
            m_dialogs.error(this, title,
                            tr("Δεν ήταν δυνατό να ανοίξει το αρχείο:") + "\n" +
                                QDir::toNativeSeparators(path));
    } catch (const core::DbError& error) {
        m_dialogs.error(this, title, error.message());
    } catch (const std::exception& error) {
        m_dialogs.error(this, title, QString::fromUtf8(error.what()));
    }
}

// Brings a page built earlier up to date without building it anew. It returns false, with the page
// untouched, when the bank links cannot be read or differ from those in the header. Otherwise it
// follows show_payments: contracts, calendar, form, history. A locked database still gives true,
// as load_contracts has reported it.
bool PaymentsPage::refresh_page() {
    // The header's bank quick-access is made from the links read as the page was built.
    QVector<core::BankLink> links;
    try {
        links = core::get_bank_links();
    } catch (const std::exception&) {
        return false;
    }
    const auto same_link = [](const core::BankLink& a, const core::BankLink& b) {
        return a.id == b.id && a.name == b.name && a.url == b.url;
    };
    // With both ends given, std::equal also compares the lengths, so a link added or removed
    // counts as a difference, and so does a new order.
    if (!std::equal(links.begin(), links.end(), m_bank_links.begin(), m_bank_links.end(),
                    same_link))
        return false;
    const bool readable = load_contracts();
    refresh_payment_calendar(this);
    clear_form();
    if (readable) {
        load_payments();
    } else {
        // Rows from an earlier visit would pass for current ones under a lock, so the model is
        // emptied and the cards are set from what it then holds.
        m_model->clear();
        show_summary();
    }
    return true;
}

void PaymentsPage::leave_page() {
    if (page_left)
        page_left();
}

// Mounts the page before reading anything, so a dialog about a failed read has its page behind it.
// The contracts come before clear_form and the history, because their result decides whether the
// history is read at all.
QWidget* show_payments(QWidget* content_area, const PageContext& context) {
    auto* page = new PaymentsPage(context, page_host(content_area));
    mount_page(content_area, page);
    // Under another program's lock the page waits once and says so once; it shows itself
    // empty and reads again when it is opened again.
    const bool readable = page->load_contracts();
    attach_payment_calendar(page, context.dialogs);
    page->clear_form();
    if (readable) {
        page->load_payments();
    }
    return page;
}

} // namespace ui
