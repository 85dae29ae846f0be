/*
 * Feeds the payment history table a page of rows at a time and finds its payments by search.
 * Loading puts the newest page on show together with the contract and month figures the rows refer
 * to, then starts a background read of a search index. A search goes through that index once it
 * has arrived and through the database file until then; both ways fill the same row list. The view
 * asks for a further page when its scroll bar reaches the end, and passes the mouse position on so
 * that the model can colour the hovered row. Rows are only meaningful beside the history they were
 * read with, so a load replaces both together.
 */
#include "screens/payments/payment_history_table.h"

#include "screens/common/two_line_header.h"

#include "app/table_behaviour.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "database/db.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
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
    // The list is flat, so a valid parent has no children; without this check a tree view would
    // find the whole history again under each row.
    return parent.isValid() ? 0 : int(m_history.payments.size());
}

int PaymentHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Rent, duty, totals, balance and status come from the month entry the payment belongs to, so two
// payments with the same entry repeat these figures; only the id, month, date, amount and method
// come from the payment itself.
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
        // The balance is kept in whole cents and turned into a decimal amount only for display:
        // 12550 becomes 125.50, and a negative balance keeps its sign.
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
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_history.payments.size()))
        return {};
    const core::HistoryPayment& payment = m_history.payments[size_t(index.row())];
    // The tax mark concerns the method cell alone: that cell gets its own text colour, a warning
    // icon and a second tooltip line, while the rest of the row stays as it is.
    const bool tax_mark = index.column() == Method && !payment.tax_recognised;
    switch (role) {
    case Qt::DisplayRole:
        return cell_text(payment, index.column());
    case Qt::ToolTipRole:
        // The tooltip repeats the cell's text, so a value cut short by a narrow column can still
        // be read in full.
        if (tax_mark)
            return cell_text(payment, index.column()) + QStringLiteral("\n") +
                   core::tr_text(tax_mark_text());
        return cell_text(payment, index.column());
    case Qt::ForegroundRole:
        if (tax_mark)
            return tax_mark_color();
        return {};
    case Qt::DecorationRole:
        if (tax_mark)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Hover is tested before the status, so the row under the mouse loses its status colour
        // until the mouse moves on.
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
    // The raw payment id, given for whichever column is asked, so a caller need not parse the
    // displayed text.
    case Qt::UserRole:
        return payment.id;
    default:
        return {};
    }
}

QVariant PaymentHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Indexed by column number, so the order must follow the model's column order, the same one
    // cell_text switches on. A column added or moved without its heading shifts or empties the
    // titles.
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

// Throws when the database cannot be read, leaving an empty model. The reset is closed on that
// path too, since a view left between beginResetModel and endResetModel would not recover. No
// index read is started after a failure.
void PaymentHistoryModel::load(const QString& totals_month, const QString& search) {
    m_index_task.reset(); // a read of the last history's index stops here
    m_index.reset();
    m_index_reading.reset();
    beginResetModel();
    m_history = {};
    m_search = search;
    m_complete = true;
    m_by_index = false;
    m_matched.clear();
    m_hovered = -1;
    try {
        core::Connection connection = core::get_connection();
        // The contracts and the totals are kept between openings for the state of the file
        // they were read in. The state is read before them, outside their read transaction:
        // a write in between leaves them newer than the state they are kept under, a state the
        // file never returns to (its counter only grows), so they are never given again.
        m_history = core::kept_figures<core::PaymentHistory>(
            connection, QStringLiteral("payment history start ") + totals_month,
            [&totals_month](core::Connection& c) {
                return core::start_payment_history(c, totals_month);
            });
        m_history.payments =
            core::read_payment_rows(connection, m_history, m_search, ROWS_PER_READ);
        // A full page means there may be more, a short one that the end was reached. If the count
        // is an exact multiple of the page size, one further read comes back empty and settles it.
        m_complete = int(m_history.payments.size()) < ROWS_PER_READ;
    } catch (...) {
        m_history = {};
        m_complete = true;
        endResetModel();
        throw;
    }
    endResetModel();
    start_index_read();
}

// The index is held by a shared pointer captured in the task, so the worker has a valid object to
// fill even after the model lets go of its own pointer. The worker opens its own connection rather
// than sharing one with this thread.
void PaymentHistoryModel::start_index_read() {
    auto index = std::make_shared<core::PaymentSearchIndex>();
    m_index_reading = index;
    // The file is named here: finding it may note the choice in the program's own state,
    // which only this thread touches.
    const QString file = core::database_file();
    m_index_task = std::make_unique<core::Task>([index, file](core::TaskProgress& progress) {
        core::Connection connection(file);
        *index = core::read_payment_search_index(connection, &progress);
    });
}

// Hands over the index only after the task has finished, so a half-filled one is never searched.
// It does not wait: null means the caller must read the file. After a failed read the task is
// dropped, and the answer stays null until the next load starts another.
const core::PaymentSearchIndex* PaymentHistoryModel::ready_index() {
    if (!m_index && m_index_task && m_index_task->finished()) {
        try {
            // Called for its exception: a failure in the worker surfaces here, before the index is
            // taken over.
            m_index_task->result();
            m_index = m_index_reading;
        } catch (...) {
            // Locked or failed: every search reads the file, as it does while the index is read.
        }
        m_index_task.reset();
        m_index_reading.reset();
    }
    return m_index.get();
}

// Takes the next slice of the matched ids. With 250 matches and a page of 100, successive calls
// cover 0 to 99, 100 to 199 and 200 to 249.
std::vector<core::HistoryPayment> PaymentHistoryModel::read_matched_rows() {
    const size_t end = std::min(m_matched.size(), m_matched_read + size_t(ROWS_PER_READ));
    const std::vector<qint64> ids(m_matched.begin() + qsizetype(m_matched_read),
                                  m_matched.begin() + qsizetype(end));
    core::Connection connection = core::get_connection();
    std::vector<core::HistoryPayment> rows =
        core::read_payment_rows_by_id(connection, m_history, ids);
    // Moved on only after the read succeeded, so a throw does not count rows that were never
    // delivered.
    m_matched_read = end;
    return rows;
}

// Changes which rows are shown without starting the history afresh, so contract and month figures
// remain those of the last load. Throws on a failed read, after leaving the table empty and the
// reset closed.
void PaymentHistoryModel::set_search(const QString& search) {
    beginResetModel();
    m_search = search;
    m_hovered = -1;
    core::forget_payment_rows(m_history);
    m_complete = true;
    m_by_index = false;
    m_matched.clear();
    m_matched_read = 0;
    try {
        // An empty search reads the newest rows, which is always quick; any other goes
        // through the index once it is read, and through the file until then.
        const core::PaymentSearchIndex* index =
            search.trimmed().isEmpty() ? nullptr : ready_index();
        if (index) {
            m_by_index = true;
            m_matched = core::match_payment_search_index(m_history, *index, m_search);
            m_history.payments = read_matched_rows();
            // Judged by ids consumed, not by rows returned, because the list of matches is already
            // complete.
            m_complete = m_matched_read >= m_matched.size();
        } else {
            core::Connection connection = core::get_connection();
            m_history.payments =
                core::read_payment_rows(connection, m_history, m_search, ROWS_PER_READ);
            m_complete = int(m_history.payments.size()) < ROWS_PER_READ;
        }
    } catch (...) {
        core::forget_payment_rows(m_history);
        m_complete = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void PaymentHistoryModel::clear() {
    m_index_task.reset();
    m_index.reset();
    m_index_reading.reset();
    beginResetModel();
    m_history = {};
    m_search.clear();
    m_complete = true;
    m_by_index = false;
    m_matched.clear();
    m_hovered = -1;
    endResetModel();
}

// Appends the next page by the same route, index or file, that the current search began with; an
// index that becomes ready in between is not used until the next search.
void PaymentHistoryModel::read_older() {
    if (m_complete)
        return;
    // Called from the view's own event handling: nothing may leave it.
    std::vector<core::HistoryPayment> rows;
    try {
        if (m_by_index) {
            rows = read_matched_rows();
        } else {
            core::Connection connection = core::get_connection();
            rows = core::read_payment_rows(connection, m_history, m_search, ROWS_PER_READ);
        }
    } catch (const core::DbError& error) {
        // Marked complete on failure so that further scrolling does not repeat the failing read
        // and its message; a new search or load allows reading again.
        m_complete = true;
        if (read_failed)
            read_failed(error.message());
        return;
    } catch (const std::exception& error) {
        m_complete = true;
        if (read_failed)
            read_failed(QString::fromUtf8(error.what()));
        return;
    }
    m_complete = m_by_index ? m_matched_read >= m_matched.size() : int(rows.size()) < ROWS_PER_READ;
    // An insert of no rows would give beginInsertRows a last row before its first, which Qt does
    // not allow.
    if (rows.empty())
        return;
    const int first = int(m_history.payments.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_history.payments.insert(m_history.payments.end(), rows.begin(), rows.end());
    endInsertRows();
}

// Returns 0 when the row is outside those read so far.
qint64 PaymentHistoryModel::payment_id(int row) const {
    if (row < 0 || row >= int(m_history.payments.size()))
        return 0;
    return m_history.payments[size_t(row)].id;
}

// Searches only the rows read so far, so -1 can also mean that the payment lies on a page not
// fetched yet.
int PaymentHistoryModel::row_of(qint64 payment_id) const {
    for (size_t row = 0; row < m_history.payments.size(); ++row) {
        if (m_history.payments[row].id == payment_id)
            return int(row);
    }
    return -1;
}

void PaymentHistoryModel::set_hovered_row(int row) {
    if (row >= int(m_history.payments.size()))
        row = -1;
    if (row == m_hovered)
        return;
    const int before = m_hovered;
    m_hovered = row;
    // Both the row left and the row entered need repainting; -1 stands for no row and is skipped.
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
    // The fitting runs after the given widths are set. Property and tenant are the columns marked
    // to give way, the id keeps its width, and the others go by their content.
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

void PaymentHistoryView::verticalScrollbarValueChanged(int value) {
    QTreeView::verticalScrollbarValueChanged(value);
    auto* history = qobject_cast<PaymentHistoryModel*>(model());
    // A bar without room (the view not laid out yet after a new search) is no end reached.
    const int end = verticalScrollBar()->maximum();
    // Appending rows lengthens the scroll range, so the bar is normally no longer at its end and
    // one arrival there fetches one page.
    if (history && end > 0 && value == end && history->can_read_older())
        history->read_older();
}

void PaymentHistoryView::mouseMoveEvent(QMouseEvent* event) {
    QTreeView::mouseMoveEvent(event);
    // Over empty space indexAt gives an invalid index whose row is -1, which clears the hover.
    if (auto* history = qobject_cast<PaymentHistoryModel*>(model()))
        history->set_hovered_row(indexAt(event->position().toPoint()).row());
}

void PaymentHistoryView::leaveEvent(QEvent* event) {
    QTreeView::leaveEvent(event);
    if (auto* history = qobject_cast<PaymentHistoryModel*>(model()))
        history->set_hovered_row(-1);
}

} // namespace ui
