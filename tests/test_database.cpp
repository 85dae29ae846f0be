/*
 * Checks how the SQLite data file is created, upgraded and constrained, by running the startup
 * functions and then querying the result with plain SQL. A test sets up TempData first, may write
 * a file in an older layout by path, and then runs create_database() or the narrower ensure_
 * functions, often twice to show that a repeated start changes nothing. Some tests call
 * reset_database_file() after writing such a file, so that the choice of file is made with it in
 * place. Connections used for setup mostly sit in their own blocks, so they are gone before the
 * next start touches the same file.
 */
#include "support/temp_data.h"

#include "base/paths.h"
#include "database/db.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace core;
using testing_support::DatabaseTest;
using testing_support::TempData;

namespace {

// Lists the schema objects of one type, such as "table" or "index", in name order. The NOT LIKE
// filter drops SQLite's own entries, for example sqlite_sequence, which AUTOINCREMENT brings in,
// and the automatic index behind a UNIQUE column. It opens its own connection, so it sees
// committed changes only.
QStringList names_of(const QString& type) {
    Connection connection = get_connection();
    Statement statement(connection, "SELECT name FROM sqlite_master WHERE type = ? "
                                    "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    // Parameters are bound from 1, while the result columns read with text() count from 0.
    statement.bind(1, type);
    QStringList names;
    while (statement.step())
        names << statement.text(0);
    return names;
}

// Everything but the two version rows' timestamps: schema, settings and all table rows.
QString snapshot() {
    // Two sources go into the text: the CREATE statements in sqlite_master and the rows of
    // app_settings. A change in either makes two snapshots differ.
    Connection connection = get_connection();
    QString text;
    // Ordering by name keeps the text independent of the order in which tables and indexes were
    // created.
    Statement schema(connection, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
    while (schema.step())
        text += schema.text(0) + schema.text(1) + schema.text(2) + "\n";
    // The CASE blanks updated_at for the two version keys, because a start stamps them anew. Their
    // values still go into the text, so a changed version would show up.
    Statement settings(connection, "SELECT setting_key, setting_value, "
                                   "CASE WHEN setting_key IN ('database_schema_version', "
                                   "'app_version') THEN '' ELSE updated_at END "
                                   "FROM app_settings ORDER BY setting_key");
    while (settings.step())
        text += settings.text(0) + "=" + settings.text(1) + settings.text(2) + "\n";
    return text;
}

// A database in an older layout: contracts without deposit and duty columns.
void write_legacy_database(const QString& path) {
    // The file is opened by path and not through get_connection(), so the old layout is in place
    // before any startup code runs on it. The connection ends with the function, ahead of the
    // caller's next step.
    Connection connection(path);
    // The status default is a Greek label. Row A2 below leaves status out and so gets that label,
    // which the upgrade has to turn into "available" just like a typed one.
    connection.exec("CREATE TABLE properties (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "code TEXT NOT NULL UNIQUE, property_type TEXT NOT NULL, "
                    "address TEXT NOT NULL, floor TEXT, square_meters REAL, "
                    "status TEXT NOT NULL DEFAULT 'Διαθέσιμο', notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE TABLE tenants (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "full_name TEXT NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // The amounts sit in deposit and in the two digital_fee columns. The upgrade is expected to
    // fill deposit_paid, digital_duty_enabled and digital_duty_rate from them.
    connection.exec("CREATE TABLE contracts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "property_id INTEGER NOT NULL REFERENCES properties(id), "
                    "tenant_id INTEGER NOT NULL REFERENCES tenants(id), "
                    "start_date TEXT NOT NULL, end_date TEXT NOT NULL, "
                    "monthly_rent REAL NOT NULL, deposit REAL DEFAULT 0, "
                    "increase_type TEXT NOT NULL DEFAULT 'Χωρίς αύξηση', "
                    "digital_fee_enabled INTEGER DEFAULT 0, digital_fee_rate REAL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // There is no payment_month or payment_method here, so the upgrade must add payment_month
    // before it can build an index on it.
    connection.exec("CREATE TABLE payments (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id), "
                    "payment_date TEXT NOT NULL, amount REAL NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // The blanks around the type are deliberate: the label must still be recognised and end up as
    // "office".
    connection.run("INSERT INTO properties (code, property_type, address, status) "
                   "VALUES ('A1', ' Γραφείο ', 'Οδός 1', 'Ενοικιασμένο')");
    // "Office" is not one of the Greek labels, so it has to come through the upgrade unchanged,
    // capital letter included.
    connection.run("INSERT INTO properties (code, property_type, address) "
                   "VALUES ('A2', 'Office', 'Οδός 2')");
    connection.run("INSERT INTO tenants (full_name) VALUES ('Μαρία')");
    // Property 1 and tenant 1 are the first rows inserted into the new tables above. Changing the
    // order or number of those inserts changes what this contract points to.
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, deposit, increase_type, digital_fee_enabled, digital_fee_rate) "
                   "VALUES (1, 1, '01/01/2024', '31/12/2026', 500, 500, "
                   "'Ποσοστιαία αύξηση', 1, 2.4)");
}

} // namespace

// The table and index lists are checked by containment, so a new table or index does not break the
// test, while a missing or renamed one does.
TEST(DataStore, FirstStartCreatesTablesIndexesSettingsAndFolders) {
    TempData data;
    ensure_user_folders();
    create_database();
    EXPECT_TRUE(QFile::exists(data.file("MyData.db")));
    for (const char* folder : {"Reports", "Backups", "Receipts"})
        EXPECT_TRUE(QDir(data.file(folder)).exists()) << folder;

    const QStringList tables = names_of("table");
    for (const char* table : {"properties", "property_photos", "tenants", "contracts", "payments",
                              "app_settings", "bank_links", "owner_bank_accounts", "expenses",
                              "contract_rent_periods", "contract_files"})
        EXPECT_TRUE(tables.contains(table)) << table;
    const QStringList indexes = names_of("index");
    for (const char* index : {"idx_expenses_property", "idx_contracts_property",
                              "idx_contracts_tenant", "idx_payments_contract", "idx_payments_month",
                              "idx_payments_contract_month", "idx_contract_files_contract"})
        EXPECT_TRUE(indexes.contains(index)) << index;

    Connection connection = get_connection();
    // This count is exact. A new default setting means raising 9 here and also the 7 in the next
    // test, which is 9 less the two version rows.
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM app_settings").toInt(), 9);
    EXPECT_EQ(
        connection
            .scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?", {"language"})
            .toString(),
        "en");
    EXPECT_EQ(connection
                  .scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?",
                          {"database_schema_version"})
                  .toString(),
              "3.0");
    EXPECT_EQ(connection
                  .scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?",
                          {"expiry_notification_days"})
                  .toString(),
              "30");
}

// Makes every kind of change a careless second start could undo, takes a snapshot, starts again
// and compares.
TEST(DataStore, SecondStartChangesNothingButVersionStamps) {
    TempData data;
    create_database();
    {
        Connection connection = get_connection();
        // "el" differs from the default "en", so a start that wrote its defaults over stored
        // values would be caught.
        connection.run("UPDATE app_settings SET setting_value = 'el' WHERE setting_key = ?",
                       {"language"});
        // Stamps have a resolution of one second, so two starts in quick succession could leave
        // equal ones. A date far in the past makes any rewritten row visible.
        connection.run("UPDATE app_settings SET updated_at = '2000-01-01 00:00:00'");
    }
    const QString before = snapshot();
    create_database();
    EXPECT_EQ(snapshot(), before);
    Connection connection = get_connection();
    // Of the 9 settings, 7 keep the old stamp. The other two are the version rows, whose new
    // stamps snapshot() leaves out, so this count is what shows that they were written again.
    EXPECT_EQ(connection
                  .scalar("SELECT COUNT(*) FROM app_settings WHERE updated_at = ?",
                          {"2000-01-01 00:00:00"})
                  .toInt(),
              7);
    EXPECT_EQ(
        connection
            .scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?", {"language"})
            .toString(),
        "el");
}

// Starts from a file under the older name and follows it through renaming, added columns and
// translated labels.
TEST(DataStore, LegacyFileIsRenamedAndUpgraded) {
    TempData data;
    write_legacy_database(data.file("velunor.db"));
    // Comes after the old file is written and before database_file() is asked, so the answer takes
    // that file into account.
    reset_database_file();
    EXPECT_EQ(database_file(), data.file("MyData.db"));
    create_database();
    EXPECT_FALSE(QFile::exists(data.file("velunor.db")));

    Connection connection = get_connection();
    // The stored deposit of 500 arrives in deposit_paid. deposit_months stays 0, even though 500
    // over a rent of 500 would make one month.
    EXPECT_EQ(connection.scalar("SELECT deposit_paid FROM contracts").toDouble(), 500.0);
    EXPECT_EQ(connection.scalar("SELECT deposit_months FROM contracts").toDouble(), 0.0);
    EXPECT_EQ(connection.scalar("SELECT increase_type FROM contracts").toString(), "percentage");
    EXPECT_EQ(
        connection.scalar("SELECT property_type FROM properties WHERE code = 'A1'").toString(),
        "office");
    EXPECT_EQ(connection.scalar("SELECT status FROM properties WHERE code = 'A1'").toString(),
              "rented");
    EXPECT_EQ(
        connection.scalar("SELECT property_type FROM properties WHERE code = 'A2'").toString(),
        "Office");
    // The older duty columns are carried over in the run that adds the current ones.
    EXPECT_EQ(connection.scalar("SELECT digital_duty_enabled FROM contracts").toInt(), 1);
    EXPECT_DOUBLE_EQ(connection.scalar("SELECT digital_duty_rate FROM contracts").toDouble(), 2.4);
    // The old tenants table ends with created_at, and SQLite appends added columns at the end.
    // Expecting email_consent last therefore fixes the order in which the upgrade adds them.
    const QStringList columns = get_table_columns(connection, "tenants");
    EXPECT_TRUE(columns.contains("notes"));
    EXPECT_EQ(columns.last(), "email_consent");
    EXPECT_TRUE(column_exists(connection, "payments", "payment_method"));
    // An older file gets the month-sum indexes too.
    const QStringList indexes = names_of("index");
    EXPECT_TRUE(indexes.contains("idx_payments_contract_month"));
    EXPECT_TRUE(indexes.contains("idx_contract_files_contract"));
}

// The old file already has an index of the right name but with two columns. CREATE INDEX IF NOT
// EXISTS looks at the name alone and would keep it, so the upgrade has to replace it. With amount
// as third column, a sum per contract and month can be read from the index without visiting the
// table.
TEST(DataStore, UpgradeGivesTheContractMonthIndexItsAmountsAndKeepsThePayments) {
    TempData data;
    write_legacy_database(data.file("MyData.db"));
    {
        Connection connection(data.file("MyData.db"));
        // The old layout lacks payment_month, so it is added by hand before the narrow index can
        // refer to it.
        connection.exec("ALTER TABLE payments ADD COLUMN payment_month TEXT");
        connection.exec("CREATE INDEX idx_payments_contract_month "
                        "ON payments(contract_id, payment_month)");
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                       "VALUES (1, '05/01/2025', 200.5, '01/2025')");
    }
    reset_database_file();
    for (int start = 0; start < 2; ++start) { // and the next start keeps it as it is
        create_database();
        Connection connection = get_connection();
        QStringList columns;
        Statement info(connection, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        info.bind(1, QString("idx_payments_contract_month"));
        while (info.step())
            columns << info.text(0);
        EXPECT_EQ(columns, QStringList({"contract_id", "payment_month", "amount"}));
        // Rebuilding the index must not touch the rows. 200.5 has an exact binary form, so a plain
        // equality check works.
        EXPECT_EQ(connection.scalar("SELECT SUM(amount) FROM payments").toDouble(), 200.5);
    }
}

// Type and status are translated independently of each other, and a value that is no known label
// stays as typed.
TEST(DataStore, LabelUpgradeOfBothPropertyColumnsIsStableOnTheNextStart) {
    TempData data;
    write_legacy_database(data.file("velunor.db"));
    {
        Connection connection(data.file("velunor.db"));
        // Type matches, status does not; status matches, type does not; neither; nulls.
        connection.run("INSERT INTO properties (code, property_type, address, status) "
                       "VALUES ('B1', 'Αποθήκη', 'x', 'Available')");
        connection.run("INSERT INTO properties (code, property_type, address, status) "
                       "VALUES ('B2', 'shop', 'x', ' Υπό συντήρηση')");
        connection.run("INSERT INTO properties (code, property_type, address, status) "
                       "VALUES ('B3', 'Αποθηκη', 'x', 'Μη  διαθέσιμο')");
    }
    reset_database_file();
    create_database();
    // Each call opens a connection of its own and closes it on return, so none is left open while
    // create_database() runs again.
    const auto properties = [] {
        Connection connection = get_connection();
        Statement rows(connection, "SELECT code, property_type, status FROM properties "
                                   "ORDER BY code");
        QStringList text;
        while (rows.step())
            text << rows.text(0) + "|" + rows.text(1) + "|" + rows.text(2);
        return text;
    };
    const QStringList first = properties();
    // B1 changes its type only, B2 its status only, after the leading blank is ignored. B3 keeps
    // both: its type lacks the accent and its status has two blanks inside, so neither equals a
    // label.
    EXPECT_EQ(first,
              QStringList({"A1|office|rented", "A2|Office|available", "B1|warehouse|Available",
                           "B2|shop|maintenance", "B3|Αποθηκη|Μη  διαθέσιμο"}));
    // The second start meets codes such as "office" and "rented" in place of labels and must leave
    // them alone.
    create_database();
    EXPECT_EQ(properties(), first);
}

// The first start carries over rate 2.4 and enabled 1. The edit to 3.6 and 0 must then survive
// both create_database() and ensure_database(). The 0 is the telling value: a copy made whenever
// the duty looks unset would switch it on again.
TEST(DataStore, EditedDutyIsNeverUndoneByTheOlderColumns) {
    TempData data;
    write_legacy_database(data.file("MyData.db"));
    create_database();
    {
        Connection connection = get_connection();
        connection.run("UPDATE contracts SET digital_duty_rate = 3.6, digital_duty_enabled = 0");
    }
    create_database();
    ensure_database();
    Connection connection = get_connection();
    EXPECT_DOUBLE_EQ(connection.scalar("SELECT digital_duty_rate FROM contracts").toDouble(), 3.6);
    EXPECT_EQ(connection.scalar("SELECT digital_duty_enabled FROM contracts").toInt(), 0);
}

// With both names present, the choice falls on MyData.db, and the older file is neither renamed
// over it nor removed. No tables are needed, since only the choice of file is checked.
TEST(DataStore, BothFilesPresentKeepsTheCurrentOne) {
    TempData data;
    write_legacy_database(data.file("velunor.db"));
    { Connection connection(data.file("MyData.db")); }
    reset_database_file();
    EXPECT_EQ(database_file(), data.file("MyData.db"));
    EXPECT_TRUE(QFile::exists(data.file("velunor.db")));
}

TEST(DataStore, LabelMigrationTable) {
    TempData data;
    create_database();
    // Covers a plain label, one with blanks around it that must be trimmed, and "Cash", which is
    // no Greek label and so stays as it is instead of becoming "cash".
    static const struct {
        const char* table;
        const char* column;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"payments", "payment_method", "Άλλο", "other"},
        {"payments", "payment_method", " Μετρητά ", "cash"},
        {"payments", "payment_method", "Cash", "Cash"},
        {"payments", "payment_method", "Έμβασμα", "bank_transfer"},
    };
    {
        Connection connection = get_connection();
        // The same label "Άλλο" is used here as a property type, to show that it becomes "other"
        // in this column as well as in payment_method.
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('P', 'Άλλο', 'x')");
        connection.run("INSERT INTO tenants (full_name) VALUES ('T')");
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type) VALUES (1, 1, '01/01/2024', '01/01/2025', "
                       "100, 'Προσυμφωνημένα ποσά ανά έτος')");
        for (const auto& c : cases)
            connection.run("INSERT INTO payments (contract_id, payment_date, amount, "
                           "payment_method) VALUES (1, '01/01/2024', 1, ?)",
                           {QString::fromUtf8(c.stored)});
    }
    create_database();
    Connection connection = get_connection();
    // Ordering by id returns the payments as they were inserted, which lets the loop pair each row
    // with its case.
    Statement statement(connection, "SELECT payment_method FROM payments ORDER BY id");
    for (const auto& c : cases) {
        // Stops the test if a row is missing, since there would be no column to read after that.
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.text(0), QString::fromUtf8(c.expected)) << c.stored;
    }
    EXPECT_EQ(connection.scalar("SELECT property_type FROM properties").toString(), "other");
    EXPECT_EQ(connection.scalar("SELECT increase_type FROM contracts").toString(), "scheduled");
}

// SQLite enforces foreign keys per connection and by default leaves them off, so this also shows
// that get_connection() switches them on.
TEST(DataStore, ReferencedRowsAreProtectedAndChildRowsCascade) {
    TempData data;
    create_database();
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address) VALUES ('P', 'x', 'y')");
    connection.run("INSERT INTO tenants (full_name) VALUES ('T')");
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent) VALUES (1, 1, '01/01/2024', '01/01/2025', 100)");
    connection.run("INSERT INTO contract_rent_periods (contract_id, period_number, start_date, "
                   "end_date, monthly_rent) VALUES (1, 1, '01/01/2024', '31/12/2024', 100)");
    connection.run("INSERT INTO contract_files (contract_id, file_path) VALUES (1, 'a.pdf')");
    // EXPECT_THROW would prove only the type of the error, so the exception is caught here to
    // check is_constraint() too. FAIL() ends the test if the delete goes through.
    try {
        connection.run("DELETE FROM properties WHERE id = 1");
        FAIL() << "a property with contracts was deleted";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.is_constraint());
    }
    EXPECT_THROW(connection.run("DELETE FROM tenants WHERE id = 1"), DbError);
    // Here the direction is reversed: the contract may go, and its one rent period and one file
    // row go with it.
    connection.run("DELETE FROM contracts WHERE id = 1");
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM contract_rent_periods").toInt(), 0);
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM contract_files").toInt(), 0);
}

// Runs the narrower checks on a file that create_database() never saw, holding just two bare
// tables. Each check is called twice, so a second attempt to add the same column or table would
// fail the test.
TEST(DataStore, PageChecksAreRepeatableAndAddMissingPieces) {
    TempData data;
    {
        Connection connection(data.file("MyData.db"));
        connection.exec("CREATE TABLE tenants (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "full_name TEXT NOT NULL)");
        connection.exec("CREATE TABLE contracts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "property_id INTEGER, tenant_id INTEGER, start_date TEXT, "
                        "end_date TEXT, monthly_rent REAL, deposit REAL DEFAULT 0)");
        connection.run("INSERT INTO contracts (deposit) VALUES (300)");
    }
    ensure_company_name_column();
    ensure_company_name_column();
    ensure_database();
    ensure_database();
    Connection connection = get_connection();
    EXPECT_TRUE(column_exists(connection, "tenants", "company_name"));
    // SQLite itself ignores case in column names, but column_exists() is expected to compare them
    // exactly.
    EXPECT_FALSE(column_exists(connection, "tenants", "Company_name"));
    EXPECT_TRUE(connection.table_exists("contract_rent_periods"));
    EXPECT_TRUE(connection.table_exists("contract_files"));
    EXPECT_EQ(connection.scalar("SELECT deposit_paid FROM contracts").toDouble(), 300.0);
    // The row has a deposit of 300 and no rent. On this path deposit_months is expected to become
    // 1, unlike the 0 in LegacyFileIsRenamedAndUpgraded.
    EXPECT_EQ(connection.scalar("SELECT deposit_months FROM contracts").toInt(), 1);
}

TEST(DataStore, TransactionRollsBackWhenNotCommitted) {
    TempData data;
    create_database();
    {
        Connection connection = get_connection();
        // Declared after the connection, so it is destroyed first and can still roll back on an
        // open connection. The count below is taken through a new connection and shows what
        // reached the file.
        Transaction transaction(connection);
        connection.run("INSERT INTO tenants (full_name) VALUES (?)", {"Ανδρέας"});
    }
    Connection connection = get_connection();
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM tenants").toInt(), 0);
}
