#pragma once

// What the contracts page tests add to the page harness: two properties and two tenants
// to choose from, the page opened, a valid form, and readers of what was stored.
#include "support/page_harness.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/contracts/contracts_page.h"
#include "screens/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <initializer_list>

namespace contracts_test {

class ContractsHarness : public testing_support::PageHarness {
public:
    // Properties 1 ("A1", "Οδός 1", apartment) and 2 (no code, address or type); tenants
    // 1 "Μαρία Παπά" and 2 "Άννα Κ." of the company "Κ. ΑΕ". The page is open in Greek.
    ContractsHarness() {
        testing_support::execute("INSERT INTO properties (id, code, property_type, address) "
                                 "VALUES (1, 'A1', 'apartment', 'Οδός 1'), (2, '', '', '')");
        testing_support::execute("INSERT INTO tenants (id, full_name, company_name) "
                                 "VALUES (1, 'Μαρία Παπά', NULL), (2, 'Άννα Κ.', 'Κ. ΑΕ')");
        reopen();
    }

    // Builds the page again, in the current language.
    void reopen() { m_page = open<ui::ContractsPage>(ui::show_contracts); }

    ui::ContractsPage* form() const { return m_page; }
    ui::DateEntry* date(const char* name) const { return child<ui::DateEntry>(name); }
    ui::CodeCombo* kind() const { return child<ui::CodeCombo>("increase_combo"); }
    ui::ContractsTable* table() const { return child<ui::ContractsTable>("contracts_table"); }
    ui::DataTable* periods() const { return child<ui::DataTable>("period_table"); }
    QListWidget* files() const { return child<QListWidget>("files_list"); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    bool visible(const char* name) const { return child<QWidget>(name)->isVisibleTo(m_page); }

    void choose(const char* combo, const QString& text) const {
        auto* box = child<QComboBox>(combo);
        box->setCurrentIndex(box->findText(text));
    }

    // A valid contract without increases: property 1, tenant 1, 01/03/2024-28/02/2027,
    // rent 850, two months of deposit, 1700 paid, no duty.
    void fill_valid() const {
        choose("property_combo", "1 - A1 - Οδός 1 - Διαμέρισμα");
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

    // Opens a contract of the list as the user does, by double-clicking its row.
    void load(qint64 id) const { double_click_id(table(), id); }

    // Chooses these files in the next file chooser and presses "Add".
    void add_files(const QStringList& paths) {
        dialogs.files.enqueue(paths);
        click("add_files_button");
    }

    // A file of the user's, outside the data folder; its content names it.
    QString source(const QString& name) { return user_file(name, "content of " + name.toUtf8()); }

    static qint64 count(const QString& sql, std::initializer_list<QVariant> values = {}) {
        return testing_support::scalar(sql, values).toLongLong();
    }

    static QVariantMap contract(qint64 id) {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection, "SELECT * FROM contracts WHERE id = ?");
        statement.bind(1, id);
        QVariantMap row;
        if (statement.step())
            for (int i = 0; i < statement.column_count(); ++i)
                row.insert(statement.column_name(i), statement.value(i));
        return row;
    }

    static qint64 last_contract_id() { return count("SELECT MAX(id) FROM contracts"); }

    static QStringList stored_files(qint64 contract_id) {
        core::Connection connection = core::get_connection();
        core::Statement statement(
            connection, "SELECT file_path FROM contract_files WHERE contract_id = ? ORDER BY id");
        statement.bind(1, contract_id);
        QStringList paths;
        while (statement.step())
            paths << statement.text(0);
        return paths;
    }

    static QStringList attachment_folder_files() {
        return QDir(QDir(core::get_app_root()).filePath("contracts_files"))
            .entryList(QDir::Files, QDir::Name);
    }

private:
    ui::ContractsPage* m_page = nullptr;
};

} // namespace contracts_test
