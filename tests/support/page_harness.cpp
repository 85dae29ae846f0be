/*
 * Sets up an application page for a test and drives it with simulated mouse input, as a user
 * would. The constructor prepares language, folders and database before any page exists; open then
 * builds a page into the shown area, and the click helpers find their widgets under that page. A
 * missing row or an unwritable file ends the whole run through qFatal. The free functions at the
 * end reach the database directly, to seed it or check what was stored.
 */
#include "support/page_harness.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/contracts/contracts_page.h"
#include "screens/page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace testing_support {

PageHarness::PageHarness() {
    core::set_language("el");
    core::ensure_user_folders();
    core::create_database();
    area.resize(1115, 850);
    area.show();
}

// The null receiver covers every object with a pending deleteLater, and this body runs before any
// member is destroyed.
PageHarness::~PageHarness() {
    // Pages replaced during the test go while the dialogs and the data folder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* PageHarness::open(ShowPage show) {
    // The context is local to this call and its two callbacks do nothing, so a page must copy
    // whatever it needs later.
    const ui::PageContext context{dialogs, [](const QString&) {}, [] {}};
    page = show(&area, context);
    QCoreApplication::processEvents();
    return page;
}

QLineEdit* PageHarness::edit(const char* name) const {
    return child<QLineEdit>(name);
}

void PageHarness::click(const char* name) const {
    QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
}

void PageHarness::double_click_row(ui::DataTable* table, int row) {
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the table itself.
    const QRect rect = table->visualItemRect(table->topLevelItem(row));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

void PageHarness::double_click_id(ui::DataTable* table, const QVariant& id) {
    for (int row = 0; row < table->row_count(); ++row) {
        if (table->row_id(row) == id) {
            double_click_row(table, row);
            return;
        }
    }
    qFatal("no row with id %s", qPrintable(id.toString()));
}

void PageHarness::double_click_row(ui::ContractsTable* table, int row) {
    const QModelIndex index = table->model()->index(row, 0);
    // A row scrolled out of view has a rectangle outside the viewport, where the clicks would miss
    // it, so scroll before measuring.
    table->scrollTo(index);
    const QRect rect = table->visualRect(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

void PageHarness::double_click_id(ui::ContractsTable* table, const QVariant& id) {
    for (int row = 0; row < table->row_count(); ++row) {
        if (table->row_id(row) == id) {
            double_click_row(table, row);
            return;
        }
    }
    qFatal("no row with id %s", qPrintable(id.toString()));
}

QString PageHarness::user_file(const QString& name, const QByteArray& content) {
    const QString path = m_user_files.filePath(name);
    // The name may contain subfolders, as in "a/b.pdf"; opening the file would fail if they did
    // not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

qint64 execute(const QString& sql, std::initializer_list<QVariant> values) {
    core::Connection connection = core::get_connection();
    connection.run(sql, values);
    // Read from the connection that ran the statement, while it is still in scope.
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values) {
    core::Connection connection = core::get_connection();
    return connection.scalar(sql, values);
}

} // namespace testing_support
