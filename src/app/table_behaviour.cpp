#include "app/table_behaviour.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace ui {

CentredItemDelegate::CentredItemDelegate(int row_height, QObject* parent)
    : QStyledItemDelegate(parent), m_row_height(row_height) {
}

QSize CentredItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_row_height > 0)
        size.setHeight(m_row_height);
    return size;
}

void CentredItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

namespace {

// Views that are parts of Qt's own composite widgets keep their own look.
bool is_program_table(const QAbstractItemView* view) {
    if (!qobject_cast<const QTableView*>(view) && !qobject_cast<const QTreeView*>(view))
        return false;
    for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QFileDialog*>(w) || qobject_cast<const QCalendarWidget*>(w))
            return false;
    }
    return true;
}

QHeaderView* heading_of(QAbstractItemView* view) {
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

// Any alignment a page gives a heading is replaced by the centre.
void centre_headings(QAbstractItemModel* model, Qt::Orientation orientation, int first, int last) {
    for (int section = first; section <= last; ++section) {
        const QVariant alignment = model->headerData(section, orientation, Qt::TextAlignmentRole);
        if (alignment.isValid() && alignment.toInt() != int(Qt::AlignCenter))
            model->setHeaderData(section, orientation, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    }
}

void centre_view(QAbstractItemView* view) {
    QHeaderView* header = heading_of(view);
    if (!header)
        return;
    header->setDefaultAlignment(Qt::AlignCenter);
    QAbstractItemModel* model = view->model();
    if (model && view->property("casovel_centred_model").value<QObject*>() != model) {
        view->setProperty("casovel_centred_model", QVariant::fromValue<QObject*>(model));
        centre_headings(model, Qt::Horizontal, 0, model->columnCount() - 1);
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, view,
                         [model](Qt::Orientation orientation, int first, int last) {
                             if (orientation == Qt::Horizontal)
                                 centre_headings(model, orientation, first, last);
                         });
    }
    QAbstractItemDelegate* delegate = view->itemDelegate();
    if (delegate && delegate->metaObject() == &QStyledItemDelegate::staticMetaObject &&
        delegate->parent() == view) {
        view->setItemDelegate(new CentredItemDelegate(0, view));
        delete delegate;
    }
}

// The scrollable thing the wheel acts on: a table (its heading included) or list that has
// rows to scroll, a text box (scrollable or not), or another scroll area that has a vertical
// scroll bar. A table or list with nothing to scroll (empty, or every row in view) is passed
// over like any other widget, so the page around it scrolls.
QAbstractScrollArea* wheel_target(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        // A table's heading is part of its table.
        if (qobject_cast<QHeaderView*>(w))
            continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QScrollBar* bar = view->verticalScrollBar();
            if (bar && bar->maximum() > bar->minimum())
                return view;
        } else if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
            return static_cast<QAbstractScrollArea*>(w);
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w);
            area && !qobject_cast<QAbstractItemView*>(w)) {
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                return area;
        }
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool route_wheel(QWheelEvent* event) {
    int step = event->angleDelta().y();
    if (step == 0)
        step = event->pixelDelta().y();
    if (step == 0)
        return false; // a sideways wheel or a scroll phase marker
    QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
    if (!under)
        return false;
    QAbstractScrollArea* target = wheel_target(under);
    if (!target)
        return false;
    QScrollBar* bar = target->verticalScrollBar();
    const bool canvas = !qobject_cast<QAbstractItemView*>(target) &&
                        !qobject_cast<QTextEdit*>(target) && !qobject_cast<QPlainTextEdit*>(target);
    if (canvas && (!bar || bar->maximum() <= bar->minimum()))
        return true; // the content fits: nothing scrolls
    if (bar)
        bar->triggerAction(step > 0 ? QAbstractSlider::SliderSingleStepSub
                                    : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

// Columns at most this wide (as declared) are taken for short values by the automatic fit.
constexpr int short_column_width = 120;
// The narrowest a column that gives way to figures gets: twelve letters of the table's font
// and the cell's padding (the whole text is a tooltip away).
constexpr int give_way_letters = 12;
constexpr int give_way_padding = 14;
// Rows measured for the widest cell when a table is first filled, spread evenly over it:
// short values are alike, so a sample tells their width; rows shown later are measured as
// they come into view.
constexpr int sampled_rows = 120;
// At most this many rows are taken for the rows on screen (a very tall window).
constexpr int most_rows_shown = 150;

// The room a cell's text needs beside the text itself: the item margins, and some air.
int cell_padding(const QAbstractItemView* view) {
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view);
    return 2 * (margin + 1);
}

// Fits the columns of one view. What it measures is bounded: a sample of the rows when the
// table is first filled (or its columns or font change), then only the rows on screen, so a
// search that refills the table costs the rows shown. The widest cell seen is kept until
// the columns or the font change, so the columns do not jump while the user searches or
// scrolls.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QAbstractItemView* view, QHeaderView* header)
        : QObject(view), m_view(view), m_view_object(view), m_viewport(view->viewport()),
          m_header(header) {
        setObjectName("casovel_column_fitter");
        setProperty("casovel_watching", true);
        m_header->setStretchLastSection(false);
        m_viewport->installEventFilter(this);
        m_view->installEventFilter(this);
        // The viewport goes first when the view is destroyed: from then on the view is
        // half-destroyed and nothing of it may be touched.
        connect(m_viewport, &QObject::destroyed, this, [this] { stop_watching(); });
        connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            // A width the fitter did not set is the user's (or the page's) choice.
            if (m_watching && !m_fitting)
                m_chosen[column] = size;
        });
        connect(m_header, &QHeaderView::sectionCountChanged, this, [this] { restart(); });
        if (QScrollBar* bar = m_view->verticalScrollBar())
            connect(bar, &QScrollBar::valueChanged, this, [this] { fit(); });
        watch_model();
    }

    void set_fits(const QVector<ColumnFit>& fits) {
        m_given = fits;
        restart();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only pointers are compared here: the view may be on its way out.
        if (!m_watching)
            return false;
        if (watched == m_viewport && event->type() == QEvent::Resize)
            fit();
        else if (watched == m_view_object &&
                 (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            schedule(true);
        else if (watched == m_view_object &&
                 (event->type() == QEvent::Show || event->type() == QEvent::Polish))
            schedule(false);
        return false;
    }

private:
    // Every handler checks m_watching first: the header and scroll bars may be going too.
    void stop_watching() {
        m_watching = false;
        setProperty("casovel_watching", false);
        m_view_object->removeEventFilter(this);
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
    }

    void restart() {
        if (!m_watching)
            return;
        m_declared.clear();
        for (int column = 0; column < m_header->count(); ++column)
            m_declared << m_header->sectionSize(column);
        m_chosen.clear();
        schedule(true);
    }

    void watch_model() {
        QAbstractItemModel* model = m_view->model();
        if (model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        m_sampled = false;
        if (!model)
            return;
        // Rows that come, go or change are measured when they are on screen.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent) {
                    if (!parent.isValid())
                        schedule(false);
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(false); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { schedule(false); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { schedule(false); });
        // Colours change on every hover: only changed texts are measured again.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top_left, const QModelIndex&, const QList<int>& roles) {
                    if (top_left.parent().isValid())
                        return;
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                        roles.contains(Qt::EditRole))
                        schedule(false);
                });
    }

    // Fits on the next turn of the event loop, once whatever changes the table now is done;
    // `again` forgets what was measured (the columns or the font changed).
    void schedule(bool again) {
        if (!m_watching)
            return;
        m_measure_again = m_measure_again || again;
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (!m_watching)
                return;
            watch_model();
            if (m_measure_again) {
                m_measure_again = false;
                m_sampled = false;
                m_cells.clear();
            }
            measure_headings();
            if (!m_sampled)
                measure_sample();
            fit();
        });
    }

    ColumnFit fit_of(int column) const {
        const ColumnFit given = column < m_given.size() ? m_given.at(column) : ColumnFit::Auto;
        if (given != ColumnFit::Auto)
            return given;
        return declared(column) <= short_column_width ? ColumnFit::Content : ColumnFit::Stretch;
    }

    int declared(int column) const {
        return column < m_declared.size() ? m_declared.at(column) : m_header->defaultSectionSize();
    }

    void measure_headings() {
        const int columns = m_header->count();
        m_headings = QVector<int>(columns, 0);
        for (int column = 0; column < columns; ++column)
            m_headings[column] = std::max(0, m_header->sectionSizeHint(column));
    }

    // Up to sampled_rows rows spread evenly from the first to the last; once the table has
    // rows, this is done once.
    void measure_sample() {
        const QAbstractItemModel* model = m_view->model();
        const int rows = model ? model->rowCount() : 0;
        if (rows == 0)
            return;
        m_sampled = true;
        const int taken = std::min(rows, sampled_rows);
        for (int i = 0; i < taken; ++i) {
            const int row = taken > 1 ? int(qint64(i) * (rows - 1) / (taken - 1)) : 0;
            measure_rows(row, row);
        }
    }

    // The rows on screen, first and last; none (-1) for an empty table.
    std::pair<int, int> rows_shown() const {
        const QAbstractItemModel* model = m_view->model();
        const int rows = model ? model->rowCount() : 0;
        if (rows == 0)
            return {-1, -1};
        int first = -1;
        int last = -1;
        const int bottom = std::max(0, m_viewport->height() - 1);
        if (auto* table = qobject_cast<QTableView*>(m_view)) {
            first = table->rowAt(0);
            last = table->rowAt(bottom);
        } else {
            first = m_view->indexAt(QPoint(0, 0)).row();
            last = m_view->indexAt(QPoint(0, bottom)).row();
        }
        if (first < 0)
            first = 0;
        if (last < first)
            last = rows - 1;
        return {first, std::min({last, rows - 1, first + most_rows_shown - 1})};
    }

    // The widest texts of the rows from `first` to `last` of the top level; true when a
    // column needs more than was measured before.
    bool measure_rows(int first, int last) {
        const QAbstractItemModel* model = m_view->model();
        if (!model || first < 0)
            return false;
        const int columns = std::min(m_header->count(), model->columnCount());
        if (m_cells.size() < columns)
            m_cells.resize(columns);
        const QFontMetrics metrics(m_view->font());
        const int padding = cell_padding(m_view) + 6;
        bool wider = false;
        for (int row = first; row <= last; ++row)
            for (int column = 0; column < columns; ++column) {
                if (m_header->isSectionHidden(column))
                    continue;
                const QString text = model->index(row, column).data().toString();
                if (text.isEmpty())
                    continue;
                const int width = metrics.horizontalAdvance(text) + padding;
                if (width > m_cells[column]) {
                    m_cells[column] = width;
                    wider = true;
                }
            }
        return wider;
    }

    int heading(int column) const { return column < m_headings.size() ? m_headings.at(column) : 0; }

    int natural(int column) const {
        return std::max(column < m_headings.size() ? m_headings.at(column) : 0,
                        column < m_cells.size() ? m_cells.at(column) : 0);
    }

    void fit() {
        if (!m_watching)
            return;
        const int columns = m_header->count();
        if (columns == 0 || m_headings.size() != columns)
            return;
        const auto [first_shown, last_shown] = rows_shown();
        measure_rows(first_shown, last_shown);
        QVector<int> widths(columns, 0);
        QVector<int> stretching;
        int taken = 0;
        for (int column = 0; column < columns; ++column) {
            if (m_header->isSectionHidden(column))
                continue;
            if (const auto chosen = m_chosen.find(column); chosen != m_chosen.end())
                widths[column] = chosen->second;
            else if (fit_of(column) == ColumnFit::Fixed)
                widths[column] = declared(column);
            else if (fit_of(column) == ColumnFit::Content)
                widths[column] = std::max(natural(column), 24);
            else {
                stretching << column;
                continue;
            }
            taken += widths[column];
        }
        int room = m_viewport->width() - taken;
        if (stretching.isEmpty()) {
            // Nothing stretches: the last free column takes what is left.
            for (int column = columns - 1; column >= 0; --column) {
                if (m_header->isSectionHidden(column) || m_chosen.count(column) ||
                    fit_of(column) == ColumnFit::Fixed)
                    continue;
                widths[column] += std::max(0, room);
                break;
            }
        } else {
            int wanted = 0;
            int least = 0;
            int weight = 0;
            for (const int column : stretching) {
                // Down to its heading: the texts are cut off, and shown whole as tooltips.
                const int floor =
                    fit_of(column) == ColumnFit::GiveWay
                        ? m_view->fontMetrics().horizontalAdvance(
                                  QString(give_way_letters, QChar(0x03B1))) +
                              give_way_padding
                        : std::max(heading(column), 60);
                const int lowest = std::min(natural(column), floor);
                widths[column] = lowest;
                least += lowest;
                wanted += std::max(natural(column), lowest);
                weight += std::max(declared(column), 1);
            }
            if (room > least) {
                // Up to what the texts need in proportion to the shortfall, then beyond that in
                // proportion to the declared widths.
                const int towards_natural = std::min(room, wanted) - least;
                const int beyond = std::max(0, room - wanted);
                int given = least;
                for (int i = 0; i < stretching.size(); ++i) {
                    const int column = stretching.at(i);
                    const int need = std::max(natural(column), widths[column]) - widths[column];
                    int extra =
                        wanted > least ? int(qint64(need) * towards_natural / (wanted - least)) : 0;
                    extra += int(qint64(std::max(declared(column), 1)) * beyond / weight);
                    if (i == stretching.size() - 1)
                        extra = room - given;
                    widths[column] += extra;
                    given += extra;
                }
            }
        }
        m_fitting = true;
        for (int column = 0; column < columns; ++column)
            if (!m_header->isSectionHidden(column) &&
                m_header->sectionSize(column) != widths[column])
                m_header->resizeSection(column, widths[column]);
        m_fitting = false;
    }

    QAbstractItemView* m_view;
    // The view and its viewport as plain objects, for comparing and unhooking once the view
    // is on its way out.
    QObject* m_view_object;
    QWidget* m_viewport;
    QHeaderView* m_header;
    QPointer<QAbstractItemModel> m_model;
    QVector<ColumnFit> m_given;
    QVector<int> m_declared;
    QVector<int> m_headings;
    QVector<int> m_cells;
    std::map<int, int> m_chosen;
    bool m_fitting = false;
    bool m_pending = false;
    bool m_measure_again = false;
    bool m_sampled = false;
    bool m_watching = true;
};

ColumnFitter* fitter_of(const QAbstractItemView* view) {
    return view->findChild<ColumnFitter*>("casovel_column_fitter", Qt::FindDirectChildrenOnly);
}

// A table whose page has not fitted it and has left every heading draggable gets the
// automatic fit; a page that set its own resize modes keeps them.
void fit_if_unfitted(QAbstractItemView* view) {
    if (fitter_of(view) || view->property("casovel_fit_checked").toBool())
        return;
    view->setProperty("casovel_fit_checked", true);
    QHeaderView* header = heading_of(view);
    if (!header || header->count() == 0)
        return;
    for (int column = 0; column < header->count(); ++column)
        if (header->sectionResizeMode(column) != QHeaderView::Interactive)
            return;
    fit_columns(view);
}

bool show_cell_tooltip(QObject* watched, QHelpEvent* event) {
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view || view->viewport() != watched || !is_program_table(view))
        return false;
    const QModelIndex index = view->indexAt(event->pos());
    if (!index.isValid())
        return false;
    // A cell holds what the user typed: shown as its characters, never read as markup.
    const QVariant own = index.data(Qt::ToolTipRole);
    const QString text = own.isValid() ? own.toString() : elided_cell_text(view, index);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal),
                           view->viewport(), view->visualRect(index));
    return true;
}

class TableBehaviours : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            if (auto* view = qobject_cast<QAbstractItemView*>(watched)) {
                if (is_program_table(view)) {
                    centre_view(view);
                    if (event->type() == QEvent::Show)
                        fit_if_unfitted(view);
                }
            }
            break;
        case QEvent::ToolTip:
            return show_cell_tooltip(watched, static_cast<QHelpEvent*>(event));
        case QEvent::Wheel:
            if (watched->isWidgetType())
                return route_wheel(static_cast<QWheelEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void fit_columns(QAbstractItemView* view, const QVector<ColumnFit>& fits) {
    QHeaderView* header = heading_of(view);
    if (!header)
        return;
    ColumnFitter* fitter = fitter_of(view);
    if (!fitter)
        fitter = new ColumnFitter(view, header);
    fitter->set_fits(fits);
}

QString elided_cell_text(const QAbstractItemView* view, const QModelIndex& index) {
    const QString text = index.data().toString();
    if (text.isEmpty())
        return QString();
    const int room = view->visualRect(index).width() - cell_padding(view);
    return QFontMetrics(view->font()).horizontalAdvance(text) > room ? text : QString();
}

void install_table_behaviours(QApplication& app) {
    static QPointer<TableBehaviours> installed;
    if (installed)
        return;
    installed = new TableBehaviours(&app);
    app.installEventFilter(installed);
}

void set_up_record_view(QTreeView* view, int row_height) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->setItemDelegate(new CentredItemDelegate(row_height, view));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setSectionsMovable(false);
}

} // namespace ui
