#include "app/table_behaviour.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWheelEvent>

namespace ui {

CentredItemDelegate::CentredItemDelegate(int row_height, QObject* parent)
    : QStyledItemDelegate(parent), m_row_height(row_height) {}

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
void centre_headings(QAbstractItemModel* model, Qt::Orientation orientation, int first,
                     int last) {
    for (int section = first; section <= last; ++section) {
        const QVariant alignment = model->headerData(section, orientation, Qt::TextAlignmentRole);
        if (alignment.isValid() && alignment.toInt() != int(Qt::AlignCenter))
            model->setHeaderData(section, orientation, int(Qt::AlignCenter),
                                 Qt::TextAlignmentRole);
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

// The scrollable thing the wheel acts on: a table (its heading included), list or text box
// (scrollable or not), or another scroll area that has a vertical scroll bar.
QAbstractScrollArea* wheel_target(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        // A table's heading is part of its table.
        if (qobject_cast<QHeaderView*>(w))
            continue;
        if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) ||
            qobject_cast<QPlainTextEdit*>(w))
            return static_cast<QAbstractScrollArea*>(w);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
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
                        !qobject_cast<QTextEdit*>(target) &&
                        !qobject_cast<QPlainTextEdit*>(target);
    if (canvas && (!bar || bar->maximum() <= bar->minimum()))
        return true; // the content fits: nothing scrolls
    if (bar)
        bar->triggerAction(step > 0 ? QAbstractSlider::SliderSingleStepSub
                                    : QAbstractSlider::SliderSingleStepAdd);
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
                if (is_program_table(view))
                    centre_view(view);
            }
            break;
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

void install_table_behaviours(QApplication& app) {
    static QPointer<TableBehaviours> installed;
    if (installed)
        return;
    installed = new TableBehaviours(&app);
    app.installEventFilter(installed);
}

} // namespace ui
