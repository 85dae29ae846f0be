#pragma once

#include "core/tasks/task.h"
#include "database/payment_history.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTreeView>
#include <QVector>

#include <functional>
#include <memory>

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
    // The method of a payment that the tax authority does not recognise carries a mark in
    // this colour, and its tooltip this Greek text.
    static QColor tax_mark_color() { return QColor("#b91c1c"); }
    static QString tax_mark_text() { return QStringLiteral("Δεν αναγνωρίζεται φορολογικά"); }

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Rows read at a time: more than a screenful, so a first screen is never short.
    static constexpr int ROWS_PER_READ = 100;

    // Reads the contracts and the totals, then the newest rows that match `search`, on a
    // connection of its own. Database errors reach the caller, the model then empty.
    void load(const QString& totals_month, const QString& search);
    // Shows the newest rows that match `search`, read again; contracts and totals are kept.
    // Database errors reach the caller.
    void set_search(const QString& search);
    void clear();

    // Whether older rows than those shown match the search; read_older reads the next of
    // them (the view asks as it is scrolled to its end). Qt's own fetchMore is not used, as
    // a tree view asks for it at every layout, reading rows no one scrolled to.
    bool can_read_older() const { return !m_complete; }
    void read_older();
    // Whether searches now go through the index of the history, read on a thread of its own
    // after each load (until then, and if that read fails, they go through the file).
    bool search_index_ready() { return ready_index() != nullptr; }
    // Told the database's message when reading older rows fails (they are then no longer
    // asked for until the next load).
    std::function<void(const QString& message)> read_failed;

    const core::PaymentHistory& history() const { return m_history; }
    const core::PaymentTotals& totals() const { return m_history.totals; }
    // The payment identifier of a shown row.
    qint64 payment_id(int row) const;
    // The row showing that payment, -1 when it is not shown.
    int row_of(qint64 payment_id) const;
    // The row under the pointer, drawn in the hover colour; -1 for none.
    void set_hovered_row(int row);
    int hovered_row() const { return m_hovered; }

private:
    QString cell_text(const core::HistoryPayment& payment, int column) const;

    // Starts reading the search index of the history just loaded, on a thread of its own.
    void start_index_read();
    // The index once its read has ended well; null while it runs, or when it failed.
    const core::PaymentSearchIndex* ready_index();
    // Reads the next rows of m_matched.
    std::vector<core::HistoryPayment> read_matched_rows();

    core::PaymentHistory m_history;
    QString m_search;
    bool m_complete = true; // no older row matches
    // A search answered from the index: every matching payment, and how many are read.
    bool m_by_index = false;
    std::vector<qint64> m_matched;
    size_t m_matched_read = 0;
    std::shared_ptr<core::PaymentSearchIndex> m_index;
    std::shared_ptr<core::PaymentSearchIndex> m_index_reading;
    std::unique_ptr<core::Task> m_index_task; // last, so that it stops first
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
    // At the end of the rows read, the model reads older ones.
    void verticalScrollbarValueChanged(int value) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace ui
