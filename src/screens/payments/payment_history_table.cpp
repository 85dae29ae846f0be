#include "screens/payments/payment_history_table.h"

#include "screens/common/two_line_header.h"

#include "app/table_behaviour.h"
#include "base/formats.h"
#include "base/i18n.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Rows of the history, as tall as every record table's.
constexpr int ROW_HEIGHT = 30;

} // namespace

// ---------------------------------------------------------------------------------------
// History model

int PaymentHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

int PaymentHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString PaymentHistoryModel::cell_text(const core::HistoryPayment& payment, int column) const {
    const core::HistoryMonth& month = m_history.month_of(payment);
    switch (column) {
    case Id:
        return QString::number(payment.id);
    case Month:
        return m_history.text(payment.month_text);
    case Date:
        return m_history.text(payment.date_text);
    case Property:
        return m_history.contract_of(payment).property;
    case Tenant:
        return m_history.contract_of(payment).tenant;
    case Rent:
        return core::format_money(month.rent);
    case DigitalDuty:
        return core::format_money(month.digital_duty);
    case TotalRent:
        return core::format_money(month.total);
    case Amount:
        return core::format_money(payment.amount);
    case TotalMonth:
        return core::format_money(month.paid);
    case Balance:
        return core::format_money(double(month.balance_cents) / 100.0);
    case Status:
        return core::tr_text(core::history_status_text(month.status));
    case Method:
        return core::tr_text(m_history.text(payment.method));
    default:
        return QString();
    }
}

QVariant PaymentHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_shown.size()))
        return {};
    const core::HistoryPayment& payment = m_history.payments[size_t(m_shown[size_t(index.row())])];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell_text(payment, index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (index.row() == m_hovered)
            return hover_background();
        switch (m_history.month_of(payment).status) {
        case core::HistoryStatus::Partial:
            return partial_background();
        case core::HistoryStatus::Overpaid:
            return overpaid_background();
        case core::HistoryStatus::Paid:
            return paid_background();
        }
        return {};
    case Qt::UserRole:
        return payment.id;
    default:
        return {};
    }
}

QVariant PaymentHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const headings[ColumnCount] = {
        "ID",          "Μήνας",          "Ημερομηνία",    "Ακίνητο",
        "Ενοικιαστής", "Αρχικό ενοίκιο", "Ψηφιακό τέλος", "Σύνολο ενοικίου",
        "Πληρωμή",     "Σύνολο μήνα",    "Υπόλοιπο",      "Κατάσταση",
        "Τρόπος"};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return core::tr_text(QString::fromUtf8(headings[section]));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void PaymentHistoryModel::set_history(core::PaymentHistory history, const QString& search) {
    beginResetModel();
    m_history = std::move(history);
    m_shown = core::filter_payment_history(m_history, search);
    m_hovered = -1;
    endResetModel();
}

void PaymentHistoryModel::set_search(const QString& search) {
    beginResetModel();
    m_shown = core::filter_payment_history(m_history, search);
    m_hovered = -1;
    endResetModel();
}

void PaymentHistoryModel::clear() {
    set_history({}, QString());
}

qint64 PaymentHistoryModel::payment_id(int row) const {
    if (row < 0 || row >= int(m_shown.size()))
        return 0;
    return m_history.payments[size_t(m_shown[size_t(row)])].id;
}

int PaymentHistoryModel::row_of(qint64 payment_id) const {
    for (size_t row = 0; row < m_shown.size(); ++row) {
        if (m_history.payments[size_t(m_shown[row])].id == payment_id)
            return int(row);
    }
    return -1;
}

void PaymentHistoryModel::set_hovered_row(int row) {
    if (row >= int(m_shown.size()))
        row = -1;
    if (row == m_hovered)
        return;
    const int before = m_hovered;
    m_hovered = row;
    for (const int changed : {before, row}) {
        if (changed >= 0)
            emit dataChanged(index(changed, 0), index(changed, ColumnCount - 1),
                             {Qt::BackgroundRole});
    }
}

PaymentHistoryView::PaymentHistoryView(QWidget* parent) : QTreeView(parent) {
    setHeader(new TwoLineHeader(this, HeadingBreak::NearestMiddle));
    set_up_record_view(this, ROW_HEIGHT);
    setSortingEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
}

void PaymentHistoryView::set_column_widths(const QVector<int>& widths) {
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths.at(column));
    QVector<ColumnFit> fits(PaymentHistoryModel::ColumnCount, ColumnFit::Content);
    fits[PaymentHistoryModel::Id] = ColumnFit::Fixed;
    fits[PaymentHistoryModel::Property] = ColumnFit::GiveWay;
    fits[PaymentHistoryModel::Tenant] = ColumnFit::GiveWay;
    ui::fit_columns(this, fits);
}

void PaymentHistoryView::set_first_column_width(int width) {
    // A width set from outside the fitting is kept like one the user dragged.
    if (columnWidth(0) != width)
        setColumnWidth(0, width);
}

void PaymentHistoryView::mouseMoveEvent(QMouseEvent* event) {
    QTreeView::mouseMoveEvent(event);
    if (auto* history = qobject_cast<PaymentHistoryModel*>(model()))
        history->set_hovered_row(indexAt(event->position().toPoint()).row());
}

void PaymentHistoryView::leaveEvent(QEvent* event) {
    QTreeView::leaveEvent(event);
    if (auto* history = qobject_cast<PaymentHistoryModel*>(model()))
        history->set_hovered_row(-1);
}

} // namespace ui
