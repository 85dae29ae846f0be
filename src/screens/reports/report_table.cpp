/*
 * Presents a report as a flat, centred table with striped rows and a highlight under the pointer.
 * The model copies the report's columns and rows and makes each cell's text only when the view
 * asks for it. The view reports pointer movement to the model, which announces a background change
 * for just the rows concerned. After set_report() a call to reset_columns() gives the new columns
 * their width.
 */
#include "screens/reports/report_table.h"

#include "app/table_behaviour.h"
#include "core/i18n.h"
#include "screens/common/data_table.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace ui {
namespace {

// Used by both the item delegate and the view's fixed height, which counts on rows being exactly
// this high.
constexpr int ROW_HEIGHT = 30;
constexpr int COLUMN_WIDTH = 145;

// Columns whose cells are the program's own words (statuses, yes/no, kinds, "12 μήνες");
// every other text is a month, a date or the landlord's own label.
bool is_program_text_column(const QString& column) {
    // The match is on the Greek column name as stored in the report, so it must be made before any
    // translation.
    static const QStringList columns{"Κατάσταση", "Αναπροσαρμόζεται", "Τύπος", "Συχνότητα"};
    return columns.contains(column);
}

} // namespace

ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {
}

// Everything changes between begin and end of the reset, so the view never reads new rows against
// old columns. data() looks up m_program_text by column number, hence exactly one flag for each
// column.
void ReportTableModel::set_report(const core::ReportState& report) {
    beginResetModel();
    m_columns = report.columns;
    m_rows = report.rows;
    m_program_text.clear();
    for (const QString& column : m_columns)
        m_program_text.append(is_program_text_column(column));
    // Set directly, since the reset already makes the view redraw; the old row number may not
    // exist in the new report.
    m_hovered = -1;
    endResetModel();
}

// -1 means no row. Going from row 3 to row 4 announces two rows, the one losing the highlight and
// the one gaining it.
void ReportTableModel::set_hovered_row(int row) {
    if (row == m_hovered)
        return;
    const int before = m_hovered;
    m_hovered = row;
    const int last = int(m_columns.size()) - 1;
    if (before >= 0 && before < m_rows.size())
        emit dataChanged(index(before, 0), index(before, last), {Qt::BackgroundRole});
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row, 0), index(row, last), {Qt::BackgroundRole});
}

// A valid parent is a cell of this flat table and has no children; answering otherwise would make
// the tree view see rows nested inside rows.
int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QVariantList& row = m_rows.at(index.row());
        // A row may hold fewer values than there are columns; a missing one becomes an invalid
        // QVariant instead of an out-of-range access.
        const QVariant value = index.column() < row.size() ? row.at(index.column()) : QVariant();
        const QString text = core::report_cell_text(m_columns.at(index.column()), value);
        return m_program_text.at(index.column()) ? core::tr_text(text) : text;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Checked before the stripes, so the highlight wins on even and odd rows alike.
        if (index.row() == m_hovered)
            return DataTable::row_hover();
        return index.row() % 2 == 0 ? DataTable::row_even() : DataTable::row_odd();
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return core::tr_text(m_columns.at(section));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

ReportTableView::ReportTableView(ReportTableModel* model, QWidget* parent)
    : QTreeView(parent), m_model(model) {
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the tree view measure one row for all, which holds because the delegate is given one
    // fixed height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events would arrive only while a button is held down.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setItemDelegate(new CentredItemDelegate(ROW_HEIGHT, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setDefaultAlignment(Qt::AlignCenter);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultSectionSize(COLUMN_WIDTH);
    header()->setMinimumSectionSize(40);
    // Eighteen rows under the heading.
    const int heading = header()->sizeHint().height();
    // With a 24 px heading and a 1 px frame this is 24 + 540 + 2 + 2 = 568 px.
    setFixedHeight(heading + 18 * ROW_HEIGHT + 2 * frameWidth() + 2);
}

void ReportTableView::reset_columns() {
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, COLUMN_WIDTH);
}

void ReportTableView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex under = indexAt(event->position().toPoint());
    m_model->set_hovered_row(under.isValid() ? under.row() : -1);
    QTreeView::mouseMoveEvent(event);
}

void ReportTableView::leaveEvent(QEvent* event) {
    // No move events arrive once the pointer is outside, so the last row would otherwise stay
    // highlighted.
    m_model->set_hovered_row(-1);
    QTreeView::leaveEvent(event);
}

} // namespace ui
