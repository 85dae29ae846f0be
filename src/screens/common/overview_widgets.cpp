/*
 * Builds the parts of a page of figures and long tables: a scrolling panel, buttons, cards and a
 * table over a model. A card's figure shrinks its font to fit and reports its width at the
 * smallest size as its minimum; CardFlow reads the cards' minimum widths to decide how many go in
 * a row, and decides again on a resize or layout request. RowTableModel serves stored rows or asks
 * callbacks for them, as the last set_rows call decides. ModelTable owns such a model and tells it
 * which row is under the pointer, so the hover colour comes from the model's background role.
 */
#include "screens/common/overview_widgets.h"

#include "app/table_behaviour.h"
#include "base/i18n.h"
#include "screens/common/record_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui {
namespace {

// A card's figure: drawn at its own size while it fits, and in a smaller size (down to 8 pt)
// when a large amount would otherwise be cut off on a narrow card.
class FigureLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The figure whole at the smallest size it is painted in.
    QSize minimumSizeHint() const override {
        QSize hint = QLabel::minimumSizeHint();
        QFont smallest = font();
        // A font already below 8 pt keeps its own size here, so the minimum never asks for a
        // larger font than the one painted.
        smallest.setPointSizeF(std::min(smallest.pointSizeF(), SMALLEST_POINTS));
        const QMargins margins = contentsMargins();
        // The two extra pixels give some slack after rounding up. Taking the smaller width means
        // this hint can lower QLabel's own minimum but not raise it.
        hint.setWidth(std::min(hint.width(),
                               int(std::ceil(QFontMetricsF(smallest).horizontalAdvance(text()))) +
                                   margins.left() + margins.right() + 2));
        return hint;
    }
    static constexpr double SMALLEST_POINTS = 8.0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        QFont fitted = font();
        // Steps down one point at a time: a 20 pt figure that fits at 17 pt is tried at 20, 19, 18
        // and 17. The work is done on a copy of the font, so the label's own size stays as set and
        // the figure grows back when the card widens.
        while (fitted.pointSizeF() > SMALLEST_POINTS &&
               QFontMetricsF(fitted).horizontalAdvance(text()) > area.width())
            fitted.setPointSizeF(fitted.pointSizeF() - 1.0);
        painter.setFont(fitted);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, int(alignment() | Qt::AlignVCenter), text());
    }
};
// Used both for the rows themselves and for the fixed height of a ModelTable; the two must agree,
// or the table would show a part of a row.
constexpr int ROW_HEIGHT = 30;

} // namespace

QLabel* figure_value_label(const QString& text) {
    auto* label = new FigureLabel(text);
    label->setProperty("fits_figure", true);
    return label;
}

// At least one column is kept as the limit, because arrange divides by the column count and
// columns_for clamps between 1 and this limit.
CardFlow::CardFlow(int most, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_most(std::max(most, 1)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
}

void CardFlow::add_card(QWidget* card) {
    m_cards.push_back(card);
    card->setParent(this);
    arrange(columns_for(width() > 0 ? width() : 100000));
}

int CardFlow::columns_for(int width) const {
    if (m_cards.isEmpty())
        return 1;
    // Columns are equally wide, so the widest minimum among the cards decides for the whole row.
    // Starting at 1 keeps the divisor below above zero.
    int card = 1;
    for (const QWidget* shown : m_cards)
        card = std::max(card, shown->minimumSizeHint().width());
    const QMargins margins = m_grid->contentsMargins();
    const int room = width - margins.left() - margins.right();
    const int spacing = std::max(m_grid->horizontalSpacing(), 0);
    // A row of n cards has n - 1 gaps, so one spacing is added to the room before dividing. With
    // 1000 px of room, 10 px spacing and a widest card of 240 px, 1010 / 250 gives 4 columns; at
    // 980 px, 990 / 250 gives 3.
    const int fit = (room + spacing) / (card + spacing);
    // A flow too narrow for one card still gets one column. Having no more columns than cards lets
    // three cards under a limit of four fill the width instead of leaving an empty fourth column.
    return std::clamp(fit, 1, std::min(m_most, int(m_cards.size())));
}

void CardFlow::arrange(int columns) {
    // Moving cards in the grid itself brings a new layout request, which event() answers by
    // calling arrange again; this return ends that circle once columns and cards are in place.
    if (columns == m_columns && m_grid->count() == m_cards.size())
        return;
    for (QWidget* card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    // Stretch belongs to the grid's columns and outlives the cards taken out of them. Going from 4
    // columns to 2, columns 2 and 3 must be set back to 0, or they would go on taking a share of
    // the width while empty.
    for (int column = 0; column < std::max(m_columns, m_most); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    for (int i = 0; i < m_cards.size(); ++i) {
        // Fills row by row: with 3 columns, the card at index 4 goes to row 1, column 1.
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
        // setParent in add_card hides the card, and a child added to a visible parent stays hidden
        // until it is shown.
        m_cards[i]->show();
    }
}

// Asks for the width of one card, not of the present row. With the grid's own minimum a layout
// could not make the flow narrower than its current columns, and the cards would not get the
// chance to wrap. The height is still the grid's, for the rows as they stand.
QSize CardFlow::minimumSizeHint() const {
    int card = 0;
    for (const QWidget* shown : m_cards)
        card = std::max(card, shown->minimumSizeHint().width());
    const QMargins margins = m_grid->contentsMargins();
    return QSize(card + margins.left() + margins.right(), QWidget::minimumSizeHint().height());
}

void CardFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(columns_for(width()));
}

bool CardFlow::event(QEvent* event) {
    // Sent when a child's size hint changes, which can alter the widest card without a resize. The
    // base class still gets the event in either case.
    if (event->type() == QEvent::LayoutRequest && width() > 0)
        arrange(columns_for(width()));
    return QWidget::event(event);
}

// The column count is read from the header, so the table needs its model first. Positions outside
// that count are skipped, and columns not named in `sharing` fit their content.
void share_width(QTreeView* table, const QVector<int>& sharing) {
    QVector<ColumnFit> fits(table->header()->count(), ColumnFit::Content);
    for (const int column : sharing)
        if (column >= 0 && column < fits.size())
            fits[column] = ColumnFit::Stretch;
    fit_columns(table, fits);
}

QVBoxLayout* build_scroll_page(QWidget* page, QScrollArea** scroll_out) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Built in place, under their parents, so that what goes into them is styled once.
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName("page_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Makes the panel follow the area's width; without it the panel would stay at its own size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rules here and on the panel name their object, so the background is not handed down to
    // the widgets placed on the page.
    scroll->setStyleSheet("QScrollArea#page_scroll { background: #f1f5f9; border: none; }");
    auto* panel = new QWidget(scroll->viewport());
    panel->setObjectName("page_panel");
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet("QWidget#page_panel { background: #f1f5f9; }");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll->setWidget(panel);
    outer->addWidget(scroll);
    if (scroll_out)
        *scroll_out = scroll;
    return layout;
}

void wrap_label(QLabel* label, int width) {
    label->setWordWrap(true);
    label->setMaximumWidth(width);
    // The height is measured in the font the style sheet gives, so the label must be polished
    // first, and word wrap must already be on for the lines to be counted. It is measured once:
    // after a change of text or font this has to be called again.
    label->ensurePolished();
    label->setMinimumHeight(label->heightForWidth(width));
}

QPushButton* solid_button(const QString& text, const QString& name, const QColor& background,
                          const QColor& pressed, int point_size, int padding_x, int padding_y) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // A style sheet gives vertical padding before horizontal, hence %5 before %4: padding_x 18 and
    // padding_y 9 become "padding: 9px 18px".
    button->setStyleSheet(QString("QPushButton { background: %1; color: #ffffff; border: none; "
                                  "font-family: 'Segoe UI'; font-size: %3pt; font-weight: bold; "
                                  "padding: %5px %4px; }"
                                  "QPushButton:pressed { background: %2; }")
                              .arg(background.name(), pressed.name())
                              .arg(point_size)
                              .arg(padding_x)
                              .arg(padding_y));
    return button;
}

QFrame* figure_card(const QString& name, const QString& title, const QString& value,
                    const QString& description, const QColor& accent, const FigureCardLook& look) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // QLabel is itself a QFrame, so the border is tied to the card's object name to keep it off
    // the labels inside. The name therefore has to be usable as a style sheet identifier.
    card->setStyleSheet(QString("QFrame#%1 { background: #ffffff; border: 1px solid #e2e8f0; }"
                                "QLabel { background: transparent; border: none; "
                                "font-family: 'Segoe UI'; }")
                            .arg(name));
    auto* row = new QHBoxLayout(card);
    // One pixel on each side keeps the strip and the body from covering the card's border.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    auto* strip = new QWidget;
    strip->setFixedWidth(5);
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QString("background: %1;").arg(accent.name()));
    row->addWidget(strip);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(look.padding_x, look.padding_y, look.padding_x, look.padding_y);
    body->setSpacing(0);
    auto* title_label = new QLabel(title);
    title_label->setTextFormat(Qt::PlainText);
    title_label->setObjectName(name + "_title");
    title_label->setStyleSheet("font-size: 9pt; color: #64748b;");
    // A long title takes two lines rather than widen every card of its row.
    title_label->setWordWrap(true);
    body->addWidget(title_label);
    body->addSpacing(look.value_above);
    // The point size in the look is the largest the figure is painted in; the label goes below it
    // on a narrow card.
    auto* value_label = figure_value_label(value);
    value_label->setObjectName(name + "_value");
    value_label->setStyleSheet(
        QString("font-size: %1pt; font-weight: bold; color: #0f172a;").arg(look.value_point_size));
    body->addWidget(value_label);
    body->addSpacing(look.value_below);
    auto* description_label = new WrappedLabel(description);
    description_label->setTextFormat(Qt::PlainText);
    description_label->setObjectName(name + "_description");
    description_label->setStyleSheet("font-size: 8pt; color: #64748b;");
    description_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(description_label);
    // Takes the spare height when a taller neighbour stretches the card, so the texts stay
    // together at the top.
    body->addStretch(1);
    row->addLayout(body, 1);
    return card;
}

RowTableModel::RowTableModel(const QVector<TableColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns) {
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table. Whether a text
    // callback is set decides which of the two row sources is counted.
    return parent.isValid() ? 0 : (m_text ? m_count : int(m_rows.size()));
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    // Rows made on demand: texts and colours are asked for at each request, so program text is
    // translated here, while stored rows were translated in set_rows.
    if (m_text) {
        if (!index.isValid() || index.row() >= m_count)
            return {};
        switch (role) {
        case Qt::DisplayRole: {
            const QString text = m_text(index.row(), index.column());
            return m_columns.at(index.column()).kind == ColumnKind::ProgramText
                       ? core::tr_text(text)
                       : text;
        }
        case Qt::BackgroundRole:
            // Hover goes before the row's own colour, and that before the stripe; the stored rows
            // below keep the same order.
            if (index.row() == m_hovered)
                return DataTable::row_hover();
            if (m_colour)
                if (const QColor own = m_colour(index.row()); own.isValid())
                    return own;
            return index.row() % 2 == 0 ? DataTable::row_even() : DataTable::row_odd();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const TableRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row may hold fewer texts than there are columns; the cells past its end are shown
        // empty.
        return index.column() < row.values.size() ? row.values.at(index.column()) : QString();
    case Qt::BackgroundRole:
        if (index.row() == m_hovered)
            return DataTable::row_hover();
        if (row.background.isValid())
            return row.background;
        return index.row() % 2 == 0 ? DataTable::row_even() : DataTable::row_odd();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole) {
        const QString heading = m_columns.at(section).heading;
        if (!heading.contains(QLatin1Char('\n')))
            return core::tr_text(heading);
        // A heading declared over two lines: translated whole, then broken at the space
        // nearest its middle, in either language.
        QString text = core::tr_text(QString(heading).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // For "Total amount due" the middle is 8 and the spaces are at 5 and 12, 3 and 4 away, so
        // the break falls after "Total". On a tie the earlier space stays, and a text without a
        // space remains on one line.
        const qsizetype middle = text.size() / 2;
        qsizetype best = -1;
        for (qsizetype at = text.indexOf(' '); at >= 0; at = text.indexOf(' ', at + 1))
            if (best < 0 || std::abs(at - middle) < std::abs(best - middle))
                best = at;
        if (best >= 0)
            text[best] = QLatin1Char('\n');
        return text;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void RowTableModel::set_rows(std::vector<TableRow> rows) {
    beginResetModel();
    for (TableRow& row : rows)
        for (int column = 0; column < m_columns.size() && column < row.values.size(); ++column)
            if (m_columns.at(column).kind == ColumnKind::ProgramText)
                row.values[column] = core::tr_text(row.values.at(column));
    // Dropping the callbacks is what turns data() and rowCount() back to the stored rows. The
    // hovered row is forgotten, since its number would now point at a different row.
    m_rows = std::move(rows);
    m_count = 0;
    m_text = nullptr;
    m_colour = nullptr;
    m_hovered = -1;
    endResetModel();
}

void RowTableModel::set_rows(int count, CellText text, RowColour colour) {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    // Without a text callback the count is 0, and as the stored rows were just cleared the table
    // is empty whichever source is read.
    m_count = text ? count : 0;
    m_text = std::move(text);
    m_colour = std::move(colour);
    m_hovered = -1;
    endResetModel();
}

void RowTableModel::set_hovered(int row) {
    if (row == m_hovered)
        return;
    const int previous = m_hovered;
    // Set before the signals, because views answer them by reading the background again. Just the
    // old and the new row are repainted, and a number outside the table, such as -1, sends no
    // signal for its side.
    m_hovered = row;
    const int last = int(m_columns.size()) - 1;
    if (previous >= 0 && previous < rowCount())
        emit dataChanged(index(previous, 0), index(previous, last), {Qt::BackgroundRole});
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, last), {Qt::BackgroundRole});
}

ModelTable::ModelTable(const QVector<TableColumn>& columns, int visible_rows, QWidget* parent)
    : QTreeView(parent), m_model(new RowTableModel(columns, this)) {
    // The model must be in place before the widths are set, as the header has no columns until
    // then.
    setModel(m_model);
    set_up_record_view(this, ROW_HEIGHT);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    header()->setStretchLastSection(false);
    for (int column = 0; column < columns.size(); ++column)
        setColumnWidth(column, columns.at(column).width);
    fit_columns(this, column_fits(columns));
    if (visible_rows > 0) {
        header()->ensurePolished();
        // The header is polished first so that its hint counts the styled font. With a 32 px
        // heading, 10 rows and a 1 px frame, the height is 32 + 300 + 2 + 2 = 336.
        const int heading = std::max(header()->sizeHint().height(), 32);
        setFixedHeight(heading + visible_rows * ROW_HEIGHT + 2 * frameWidth() + 2);
    }
}

void ModelTable::set_rows(std::vector<TableRow> rows) {
    m_model->set_rows(std::move(rows));
}

void ModelTable::set_rows(int count, CellText text, RowColour colour) {
    m_model->set_rows(count, std::move(text), std::move(colour));
}

int ModelTable::row_count() const {
    return m_model->rowCount();
}

QString ModelTable::cell(int row, int column) const {
    // Reads through the same role as the view, so translation is included; a position outside the
    // table gives an empty text.
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

QColor ModelTable::row_background(int row) const {
    return m_model->data(m_model->index(row, 0), Qt::BackgroundRole).value<QColor>();
}

void ModelTable::mouseMoveEvent(QMouseEvent* event) {
    // The row is looked up at the left edge, so the pointer also counts as on a row to the right
    // of the last column. Below the last row the index is invalid and its row, -1, clears the
    // hover.
    m_model->set_hovered(indexAt(QPoint(0, event->position().toPoint().y())).row());
    QTreeView::mouseMoveEvent(event);
}

void ModelTable::leaveEvent(QEvent* event) {
    m_model->set_hovered(-1);
    QTreeView::leaveEvent(event);
}

bool ModelTable::viewportEvent(QEvent* event) {
    // The pointer can leave the rows for the header or scroll bar while still inside the table,
    // where leaveEvent does not come. When both arrive, the second clearing changes nothing.
    if (event->type() == QEvent::Leave)
        m_model->set_hovered(-1);
    return QTreeView::viewportEvent(event);
}

} // namespace ui
