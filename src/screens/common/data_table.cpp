/*
 * Shows flat rows in a tree widget and paints their stripes, own colours and hover highlight as
 * item backgrounds. Single and bulk insertion both build their items in make_item, which stores
 * the page's id and the base colour in column 0. Mouse events lead to set_hover, which moves one
 * persistent index and repaints the row left and the row entered through paint_row. The stored
 * base colour lets a row return to its look after the highlight.
 */
#include "screens/common/data_table.h"

#include "app/table_behaviour.h"
#include "base/i18n.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace ui {
namespace {
// The colour a row carries apart from the hover highlight: its own or its stripe.
constexpr int base_colour_role = Qt::UserRole + 1;
constexpr int id_role = Qt::UserRole;
constexpr int row_height = 30;
} // namespace

QVector<ColumnFit> column_fits(const QVector<TableColumn>& columns) {
    QVector<ColumnFit> fits;
    for (const TableColumn& column : columns) {
        ColumnFit fit = column.fit;
        // A fit set by the page wins. Under Auto, a column that is not program text gets Content
        // at width 120 and Stretch at 121, while program text gets Content even at 300.
        if (fit == ColumnFit::Auto)
            fit = column.kind == ColumnKind::ProgramText || column.width <= 120
                      ? ColumnFit::Content
                      : ColumnFit::Stretch;
        fits << fit;
    }
    return fits;
}

DataTable::DataTable(const QVector<TableColumn>& columns, QWidget* parent)
    : QTreeWidget(parent), m_columns(columns) {
    setColumnCount(columns.size());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, move events come only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setItemDelegate(new CentredItemDelegate(row_height, this));

    auto* heading = new QTreeWidgetItem;
    for (int column = 0; column < columns.size(); ++column) {
        heading->setText(column, core::tr_text(columns.at(column).heading));
        heading->setTextAlignment(column, Qt::AlignCenter);
    }
    setHeaderItem(heading);
    header()->setDefaultAlignment(Qt::AlignCenter);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < columns.size(); ++column)
        setColumnWidth(column, columns.at(column).width);
    m_fits = ui::column_fits(columns);
    fit_columns(this, m_fits);

    // Pages receive the row's id rather than its position, which shifts when rows are inserted or
    // removed.
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { emit row_activated(item->data(0, id_role)); });
}

// Builds an item that is not yet in the tree; the caller must insert it, which hands over
// ownership. Missing values become empty cells and surplus ones are dropped. Without a valid
// colour of its own the row takes a stripe from `rows_before`: 0 gives the even colour, 1 the odd.
QTreeWidgetItem* DataTable::make_item(const QStringList& values, const QVariant& id,
                                      const QColor& own_background, int rows_before) {
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < m_columns.size(); ++column) {
        const QString value = column < values.size() ? values.at(column) : QString();
        const bool program_text = m_columns.at(column).kind == ColumnKind::ProgramText;
        item->setText(column, program_text ? core::tr_text(value) : value);
        item->setTextAlignment(column, Qt::AlignCenter);
    }
    item->setData(0, id_role, id);
    const QColor base =
        own_background.isValid() ? own_background : (rows_before % 2 == 0 ? row_even() : row_odd());
    item->setData(0, base_colour_role, base);
    // Needs the base colour stored just above. An item outside the tree can't be the hovered one,
    // so this paints the base colour.
    paint_row(item);
    return item;
}

int DataTable::add_row(const QStringList& values, const QVariant& id,
                       const QColor& own_background) {
    return insert_row(topLevelItemCount(), values, id, own_background);
}

void DataTable::add_rows(const QVector<Row>& rows) {
    if (rows.isEmpty())
        return;
    // Stripes continue from the rows present: with 5 rows in the table, the first new one counts 5
    // before it and is odd. The batch then goes in with one call, so the view handles a single
    // insertion.
    const int before = topLevelItemCount();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const Row& row : rows)
        items << make_item(row.values, row.id, row.own_background, before + int(items.size()));
    addTopLevelItems(items);
}

int DataTable::insert_row(int position, const QStringList& values, const QVariant& id,
                          const QColor& own_background) {
    const int count = topLevelItemCount();
    // A position out of range is moved to the nearest end: in a table of 3 rows, -1 becomes 0 and
    // 99 becomes 3. The returned number is where the row really went.
    position = std::clamp(position, 0, count);
    insertTopLevelItem(position, make_item(values, id, own_background, count));
    return position;
}

void DataTable::remove_row(int row) {
    // Taking the item out passes its ownership here, so it must be deleted. A row out of range
    // yields null, and deleting null does nothing.
    delete takeTopLevelItem(row);
}

void DataTable::clear_rows() {
    m_hovered = QPersistentModelIndex();
    clear();
}

int DataTable::row_count() const {
    return topLevelItemCount();
}

QString DataTable::cell(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

QVariant DataTable::row_id(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, id_role) : QVariant();
}

QVariant DataTable::selected_id() const {
    // Single selection leaves at most one id in the list; an invalid QVariant means no row is
    // selected.
    const QVector<QVariant> ids = selected_ids();
    return ids.isEmpty() ? QVariant() : ids.first();
}

QVector<QVariant> DataTable::selected_ids() const {
    QVector<QVariant> ids;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (item->isSelected())
            ids.append(item->data(0, id_role));
    }
    return ids;
}

bool DataTable::select_row_by_id(const QVariant& id) {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // With duplicate ids the topmost row wins. Making it current also selects it, so
        // selected_id then returns this id.
        if (item->data(0, id_role) == id) {
            setCurrentItem(item);
            scrollToItem(item);
            return true;
        }
    }
    return false;
}

QColor DataTable::row_background(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // This is the colour painted now, so the hovered row reports the highlight and not its base
    // colour.
    return item ? item->background(0).color() : QColor();
}

int DataTable::hovered_row() const {
    // The persistent index follows its row when others are inserted or removed above it, and turns
    // invalid when the row itself goes.
    return m_hovered.isValid() ? m_hovered.row() : -1;
}

void DataTable::set_row_foreground(int row, const QColor& color) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    for (int column = 0; column < columnCount(); ++column)
        item->setForeground(column, color);
}

void DataTable::paint_row(QTreeWidgetItem* item) {
    // Both indexes refer to column 0, so comparing them compares rows. The result depends on
    // m_hovered, which must be up to date before this is called.
    const bool hovered = m_hovered.isValid() && indexFromItem(item) == m_hovered;
    const QColor colour = hovered ? row_hover() : item->data(0, base_colour_role).value<QColor>();
    for (int column = 0; column < columnCount(); ++column)
        item->setBackground(column, colour);
}

void DataTable::set_hover(QTreeWidgetItem* item) {
    const QModelIndex index = item ? indexFromItem(item) : QModelIndex();
    // Moves within the same row stop here, without repainting.
    if (index == QModelIndex(m_hovered))
        return;
    // The old row has to be looked up before m_hovered is overwritten, and m_hovered has to change
    // before either row is painted. Otherwise paint_row would give the old row its highlight
    // again.
    QTreeWidgetItem* previous = m_hovered.isValid() ? itemFromIndex(m_hovered) : nullptr;
    m_hovered = index;
    if (previous)
        paint_row(previous);
    if (item)
        paint_row(item);
}

QTreeWidgetItem* DataTable::row_at_height(int y) const {
    // The row is found by its height alone, also right of the last column: ask at the left
    // edge of the viewport, which some column covers unless all are scrolled out of sight.
    if (header()->length() - header()->offset() <= 0)
        return nullptr;
    // Below the last row there is no item, so the null returned clears the highlight.
    return itemAt(QPoint(0, y));
}

void DataTable::mouseMoveEvent(QMouseEvent* event) {
    set_hover(row_at_height(event->position().toPoint().y()));
    QTreeWidget::mouseMoveEvent(event);
}

void DataTable::leaveEvent(QEvent* event) {
    set_hover(nullptr);
    QTreeWidget::leaveEvent(event);
}

bool DataTable::viewportEvent(QEvent* event) {
    // The pointer can pass from the rows to the heading or a scroll bar while still inside the
    // widget. The viewport's own Leave clears the highlight then; a second clearing from
    // leaveEvent changes nothing.
    if (event->type() == QEvent::Leave)
        set_hover(nullptr);
    return QTreeWidget::viewportEvent(event);
}

} // namespace ui
