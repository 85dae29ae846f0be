#pragma once

#include <QStyledItemDelegate>
#include <QVector>

class QAbstractItemView;
class QTreeView;
class QApplication;

namespace ui {

// Installs, once, the behaviours every table view and scrollable area of the program gets:
// centred headings and columns, the mouse wheel going to the nearest scrollable thing under
// the pointer, the full text of a cut-off cell as its tooltip, and columns fitted to the
// table (fit_columns with automatic fits) for a table that has no fitting of its own.
void install_table_behaviours(QApplication& app);

// How a column of a table takes its width.
enum class ColumnFit {
    // Content for a column declared 120 px wide or narrower or showing program texts,
    // Stretch otherwise.
    Auto,
    // Identifiers, codes, dates, phone and tax numbers, areas, amounts, statuses: never
    // narrower than its heading and its widest cell.
    Content,
    // Keeps its declared width (tables whose columns are equally wide by design); a cut-off
    // cell still shows its full text as a tooltip.
    Fixed,
    // Long texts (names, addresses, notes): shares the room the others leave (in proportion
    // to the declared widths once every text fits), down to the width of its heading; a cell
    // cut off shows its full text as a tooltip.
    Stretch,
    // Long texts that give way to the figures beside them (a property or tenant before the
    // amounts of a payment): shares the room like Stretch, but down to a few characters, its
    // heading cut off too; a cell cut off shows its full text as a tooltip.
    GiveWay,
};

// Keeps the columns of `view` fitted to its width, now and whenever the table, its rows or
// its font change: Content columns take what they need, Stretch columns take the rest (the
// last column does when no column stretches), and below their minimum the table scrolls
// sideways. A column the user widened or narrowed by dragging its heading keeps that width.
// `fits` gives each column's fit (missing ones are Auto); the widths the columns have now
// are their declared widths. Calling it again replaces the fits.
void fit_columns(QAbstractItemView* view, const QVector<ColumnFit>& fits = {});

// The full text of the cell when the column shows it cut off, else an empty text.
QString elided_cell_text(const QAbstractItemView* view, const QModelIndex& index);

// Draws every cell centred whatever alignment its item asks for; a positive row height
// fixes the height of the rows.
class CentredItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CentredItemDelegate(int row_height = 0, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_row_height = 0;
};

// Makes a tree view a flat record table: whole rows selected one at a time, nothing
// editable, cells centred at `row_height`, hover tracked, centred fixed headings, sideways
// scrolling when the columns need it. Scroll bar and last-column policies are the caller's.
void set_up_record_view(QTreeView* view, int row_height);

} // namespace ui
