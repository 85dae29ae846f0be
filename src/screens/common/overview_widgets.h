#pragma once

#include "screens/common/data_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVector>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QGridLayout;
class QResizeEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace ui {

// The overview pages (dashboard, reminders): a scrolling page, flat buttons with their own
// padding, figure cards with an accent strip, and tables of many rows shown through a model.

// Fills `page` with a vertically scrolling area in the page background whose panel follows
// the area's width; returns the panel's layout (no margins, no spacing).
QVBoxLayout* build_scroll_page(QWidget* page, QScrollArea** scroll = nullptr);

// Wraps the label's text at `width` pixels and keeps room for every wrapped line, whatever
// width the layout gives it.
void wrap_label(QLabel* label, int width);

// A flat button: white bold text on `background`, `pressed` while pressed, hand cursor.
QPushButton* solid_button(const QString& text, const QString& name, const QColor& background,
                          const QColor& pressed, int point_size, int padding_x, int padding_y);

// How a figure card is laid out.
struct FigureCardLook {
    int padding_x;
    int padding_y;
    int value_point_size;
    int value_above;
    int value_below;
};

// A white card with a 1 px border, a 5 px strip of `accent` down its left edge, and a
// title (9 pt, muted), a value (bold) and a description (8 pt, muted, wrapped to the card's
// width) one under the other; the card's body fills its whole width, at any width.
// Object names: "<name>" for the card, "<name>_value" and "<name>_description".
QFrame* figure_card(const QString& name, const QString& title, const QString& value,
                    const QString& description, const QColor& accent, const FigureCardLook& look);

// The value of a figure card: a label that, when its card is narrower than the figure at its
// own size, paints it in a smaller font down to 8 pt instead of cutting it off; it never
// takes less room than the figure at 8 pt (its minimum size), so a row of cards wraps
// (CardFlow) before a figure is cut. It is marked with the property "fits_figure".
QLabel* figure_value_label(const QString& text = QString());

// Cards in rows of equal columns: as many to a row as leave each card the room its title
// and figure need, at most `most`; the others wrap onto the next rows.
class CardFlow : public QWidget {
public:
    explicit CardFlow(int most, QWidget* parent = nullptr);
    void add_card(QWidget* card);
    QGridLayout* grid() const { return m_grid; }
    // Cards to a row at the present width.
    int columns() const { return m_columns; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A figure set later (a longer amount) arranges the cards again.
    bool event(QEvent* event) override;

private:
    int columns_for(int width) const;
    void arrange(int columns);

    QGridLayout* m_grid;
    QVector<QWidget*> m_cards;
    int m_most;
    int m_columns = 0;
};

// Keeps `table` filling its width (ui::fit_columns): the `sharing` columns stretch and take
// the room the others leave, cutting off their texts (shown whole as tooltips); the other
// columns are as wide as their headings and their widest cells; a narrower table scrolls
// sideways.
void share_width(QTreeView* table, const QVector<int>& sharing);

// One row of a model table: its texts and, when valid, its own background (no stripe).
struct TableRow {
    QStringList values;
    QColor background;
};

// The text of a cell made when it is shown, for a table whose rows are kept elsewhere.
using CellText = std::function<QString(int row, int column)>;
// The background of such a row; an invalid colour keeps the stripe.
using RowColour = std::function<QColor(int row)>;

// Rows for a table view: stripes for rows without their own colour, the hover colour on
// the row under the pointer, everything centred. Program-text columns are translated.
class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowTableModel(const QVector<TableColumn>& columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void set_rows(std::vector<TableRow> rows);
    // `count` striped rows whose texts `text` makes when they are shown (the rows stay where
    // they are kept; `text` must stay valid as long as the model shows them).
    void set_rows(int count, CellText text, RowColour colour = {});
    void set_hovered(int row);
    int hovered() const { return m_hovered; }
    const QVector<TableColumn>& columns() const { return m_columns; }

private:
    QVector<TableColumn> m_columns;
    std::vector<TableRow> m_rows;
    int m_count = 0;
    CellText m_text;
    RowColour m_colour;
    int m_hovered = -1;
};

// A table of many rows over a RowTableModel, `visible_rows` rows high (0: free height).
class ModelTable : public QTreeView {
    Q_OBJECT
public:
    ModelTable(const QVector<TableColumn>& columns, int visible_rows, QWidget* parent = nullptr);

    void set_rows(std::vector<TableRow> rows);
    void set_rows(int count, CellText text, RowColour colour = {});
    int row_count() const;
    // The text as shown.
    QString cell(int row, int column) const;
    // The background shown now (own colour, stripe, or the hover colour).
    QColor row_background(int row) const;
    RowTableModel* rows_model() const { return m_model; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    RowTableModel* m_model;
};

} // namespace ui
