#pragma once

#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <initializer_list>

class QLineEdit;

namespace ui {
class ContractsTable;
class DataTable;
struct PageContext;
} // namespace ui

namespace testing_support {

// A page under test: a fresh data folder with a created database and its user folders, the
// interface in Greek, scripted dialogs, and a shown content area the page is built into.
// Make one per test case; it undoes everything when it goes.
class PageHarness {
public:
    using ShowPage = QWidget* (*)(QWidget* content_area, const ui::PageContext& context);

    PageHarness();
    ~PageHarness();

    // Builds the page into the content area (replacing any page there) and returns it.
    QWidget* open(ShowPage show);
    template <class Page> Page* open(ShowPage show) {
        auto* page = qobject_cast<Page*>(open(show));
        if (!page)
            qFatal("the page is not of the expected type");
        return page;
    }

    // A widget of the open page by object name; a missing widget ends the test run.
    template <class T> T* child(const char* name) const {
        T* widget = root()->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QLineEdit* edit(const char* name) const;
    // Clicks the push button of that name.
    void click(const char* name) const;

    // Selects the row and double-clicks it, as the user opens a row.
    static void double_click_row(ui::DataTable* table, int row);
    // The same for the row holding that record id; a missing row ends the test run.
    static void double_click_id(ui::DataTable* table, const QVariant& id);
    // The same on the list of contracts.
    static void double_click_row(ui::ContractsTable* table, int row);
    static void double_click_id(ui::ContractsTable* table, const QVariant& id);

    // A file the user might choose, outside the data folder, with that content.
    QString user_file(const QString& name, const QByteArray& content = "user file");

    TempData data;
    FakeDialogs dialogs;
    // The shell's content area: a top-level window of 1115 x 850, shown.
    QWidget area;
    // The page last opened, or null.
    QWidget* page = nullptr;

private:
    QWidget* root() const { return page ? page : const_cast<QWidget*>(&area); }
    QTemporaryDir m_user_files;
};

// Runs one statement on its own connection; returns the id of the last inserted row.
qint64 execute(const QString& sql, std::initializer_list<QVariant> values = {});
// The first column of the first row of a query run on its own connection.
QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {});

} // namespace testing_support
