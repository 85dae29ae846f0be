// Every page, and the bulk, month, contract history, statement and import windows, at the
// window sizes the program supports, in Greek and English: each button, input and table can
// be seen or scrolled to, no page scrolls sideways at either size, no card figure is cut, and
// the sidebar shows all its rows (folded to its icons on the narrow window).
#include "support/fake_dialogs.h"
#include "support/page_harness.h"
#include "support/temp_data.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "core/oversight/tax_year_export.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/contract_history/contract_history.h"
#include "screens/import/import_window.h"
#include "screens/payments/bulk_payments.h"
#include "screens/statement/statement_window.h"
#include "screens/payments/payment_calendar.h"
#include "screens/payments/payments_page.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

struct WindowSize {
    const char* language;
    int width;
    int height;
};

// A 1024 x 768 screen less its taskbar, and the common laptop screen.
const WindowSize SIZES[] = {
    {"el", 1024, 700},
    {"el", 1366, 768},
    {"en", 1024, 700},
    {"en", 1366, 768},
};

const char* const PAGES[] = {"dashboard", "properties", "tenants", "contracts",
                             "payments",  "reminders",  "reports", "tax_year",
                             "expenses",  "receipts",   "settings"};

QString describe(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += " '" + widget->objectName() + "'";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += " \"" + button->text() + "\"";
    return text;
}

// Controls the user works with; the parts of Qt's own composite widgets are left to them.
bool is_control(const QWidget* widget) {
    if (!qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLineEdit*>(widget) &&
        !qobject_cast<const QComboBox*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget) &&
        !qobject_cast<const QPlainTextEdit*>(widget) && !qobject_cast<const QTextEdit*>(widget) &&
        !qobject_cast<const QAbstractItemView*>(widget))
        return false;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QCalendarWidget*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
            qobject_cast<const QScrollBar*>(w) || qobject_cast<const QTabBar*>(w))
            return false;
    return true;
}

// Why `widget` can neither be seen nor scrolled to inside `top`; empty when it can. A widget
// larger than a scrolled area needs only the part that fits to be brought into view.
QString unreachable(const QWidget* widget, const QWidget* top) {
    QRect rect(QPoint(0, 0), widget->size());
    if (rect.width() < 4 || rect.height() < 4)
        return describe(widget) + " is squeezed to nothing";
    for (const QWidget* w = widget; w != top; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            return describe(widget) + " is outside the window";
        rect.translate(w->pos());
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        const QRect view = parent->rect();
        if (area && area->viewport() == parent) {
            rect.setSize(rect.size().boundedTo(view.size()));
            int across = 0;
            int down = 0;
            if (rect.right() > view.right())
                across = rect.right() - view.right();
            else if (rect.left() < 0)
                across = rect.left();
            if (rect.bottom() > view.bottom())
                down = rect.bottom() - view.bottom();
            else if (rect.top() < 0)
                down = rect.top();
            const auto reaches = [](const QScrollBar* bar, int shift) {
                if (shift == 0)
                    return true;
                if (!bar->isVisible())
                    return false;
                return shift > 0 ? bar->maximum() - bar->value() >= shift
                                 : bar->value() - bar->minimum() >= -shift;
            };
            if (!reaches(area->horizontalScrollBar(), across))
                return describe(widget) + QString(" is %1 px beyond the side of ").arg(across) +
                       describe(area) + " and nothing scrolls it there";
            if (!reaches(area->verticalScrollBar(), down))
                return describe(widget) + QString(" is %1 px beyond the foot of ").arg(down) +
                       describe(area) + " and nothing scrolls it there";
            rect = rect.translated(-across, -down).intersected(view);
            continue;
        }
        if (!view.adjusted(-1, -1, 1, 1).contains(rect))
            return describe(widget) + " is cut off by " + describe(parent) +
                   QString(" (%1,%2 %3x%4 in %5x%6)")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height())
                       .arg(view.width())
                       .arg(view.height());
    }
    return {};
}

// Every fault of the controls shown in `top`, and, when `no_sideways`, of its scroll areas
// that scroll sideways.
QStringList faults_in(const QWidget* top, bool no_sideways) {
    QStringList faults;
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (is_control(widget)) {
            const QString fault = unreachable(widget, top);
            if (!fault.isEmpty())
                faults << fault;
            // A button whose width the page fixed (an icon) is left as it is.
            if (const auto* button = qobject_cast<const QPushButton*>(widget);
                button && button->minimumWidth() != button->maximumWidth() &&
                button->width() + 2 < button->minimumSizeHint().width())
                faults << describe(widget) + " is narrower than its text";
        }
        // The figure of a card is never cut: it is read whole, at a smaller size if need be
        // (a fitting figure needs at least the room of its smallest size).
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->objectName().endsWith("_value") && !label->wordWrap()) {
            const int needed = label->property("fits_figure").toBool()
                                   ? label->minimumSizeHint().width()
                                   : label->sizeHint().width();
            if (label->width() + 1 < needed)
                faults << describe(widget) + QString(" shows %1 px of its %2 px figure")
                                                 .arg(label->width())
                                                 .arg(needed);
        }
        const auto* area = qobject_cast<const QScrollArea*>(widget);
        if (no_sideways && area && area->horizontalScrollBar()->isVisible())
            faults << describe(area) + " scrolls sideways";
        // One scroll per page: no box inside a scrolling page scrolls (or hides) its own part.
        if (area && area->widget()) {
            bool inside_a_scroll = false;
            for (const QWidget* up = area->parentWidget(); up && up != top; up = up->parentWidget())
                if (const auto* outer = qobject_cast<const QScrollArea*>(up);
                    outer && outer->widget() &&
                    outer->widget()->height() > outer->viewport()->height() + 1)
                    inside_a_scroll = true;
            if (inside_a_scroll && area->widget()->height() > area->viewport()->height() + 1)
                faults << describe(area) + QString(" scrolls %1 px of its own inside the page")
                                               .arg(area->widget()->height() -
                                                    area->viewport()->height());
        }
    }
    return faults;
}

void settle() {
    // Deferred layouts and the column fits run on later turns of the event loop.
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

QWidget* newest_window(const char* class_name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(class_name))
            return widget;
    return nullptr;
}

void fill_sample_portfolio() {
    QFile file(QStringLiteral(CASOVEL_SAMPLE_SQL));
    QVERIFY(file.open(QIODevice::ReadOnly));
    core::Connection connection = core::get_connection();
    connection.exec(QString::fromUtf8(file.readAll()));
    // A long property and tenant that the tables must give way to.
    testing_support::execute(
        "INSERT INTO properties (code, property_type, address, status) VALUES "
        "('ΓΛΥ-1', 'apartment', ?, 'rented')",
        {QString::fromUtf8("Λαζαράκη 12 και Αγίου Κωνσταντίνου, Γλυφάδα, δίπλα στη μαρίνα")});
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    testing_support::TempData m_data;

private slots:
    void initTestCase() {
        core::set_now(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        QCOMPARE(ui::prepare_data_store(), QString());
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        core::install_widget_hooks();
        fill_sample_portfolio();
    }

    void every_page_fits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const WindowSize& size : SIZES)
            QTest::addRow("%s %dx%d", size.language, size.width, size.height)
                << QString::fromLatin1(size.language) << QSize(size.width, size.height);
    }

    // Each page, each settings tab and each window: every control seen or reachable by a
    // scroll bar; no page scrolls sideways; every sidebar row, and room for one more, without
    // scrolling the menu; the sidebar folded to its icons on the narrow window.
    void every_page_fits() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        core::set_setting("language", language);
        testing_support::FakeDialogs dialogs;
        ui::MainWindow window(dialogs);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), size);
        QStringList faults;
        // Folded below its width, each row named by its tooltip.
        if (window.sidebar_folded() != (size.width() < ui::SIDEBAR_FOLDS_BELOW))
            faults << QString("sidebar: folded %1 at %2 px").arg(window.sidebar_folded()).arg(size.width());
        for (const auto& row : window.menu_rows())
            if (window.sidebar_folded() && row.panel->toolTip() != row.label)
                faults << "sidebar: folded row " + row.key + " has no tooltip";
        const auto check = [&](const QString& where, const QWidget* top, bool no_sideways) {
            for (const QString& fault : faults_in(top, no_sideways))
                faults << where + ": " + fault;
        };

        for (const char* key : PAGES) {
            window.open_page_by_key(key);
            settle();
            check(key, &window, true);
            if (qstrcmp(key, "settings") == 0) {
                auto* tabs = window.current_page()->findChild<QTabWidget*>("settings_tabs");
                QVERIFY(tabs);
                for (int tab = 1; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    settle();
                    check(QString("settings tab %1").arg(tab + 1), &window, true);
                }
            }
        }

        // The sidebar: every row in view with the menu unscrolled, and room for one more.
        auto* menu = window.findChild<QScrollArea*>("menu_scroll");
        QVERIFY(menu);
        menu->verticalScrollBar()->setValue(0);
        QVector<const QWidget*> rows;
        for (const auto& row : window.menu_rows())
            rows << row.panel;
        rows << window.folder_row().panel << window.exit_button();
        for (const QWidget* row : rows) {
            const QRect rect(row->mapTo(&window, QPoint(0, 0)), row->size());
            const bool in_menu = menu->isAncestorOf(row);
            if (!window.rect().contains(rect) ||
                (in_menu && !menu->viewport()->rect().contains(
                                QRect(row->mapTo(menu->viewport(), QPoint(0, 0)), row->size()))))
                faults << "sidebar: row " + describe(row) + " is hidden";
        }
        const int spare = menu->viewport()->height() - menu->widget()->minimumSizeHint().height();
        if (spare < rows.first()->height() + 4)
            faults << QString("sidebar: %1 px left under the rows, too little for one more "
                              "(rows of %2 px, the logo %3 px high)")
                          .arg(spare)
                          .arg(rows.first()->height())
                          .arg(window.logo_area()->height());
        // The row of the page opened last is in view after the shell goes back to the
        // dashboard.
        window.apply_runtime_settings();
        settle();
        const QWidget* active = window.menu_rows().first().panel;
        if (!menu->viewport()->rect().contains(
                QRect(active->mapTo(menu->viewport(), QPoint(0, 0)), active->size())))
            faults << "sidebar: the active dashboard row is scrolled out of view";

        // The bulk window, opened from the payments page.
        window.open_page_by_key("payments");
        settle();
        auto* bulk_button = window.current_page()->findChild<QPushButton*>("bulk_button");
        QVERIFY(bulk_button && bulk_button->isEnabled());
        bulk_button->click();
        settle();
        QWidget* bulk = newest_window("ui::BulkPaymentsDialog");
        QVERIFY(bulk);
        const auto check_window = [&](const QString& where, QWidget* shown) {
            if (shown->width() > size.width() || shown->height() > size.height())
                faults << where + QString(": %1x%2 does not fit the screen")
                                      .arg(shown->width())
                                      .arg(shown->height());
            check(where, shown, false);
            shown->close();
            settle();
        };
        check_window("bulk window", bulk);

        // The month window of a month with payments.
        auto* calendar = window.current_page()->findChild<ui::PaymentCalendar*>();
        QVERIFY(calendar);
        calendar->open_month_detail_dialog(0, 2026, 1, "01/2026");
        settle();
        QVERIFY(calendar->month_window());
        check_window("month window", calendar->month_window());

        // The contract history of a property with contracts.
        window.open_page_by_key("properties");
        settle();
        ui::HistorySubject subject;
        subject.property_id = 1;
        subject.subject_label = QStringLiteral("ΑΘ-101");
        QWidget* history = ui::show_contract_history(&window, dialogs, subject);
        QVERIFY(history);
        settle();
        check_window("contract history", history);

        // The tenant statement of a contract, and the import window.
        QWidget* statement = ui::show_contract_statement(&window, dialogs, 1);
        QVERIFY(statement);
        settle();
        // Its running balance, the last column, in view without scrolling sideways on a screen
        // of this size.
        statement->resize(size);
        settle();
        if (auto* lines = statement->findChild<QTreeView*>("statement_table")) {
            const QHeaderView* header = lines->header();
            const int last = header->count() - 1;
            const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
            if (right > lines->viewport()->width())
            {
                QStringList widths;
                for (int column = 0; column <= last; ++column)
                    widths << QString::number(header->sectionSize(column));
                faults << QString("tenant statement: the running balance ends at %1 px of %2 (%3)")
                              .arg(right)
                              .arg(lines->viewport()->width())
                              .arg(widths.join(' '));
            }
        } else {
            faults << "tenant statement: no table";
        }
        check_window("tenant statement", statement);
        QWidget* import = ui::open_import_window(dialogs, &window, {});
        QVERIFY(import);
        settle();
        check_window("import window", import);

        if (!faults.isEmpty())
            QFAIL(qPrintable("\n" + faults.join('\n')));
    }

    // At 1366 x 768 the amount, month total, balance and status of the payments history are
    // in view without scrolling sideways, whatever the length of the property and tenant texts.
    void payment_history_shows_its_figures() {
        for (const char* language : {"el", "en"}) {
            core::set_setting("language", QString::fromLatin1(language));
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            window.resize(1366, 768);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.open_page_by_key("payments");
            settle();
            auto* table = window.current_page()->findChild<QTreeView*>("payments_table");
            QVERIFY(table);
            QVERIFY(table->model()->rowCount() > 0);
            QCOMPARE(table->horizontalScrollBar()->value(), 0);
            const QHeaderView* header = table->header();
            QStringList widths;
            for (int column = 0; column < header->count(); ++column)
                widths << QString::number(header->sectionSize(column));
            for (const int column :
                 {ui::PaymentHistoryModel::Amount, ui::PaymentHistoryModel::TotalMonth,
                  ui::PaymentHistoryModel::Balance, ui::PaymentHistoryModel::Status}) {
                const int left = header->sectionViewportPosition(column);
                const int right = left + header->sectionSize(column);
                QVERIFY2(left >= 0 && right <= table->viewport()->width(),
                         qPrintable(QString("%1: column %2 lies at %3..%4 in %5 px (%6)")
                                        .arg(language)
                                        .arg(column)
                                        .arg(left)
                                        .arg(right)
                                        .arg(table->viewport()->width())
                                        .arg(widths.join(' '))));
                // Its values are whole, not cut off.
                for (int row = 0; row < std::min(table->model()->rowCount(), 20); ++row)
                    QVERIFY(ui::elided_cell_text(table, table->model()->index(row, column))
                                .isEmpty());
            }
            // The property and the tenant: at least twelve characters in view, and a text cut
            // off is whole a hover away.
            for (const int column :
                 {ui::PaymentHistoryModel::Property, ui::PaymentHistoryModel::Tenant}) {
                const int twelve = table->fontMetrics().horizontalAdvance(QString(12, QChar(0x03B1)));
                QVERIFY2(header->sectionSize(column) >= twelve,
                         qPrintable(QString("%1: column %2 is %3 px, twelve letters need %4")
                                        .arg(language)
                                        .arg(column)
                                        .arg(header->sectionSize(column))
                                        .arg(twelve)));
                for (int row = 0; row < std::min(table->model()->rowCount(), 20); ++row) {
                    const QModelIndex index = table->model()->index(row, column);
                    const QString cut = ui::elided_cell_text(table, index);
                    QVERIFY(cut.isEmpty() || cut == index.data().toString());
                }
            }
        }
    }

    // The tax year's table shows whose each row is beside what it owes: the property's code,
    // the tenant and the money columns in view together, and scrolled to the details the
    // code and the tenant stay at its left.
    void tax_year_keeps_each_row_named() {
        for (const WindowSize& size : SIZES) {
            core::set_setting("language", QString::fromLatin1(size.language));
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            window.resize(size.width, size.height);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.open_page_by_key("tax_year");
            settle();
            auto* table = window.current_page()->findChild<QTreeView*>("tax_year_table");
            QVERIFY(table);
            QVERIFY(table->model()->rowCount() > 0);
            QScrollBar* bar = table->horizontalScrollBar();
            const QString where = QString("%1 %2x%3").arg(size.language).arg(size.width).arg(size.height);
            const QHeaderView* header = table->header();
            QCOMPARE(bar->value(), 0);
            for (const int column : {int(core::TaxCode), int(core::TaxTenant),
                                     int(core::TaxRentDue), int(core::TaxReceived),
                                     int(core::TaxPrefilled), int(core::TaxDifference)}) {
                const int left = header->sectionViewportPosition(column);
                const int right = left + header->sectionSize(column);
                QStringList widths;
                for (int shown = 0; shown < header->count(); ++shown)
                    widths << QString::number(header->sectionSize(header->logicalIndex(shown)));
                QVERIFY2(left >= 0 && right <= table->viewport()->width(),
                         qPrintable(QString("%1: column %2 at %3..%4 in %5 px (%6)")
                                        .arg(where)
                                        .arg(column)
                                        .arg(left)
                                        .arg(right)
                                        .arg(table->viewport()->width())
                                        .arg(widths.join(' '))));
            }
            bar->setValue(bar->maximum());
            settle();
            if (bar->maximum() > 0) {
                auto* identity = table->findChild<QTreeView*>("tax_year_identity");
                QVERIFY2(identity && identity->isVisible(), qPrintable(where));
                for (int column = 0; column < core::TaxColumnCount; ++column)
                    QCOMPARE(identity->isColumnHidden(column),
                             column != core::TaxCode && column != core::TaxTenant);
                QVERIFY(identity->columnWidth(core::TaxTenant) > 40);
                QCOMPARE(identity->model()->index(0, core::TaxCode).data(),
                         table->model()->index(0, core::TaxCode).data());
                QVERIFY(identity->geometry().right() < table->width() / 2);
            }
        }
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
