#pragma once

#include "app/table_behaviour.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <QVector>

namespace ui {

// Whether a column shows the program's own texts and stored codes (translated) or what the
// landlord typed or chose (names, addresses, notes, file names: shown exactly as stored).
enum class ColumnKind { UserData, ProgramText };

struct TableColumn {
    QString heading; // Greek; shown in the current language
    int width = 100; // declared width: the starting width, and the share of a stretching column
    ColumnKind kind = ColumnKind::UserData;
    // Auto: program texts and columns declared 120 px or narrower fit their content; wider
    // columns of user data stretch and cut off their texts (see ColumnFit).
    ColumnFit fit = ColumnFit::Auto;
};

// Each column's fit with Auto resolved as TableColumn describes.
QVector<ColumnFit> column_fits(const QVector<TableColumn>& columns);

// A table of rows with centred headings and columns, stripes fixed at insertion and a hover
// highlight of the row under the pointer. Its columns are fitted to its width (fit_columns):
// short columns are never cut, long ones take the rest; every heading can be dragged.
class DataTable : public QTreeWidget {
    Q_OBJECT
public:
    explicit DataTable(const QVector<TableColumn>& columns, QWidget* parent = nullptr);

    static QColor row_even() { return QColor("#ffffff"); }
    static QColor row_odd() { return QColor("#f5f8fc"); }
    static QColor row_hover() { return QColor("#e8f1ff"); }

    // Appends a row. Without an own background the row takes the stripe that matches the
    // number of rows already there; with one it keeps that colour and gets no stripe.
    int add_row(const QStringList& values, const QVariant& id = {},
                const QColor& own_background = {});
    // Appends many rows at once, striped as add_row would: the view hears of them once, not
    // once a row.
    struct Row {
        QStringList values;
        QVariant id;
        QColor own_background;
    };
    void add_rows(const QVector<Row>& rows);
    // Inserts a row at `position` with the same striping rule as add_row.
    int insert_row(int position, const QStringList& values, const QVariant& id = {},
                   const QColor& own_background = {});
    void remove_row(int row);
    void clear_rows();
    int row_count() const;
    // The text as shown.
    QString cell(int row, int column) const;
    QVariant row_id(int row) const;
    // The id of the topmost selected row; invalid when nothing is selected.
    QVariant selected_id() const;
    // The ids of all selected rows, top to bottom.
    QVector<QVariant> selected_ids() const;
    bool select_row_by_id(const QVariant& id);
    // The background the row shows now (its own colour or stripe, or the hover colour).
    QColor row_background(int row) const;
    // The highlighted row, -1 when none.
    int hovered_row() const;
    // Sets the colour of a row's texts.
    void set_row_foreground(int row, const QColor& color);
    // Each column's fit, Auto resolved.
    const QVector<ColumnFit>& column_fits() const { return m_fits; }

signals:
    void row_activated(const QVariant& id);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QTreeWidgetItem* make_item(const QStringList& values, const QVariant& id,
                               const QColor& own_background, int rows_before);
    QTreeWidgetItem* row_at_height(int y) const;
    void set_hover(QTreeWidgetItem* item);
    void paint_row(QTreeWidgetItem* item);

    QVector<TableColumn> m_columns;
    QVector<ColumnFit> m_fits;
    QPersistentModelIndex m_hovered;
};

} // namespace ui
