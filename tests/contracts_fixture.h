#pragma once

// Shared set-up of the contracts page tests: a fresh data folder with a created database,
// two properties, two tenants, and the page built into a content area with scripted
// dialogs.
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "core/formats.h"
#include "core/i18n.h"
#include "core/paths.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/contracts/contracts_page.h"
#include "screens/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace contracts_test {

struct PageFixture {
    std::unique_ptr<testing_support::TempData> data;
    testing_support::FakeDialogs dialogs;
    std::unique_ptr<QWidget> area;
    ui::ContractsPage* page = nullptr;

    // Properties 1 ("A1", "Οδός 1", apartment) and 2 (no code, address or type); tenants
    // 1 "Μαρία Παπά" and 2 "Άννα Κ." of the company "Κ. ΑΕ".
    void set_up() {
        data = std::make_unique<testing_support::TempData>();
        core::set_language("el");
        core::ensure_user_folders();
        core::create_database();
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO properties (id, code, property_type, address) "
                       "VALUES (1, 'A1', 'apartment', 'Οδός 1'), (2, '', '', '')");
        connection.run("INSERT INTO tenants (id, full_name, company_name) "
                       "VALUES (1, 'Μαρία Παπά', NULL), (2, 'Άννα Κ.', 'Κ. ΑΕ')");
    }

    void open_page() {
        area = std::make_unique<QWidget>();
        area->resize(1115, 850);
        ui::PageContext context{dialogs, [](const QString&) {}, [] {}};
        page = qobject_cast<ui::ContractsPage*>(ui::show_contracts(area.get(), context));
        QVERIFY(page);
        area->show();
    }

    void tear_down() {
        area.reset();
        page = nullptr;
        dialogs.shown.clear();
        dialogs.files.clear();
        dialogs.answers.clear();
        dialogs.opened.clear();
        data.reset();
    }

    template <class T> T* get(const char* name) const {
        T* widget = page->findChild<T*>(name);
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    ui::DateEntry* date(const char* name) const { return get<ui::DateEntry>(name); }
    ui::CodeCombo* kind() const { return get<ui::CodeCombo>("increase_combo"); }
    ui::DataTable* table() const { return get<ui::DataTable>("contracts_table"); }
    ui::DataTable* periods() const { return get<ui::DataTable>("period_table"); }
    QListWidget* files() const { return get<QListWidget>("files_list"); }
    QString label(const char* name) const { return get<QLabel>(name)->text(); }
    void click(const char* name) const {
        QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton);
    }

    void choose(const char* combo, const QString& text) const {
        auto* box = get<QComboBox>(combo);
        box->setCurrentIndex(box->findText(text));
    }

    // A valid contract without increases: property 1, tenant 1, 01/03/2024-28/02/2027,
    // rent 850, two months of deposit, 1700 paid, no duty.
    void fill_valid() const {
        choose("property_combo", "1 - A1 - Οδός 1 - apartment");
        choose("tenant_combo", "1 - Μαρία Παπά");
        date("start_date")->setText("01/03/2024");
        date("end_date")->setText("28/02/2027");
        edit("rent_entry")->setText("850");
        edit("deposit_months_entry")->setText("2");
        edit("deposit_paid_entry")->setText("1700");
        edit("duty_rate_entry")->setText("3.6");
        kind()->set_current_value("none");
    }

    // Adds agreed years with these rents through the panel's button.
    void add_years(std::initializer_list<const char*> rents) const {
        for (const char* rent : rents) {
            edit("period_rent_entry")->setText(QString::fromUtf8(rent));
            click("add_period_button");
        }
    }

    // Loads a contract from the list as a double-click does.
    void load(qint64 id) const {
        QVERIFY(table()->select_row_by_id(id));
        page->load_selected_contract();
    }

    qint64 count(const QString& sql) const {
        core::Connection connection = core::get_connection();
        return connection.scalar(sql).toLongLong();
    }

    QVariantMap contract(qint64 id) const {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection, "SELECT * FROM contracts WHERE id = ?");
        statement.bind(1, id);
        QVariantMap row;
        if (statement.step())
            for (int i = 0; i < statement.column_count(); ++i)
                row.insert(statement.column_name(i), statement.value(i));
        return row;
    }

    qint64 last_contract_id() const { return count("SELECT MAX(id) FROM contracts"); }

    QStringList stored_files(qint64 contract_id) const {
        core::Connection connection = core::get_connection();
        core::Statement statement(
            connection, "SELECT file_path FROM contract_files WHERE contract_id = ? ORDER BY id");
        statement.bind(1, contract_id);
        QStringList paths;
        while (statement.step())
            paths << statement.text(0);
        return paths;
    }

    QStringList attachment_folder_files() const {
        return QDir(QDir(core::get_app_root()).filePath("contracts_files"))
            .entryList(QDir::Files, QDir::Name);
    }

    // A file outside the data folder's attachment folder, with some content.
    QString make_source(const QString& name) const {
        QDir(data->path()).mkpath("sources");
        const QString path = QDir(data->file("sources")).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write("content of " + name.toUtf8());
        return path;
    }
};

} // namespace contracts_test
