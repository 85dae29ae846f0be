#pragma once

#include "database/payment_history.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTreeView>
#include <QVector>

#include <vector>

namespace ui {

// The payment history as a table model. It keeps the compact history and the rows the search
// lets through, and writes each cell's text only when a view asks for it.
class PaymentHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Id,
        Month,
        Date,
        Property,
        Tenant,
        Rent,
        DigitalDuty,
        TotalRent,
        Amount,
        TotalMonth,
        Balance,
        Status,
        Method,
        ColumnCount
    };
    // Background tags of the rows.
    static QColor paid_background() { return QColor("#ecfdf5"); }
    static QColor partial_background() { return QColor("#fffbeb"); }
    static QColor overpaid_background() { return QColor("#eff6ff"); }
    static QColor hover_background() { return QColor("#e8f1ff"); }

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the history and shows the rows that match `search`.
    void set_history(core::PaymentHistory history, const QString& search);
    // Shows the rows of the kept history that match `search`; nothing is read again.
    void set_search(const QString& search);
    void clear();

    const core::PaymentHistory& history() const { return m_history; }
    // The payment identifier of a shown row.
    qint64 payment_id(int row) const;
    // The row showing that payment, -1 when it is not shown.
    int row_of(qint64 payment_id) const;
    // The row under the pointer, drawn in the hover colour; -1 for none.
    void set_hovered_row(int row);
    int hovered_row() const { return m_hovered; }

private:
    QString cell_text(const core::HistoryPayment& payment, int column) const;

    core::PaymentHistory m_history;
    std::vector<qint32> m_shown;
    int m_hovered = -1;
};

// The history table: headings only, one row selectable at a time, the row under the pointer
// highlighted.
class PaymentHistoryView : public QTreeView {
    Q_OBJECT
public:
    explicit PaymentHistoryView(QWidget* parent = nullptr);

    // The columns' declared widths. Figures, dates and statuses take what they need; the
    // property and the tenant share the room left, in proportion to their declared widths,
    // and give way to the figures (cut off, whole in a tooltip) when there is none. A width
    // the user drags is kept.
    void set_column_widths(const QVector<int>& widths);
    // Keeps the identifier column at this width.
    void set_first_column_width(int width);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace ui
