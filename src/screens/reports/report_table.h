#pragma once

#include "core/reports.h"

#include <QAbstractTableModel>
#include <QTreeView>

namespace ui {

// The rows of a built report as the page shows them: money and rate texts, headings and the
// program's own texts in the current language, the landlord's labels exactly as stored;
// stripes by row and the hover highlight of the row under the pointer.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr);

    void set_report(const core::ReportState& report);
    void set_hovered_row(int row);
    int hovered_row() const { return m_hovered; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_columns;
    QVector<QVariantList> m_rows;
    QVector<bool> m_program_text; // per column: the program's texts, shown translated
    int m_hovered = -1;
};

// The report's table: headings only, columns of 145 px, rows of a fixed height.
class ReportTableView : public QTreeView {
    Q_OBJECT
public:
    explicit ReportTableView(ReportTableModel* model, QWidget* parent = nullptr);
    // Puts the columns back to 145 px after the model changed.
    void reset_columns();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ReportTableModel* m_model;
};

} // namespace ui
