#include "database/db.h"

#include "database/data_changes.h"

#include "base/paths.h"
#include "base/i18n.h"

#include <QDir>
#include <QHash>
#include <QFile>

#include <optional>
#include <vector>

namespace core {
namespace {

// The database file in use and the data folder it was chosen in: a new data folder (tests,
// benchmarks) chooses again.
struct ChosenFile {
    QString folder;
    QString file;
};

std::optional<ChosenFile>& chosen_database_file() {
    static std::optional<ChosenFile> value;
    return value;
}

// Both texts are pasted into ALTER TABLE. SQLite refuses to add a NOT NULL column without a
// non-null default, so a definition with NOT NULL needs a DEFAULT beside it.
struct ColumnDef {
    const char* name;
    const char* definition;
};

void add_columns(Connection& connection, const QString& table,
                 std::initializer_list<ColumnDef> columns) {
    // Each column is looked up on its own, so a table that has some of them gains just the rest.
    for (const ColumnDef& column : columns)
        add_column_if_missing(connection, table, column.name, column.definition);
}

void backfill_deposit_paid(Connection& connection) {
    // Only when a row needs it: an update takes the file's write lock even when it changes
    // nothing, and waits for every reader (a page opening would wait for figures being read).
    const QString needs = QStringLiteral("(deposit_paid IS NULL OR deposit_paid = 0) "
                                         "AND COALESCE(deposit, 0) > 0");
    if (connection.scalar("SELECT EXISTS (SELECT 1 FROM contracts WHERE " + needs + ")")
            .toInt() == 0)
        return;
    connection.run("UPDATE contracts SET deposit_paid = deposit WHERE " + needs);
}

void create_contract_child_tables(Connection& connection) {
    // The unique pair allows one row for each period number of a contract, and its automatic index
    // also serves lookups by contract. SQLite carries out the cascade only while foreign key
    // enforcement is on for the connection.
    connection.exec("CREATE TABLE IF NOT EXISTS contract_rent_periods ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "period_number INTEGER NOT NULL, "
                    "start_date TEXT NOT NULL, "
                    "end_date TEXT NOT NULL, "
                    "monthly_rent REAL NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                    "UNIQUE (contract_id, period_number))");
    connection.exec("CREATE TABLE IF NOT EXISTS contract_files ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "file_path TEXT NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // Unlike the rent periods, this table has no unique pair to supply an index starting with the
    // contract, so it gets its own.
    connection.exec("CREATE INDEX IF NOT EXISTS idx_contract_files_contract "
                    "ON contract_files(contract_id)");
}

// Duty columns that an older layout kept under other names are carried over once, in the
// run that adds the current column, so a value edited since is never overwritten.
void add_duty_columns(Connection& connection) {
    // The older columns may be absent, and naming an absent column in SQL is an error, so the
    // copies below depend on these two answers.
    const bool has_fee_enabled = column_exists(connection, "contracts", "digital_fee_enabled");
    const bool has_fee_rate = column_exists(connection, "contracts", "digital_fee_rate");
    // The order of the && matters: the column is added whether or not an older one exists. With
    // the test of the older column first, a database without it would never gain the current one.
    if (add_column_if_missing(connection, "contracts", "digital_duty_enabled",
                              "INTEGER NOT NULL DEFAULT 0") &&
        has_fee_enabled)
        connection.run(
            "UPDATE contracts SET digital_duty_enabled = COALESCE(digital_fee_enabled, 0) "
            "WHERE (digital_duty_enabled IS NULL OR digital_duty_enabled = 0) "
            "AND COALESCE(digital_fee_enabled, 0) != 0");
    // The column has just been filled with 3.6 throughout, so each non-null older rate can replace
    // it; rows with a null older rate keep 3.6.
    if (add_column_if_missing(connection, "contracts", "digital_duty_rate",
                              "REAL NOT NULL DEFAULT 3.6") &&
        has_fee_rate)
        connection.run("UPDATE contracts SET digital_duty_rate = COALESCE(digital_fee_rate, 3.6) "
                       "WHERE digital_fee_rate IS NOT NULL");
}

// The month sums of one contract and of all contracts (the month ledger's grouped read) are
// read from this index alone: it holds the amount, so no payment row is fetched out of order,
// whatever order the payments were entered in. An older file's index without the amount is
// built again.
void create_contract_month_index(Connection& connection) {
    const bool lacks_amount =
        connection
            .scalar("SELECT COUNT(*) > 0 AND COALESCE(SUM(name = 'amount'), 0) = 0 "
                    "FROM pragma_index_info(?)",
                    {QStringLiteral("idx_payments_contract_month")})
            .toInt() != 0;
    // CREATE INDEX IF NOT EXISTS compares names alone, so an index of the same name with fewer
    // columns has to be dropped before it can be replaced.
    if (lacks_amount)
        connection.exec("DROP INDEX idx_payments_contract_month");
    // Contract and month lead so that rows of one group lie together; the amount comes last
    // because it is read, not searched.
    connection.exec("CREATE INDEX IF NOT EXISTS idx_payments_contract_month "
                    "ON payments(contract_id, payment_month, amount)");
}

// Both texts are read as UTF-8 and bound as values, so they need no SQL quoting.
struct LabelCode {
    const char* label;
    const char* code;
};

// One stored column and its older Greek labels with their codes.
struct LabelMapping {
    // Goes into the SQL text itself, so it has to be a plain column name.
    const char* column;
    // An initializer list does not own its elements; they live until the migrate_labels() call
    // ends, so a mapping must not be kept beyond it.
    std::initializer_list<LabelCode> pairs;
};

// Turns the older labels of every mapped column of `table` into codes with a single
// statement, so the table is read once however many labels and columns there are. A value
// matches when, null read as empty and blanks trimmed, it equals a label exactly. No code is
// also a label, so one pass gives what label-by-label updates in order would give.
void migrate_labels(Connection& connection, const QString& table,
                    std::initializer_list<LabelMapping> mappings) {
    // Two value lists are kept because the placeholders are numbered across the whole statement:
    // those of every SET come before those of the WHERE, though both are gathered in the same
    // loop.
    QStringList assignments;
    QStringList tests;
    QVariantList values;
    QVariantList test_values;
    for (const LabelMapping& mapping : mappings) {
        // Table and column names are the program's own constants; every label is bound.
        const QString column = QString::fromLatin1(mapping.column);
        const QString trimmed = QStringLiteral("TRIM(COALESCE(%1, ''))").arg(column);
        QString when;
        QStringList marks;
        for (const LabelCode& pair : mapping.pairs) {
            when += QStringLiteral(" WHEN ? THEN ?");
            values << QString::fromUtf8(pair.label) << QString::fromUtf8(pair.code);
            marks << QStringLiteral("?");
            test_values << QString::fromUtf8(pair.label);
        }
        // For the status column this reads: status = CASE TRIM(COALESCE(status, '')) WHEN ? THEN ?
        // ... ELSE status END. The ELSE keeps a value that is no label, untrimmed, when the row
        // was selected because of another column.
        assignments << QStringLiteral("%1 = CASE %2%3 ELSE %1 END").arg(column, trimmed, when);
        // Without this test each run would rewrite the whole table. Once the labels have become
        // codes, no row matches and a repeated run changes nothing.
        tests << QStringLiteral("%1 IN (%2)").arg(trimmed, marks.join(QStringLiteral(", ")));
    }
    Statement statement(connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(table, assignments.join(QStringLiteral(", ")),
                                             tests.join(QStringLiteral(" OR "))));
    // SQLite numbers parameters from 1. The six payment methods take 12 values for the CASE and 6
    // for the test, so the index runs from 1 to 18.
    int index = 1;
    for (const QVariant& value : values + test_values)
        statement.bind(index++, value);
    statement.run();
}

} // namespace

QString data_dir() {
    return get_app_root();
}

QString database_file() {
    const QString folder = data_dir();
    if (chosen_database_file() && chosen_database_file()->folder == folder)
        return chosen_database_file()->file;
    const QDir dir(folder);
    const QString current = dir.filePath(DATABASE_NAME);
    const QString legacy = dir.filePath(LEGACY_DATABASE_NAME);
    QString chosen = current;
    if (!QFile::exists(current) && QFile::exists(legacy) && !QFile::rename(legacy, current))
        chosen = legacy;
    chosen_database_file() = ChosenFile{folder, chosen};
    return chosen;
}

// The next database_file() call looks at the disk again, including the rename of an older file.
// Connections already open are not touched.
void reset_database_file() {
    chosen_database_file().reset();
}

void set_database_file(const QString& path) {
    chosen_database_file() = ChosenFile{data_dir(), path};
}

// Each call opens a connection of its own, so a transaction begun on one does not cover work done
// through another.
Connection get_connection() {
    return Connection(database_file());
}

QStringList get_table_columns(Connection& connection, const QString& table_name) {
    QStringList columns;
    Statement statement(connection, "SELECT name FROM pragma_table_info(?)");
    statement.bind(1, table_name);
    while (statement.step())
        columns << statement.text(0);
    return columns;
}

bool column_exists(Connection& connection, const QString& table_name, const QString& column_name) {
    // The comparison minds case although SQLite's own column names do not, so ask with the
    // spelling used in the table definitions. A missing table also answers false.
    return get_table_columns(connection, table_name).contains(column_name, Qt::CaseSensitive);
}

// True means that this very call added the column, which add_duty_columns() uses to copy older
// values just once. The table must already exist, or the ALTER TABLE fails.
bool add_column_if_missing(Connection& connection, const QString& table_name,
                           const QString& column_name, const QString& definition) {
    if (column_exists(connection, table_name, column_name))
        return false;
    // Table and column names are the program's own constants; SQLite cannot bind them.
    connection.exec(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table_name, column_name, definition));
    return true;
}

// Runs on every create_database() call without reading the stored version; that is harmless
// because codes match no label. The tables, the mapped columns and app_settings must be there
// first.
void migrate_database_to_v3(Connection& connection) {
    migrate_labels(connection, "properties",
                   {{"property_type",
                     {{"Διαμέρισμα", "apartment"},
                      {"Κατοικία", "house"},
                      {"Γραφείο", "office"},
                      {"Κατάστημα", "shop"},
                      {"Αποθήκη", "warehouse"},
                      {"Θέση στάθμευσης", "parking"},
                      {"Οικόπεδο", "plot"},
                      {"Άλλο", "other"}}},
                    {"status",
                     {{"Διαθέσιμο", "available"},
                      {"Ενοικιασμένο", "rented"},
                      {"Υπό ανακαίνιση", "renovation"},
                      {"Υπό συντήρηση", "maintenance"},
                      {"Μη διαθέσιμο", "unavailable"}}}});
    migrate_labels(connection, "payments",
                   {{"payment_method",
                     {{"Τραπεζική κατάθεση", "bank_deposit"},
                      {"Μετρητά", "cash"},
                      {"Κάρτα", "card"},
                      {"Πάγια εντολή", "standing_order"},
                      {"Έμβασμα", "bank_transfer"},
                      {"Άλλο", "other"}}}});
    // The codes have to agree with the column defaults in the table definitions, such as 'none'
    // here and 'available' for a property's status.
    migrate_labels(connection, "contracts",
                   {{"increase_type",
                     {{"Χωρίς αύξηση", "none"},
                      {"Ποσοστιαία αύξηση", "percentage"},
                      {"Σταθερή αύξηση ποσού", "fixed_amount"},
                      {"Προσυμφωνημένα ποσά ανά έτος", "scheduled"}}}});
    // Overwrites an existing value, unlike the INSERT OR IGNORE of the defaults. The conflict
    // clause relies on setting_key being the primary key.
    const QString upsert = "INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                           "VALUES (?, ?, CURRENT_TIMESTAMP) "
                           "ON CONFLICT(setting_key) DO UPDATE SET "
                           "setting_value = excluded.setting_value, updated_at = CURRENT_TIMESTAMP";
    connection.run(upsert, {"database_schema_version", "3.0"});
    connection.run(upsert, {"app_version", "1.0.0"});
}

namespace {

// The owners of the properties. The first owner is the landlord of the settings page: its row
// follows the settings' owner details (every write of them updates it, and every start copies
// them into it again), so everything that reads those settings and everything that reads the
// owners see the same person. A property with no rows in property_owners belongs wholly to the
// first owner, as every property did before co-owners could be entered.
void create_owner_tables(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS owners ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "name TEXT NOT NULL DEFAULT '', "
                    "tax_number TEXT, "
                    "address TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // Shares in hundredths of a percent: 10000 is the whole property.
    connection.exec("CREATE TABLE IF NOT EXISTS property_owners ("
                    "property_id INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE, "
                    "owner_id INTEGER NOT NULL REFERENCES owners(id), "
                    "share INTEGER NOT NULL CHECK (share > 0 AND share <= 10000), "
                    "PRIMARY KEY (property_id, owner_id))");
    // An expense borne by one owner alone; NULL follows the property's shares.
    add_column_if_missing(connection, "expenses", "owner_id", "INTEGER REFERENCES owners(id)");
    // The IBANs of an owner; NULL is the first owner.
    add_column_if_missing(connection, "owner_bank_accounts", "owner_id",
                          "INTEGER REFERENCES owners(id)");
    // What an owner read on their own pre-filled form, per year and contract.
    connection.exec("CREATE TABLE IF NOT EXISTS tax_prefilled_owner_amounts ("
                    "tax_year INTEGER NOT NULL, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "owner_id INTEGER NOT NULL REFERENCES owners(id) ON DELETE CASCADE, "
                    "amount REAL NOT NULL, "
                    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                    "PRIMARY KEY (tax_year, contract_id, owner_id))");

    // What matches a row of the year to the tax authority's own records.
    add_columns(connection, "properties",
                {{"electricity_supply_number", "TEXT"}, {"kaek", "TEXT"}});
    // The lease declaration to the tax authority (its number and date), and whether the lease
    // is under the three-year exemption of long lets of homes that stood vacant.
    add_columns(connection, "contracts",
                {{"declaration_number", "TEXT"},
                 {"declaration_date", "TEXT"},
                 {"vacant_home_exemption", "INTEGER NOT NULL DEFAULT 0"}});
    // The owner's account a payment went into (a row of owner_bank_accounts), when recorded.
    add_column_if_missing(connection, "payments", "owner_account_id", "INTEGER");
    // What a property was when it was not let: vacant (the default for what is not entered),
    // used by an owner, or given free of charge to a named tax number.
    connection.exec("CREATE TABLE IF NOT EXISTS property_periods ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "property_id INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE, "
                    "kind TEXT NOT NULL CHECK (kind IN ('vacant', 'own_use', 'free_concession')), "
                    "start_date TEXT NOT NULL, "
                    "end_date TEXT NOT NULL, "
                    "beneficiary_tax_number TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // Legal steps against unpaid rent (order for payment, lawsuit, court decision): with one
    // dated before the return's deadline, uncollected rent is not taxed.
    connection.exec("CREATE TABLE IF NOT EXISTS contract_legal_steps ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "kind TEXT NOT NULL CHECK (kind IN ('payment_order', 'lawsuit', "
                    "'court_decision')), "
                    "step_date TEXT NOT NULL, "
                    "notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");

    connection.exec("INSERT OR IGNORE INTO owners (id, name) VALUES (1, '')");
    connection.exec(
        "UPDATE owners SET "
        "name = COALESCE((SELECT setting_value FROM app_settings "
        "WHERE setting_key = 'owner_name'), ''), "
        "tax_number = (SELECT setting_value FROM app_settings "
        "WHERE setting_key = 'owner_tax_number'), "
        "address = (SELECT setting_value FROM app_settings WHERE setting_key = 'owner_address') "
        "WHERE id = 1");
}

// A name from the file's own catalogue, quoted so that it stays one name.
QString quoted_identifier(const QString& name) {
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

const char* const CHANGE_EVENTS[] = {"INSERT", "UPDATE", "DELETE"};

QString quoted_text(const QString& text) {
    return '\'' + QString(text).replace('\'', QStringLiteral("''")) + '\'';
}

// The trigger that counts one kind of write to `table`, from its name on: SQLite keeps a
// trigger's text in its catalogue as "CREATE TRIGGER " and this. A row inserted under a new
// key into a table whose keys are never given twice (AUTOINCREMENT) raises that table's
// sequence, which the state reads (core/oversight/kept_figures.h), so it is not counted
// here: a bulk insert then costs no write per row. A row inserted under a key given before
// (a record restored from the bin, a replaced row) is counted.
QString counting_trigger(const QString& table, const char* event, bool sequenced) {
    const QString when =
        sequenced && QLatin1String(event) == QLatin1String("INSERT")
            ? QStringLiteral(" WHEN NEW.rowid <= (SELECT seq FROM sqlite_sequence WHERE name = %1)")
                  .arg(quoted_text(table))
            : QString();
    return QStringLiteral("%1 AFTER %2 ON %3%4 BEGIN "
                          "UPDATE data_changes SET counter = counter + 1 WHERE id = 1; END")
        .arg(quoted_identifier(QStringLiteral("data_changes_%1_%2")
                                   .arg(table, QString::fromLatin1(event).toLower())),
             QString::fromLatin1(event), quoted_identifier(table), when);
}

// The table whose rows come by the hundred thousand (an import, a bank statement): it has
// no insert trigger at all, as even a trigger that writes nothing costs a bulk insert a
// third more. The state counts its rows instead (core/oversight/kept_figures.h): with the
// sequence, that sees every insert, whatever its key, at no cost per row.
const char* const COUNTED_TABLE = "payments";

const char* const GENERATION_TRIGGER =
    "data_changes_new_generation AFTER INSERT ON data_changes BEGIN "
    "UPDATE data_changes SET generation = lower(hex(randomblob(16))) WHERE id = NEW.id; END";

// The change record: one row whose counter every write to any other table raises, in the
// writing transaction itself, whoever writes (this program, another copy of it, any other
// program that opens the file); an insert under a new key raises its table's sequence
// instead. Figures kept in memory between page openings are valid for
// exactly one generation and counter. A row inserted (a new file, or the rows a restore
// copies into a rebuilt file) takes a new random generation, so that a restored file never
// matches what was kept for the file it replaced, whatever its counter.
void create_change_record(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS data_changes ("
                    "id INTEGER PRIMARY KEY CHECK (id = 1), "
                    "generation TEXT NOT NULL, "
                    "counter INTEGER NOT NULL DEFAULT 0)");
    connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") +
                    QLatin1String(GENERATION_TRIGGER));
    connection.run("INSERT OR IGNORE INTO data_changes (id, generation, counter) "
                   "VALUES (1, lower(hex(randomblob(16))), 0)");
    struct Table {
        QString name;
        bool sequenced = false;
    };
    std::vector<Table> tables;
    QHash<QString, QString> triggers; // the file's own, by name
    {
        Statement rows(connection, "SELECT name, sql LIKE '%AUTOINCREMENT%' FROM sqlite_master "
                                   "WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                   "AND name <> 'data_changes' ORDER BY name");
        while (rows.step())
            tables.push_back({rows.text(0), rows.integer(1) != 0});
        Statement existing(connection,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
        while (existing.step())
            triggers.insert(existing.text(0), existing.text(1));
    }
    for (const Table& table : tables)
        for (const char* event : CHANGE_EVENTS) {
            const QString body = counting_trigger(table.name, event, table.sequenced);
            const QString name = QStringLiteral("data_changes_%1_%2")
                                     .arg(table.name, QString::fromLatin1(event).toLower());
            const auto found = triggers.constFind(name);
            if (table.name == QLatin1String(COUNTED_TABLE) &&
                QLatin1String(event) == QLatin1String("INSERT")) {
                if (found != triggers.constEnd())
                    connection.exec(QStringLiteral("DROP TRIGGER ") + quoted_identifier(name));
                continue;
            }
            // One of the same name that counts otherwise (an older form) is made again.
            if (found != triggers.constEnd() && *found == QStringLiteral("CREATE TRIGGER ") + body)
                continue;
            if (found != triggers.constEnd())
                connection.exec(QStringLiteral("DROP TRIGGER ") + quoted_identifier(name));
            connection.exec(QStringLiteral("CREATE TRIGGER ") + body);
        }
}

} // namespace

bool is_change_record_trigger(const QString& table, const QString& sql) {
    const QString prefix = QStringLiteral("CREATE TRIGGER ");
    if (!sql.startsWith(prefix))
        return false;
    const QString rest = sql.mid(prefix.size());
    if (table == QLatin1String("data_changes"))
        return rest == QLatin1String(GENERATION_TRIGGER);
    for (const char* event : CHANGE_EVENTS)
        for (const bool sequenced : {false, true})
            if (rest == counting_trigger(table, event, sequenced))
                return true;
    return false;
}

void create_database() {
    Connection connection = get_connection();
    Transaction transaction(connection);

    connection.exec("CREATE TABLE IF NOT EXISTS properties ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "code TEXT NOT NULL UNIQUE, "
                    "property_type TEXT NOT NULL, "
                    "address TEXT NOT NULL, "
                    "floor TEXT, "
                    "square_meters REAL, "
                    "status TEXT NOT NULL DEFAULT 'available', "
                    "notes TEXT, "
                    "energy_certificate_path TEXT, "
                    "registry_code TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    add_columns(connection, "properties",
                {{"energy_certificate_path", "TEXT"}, {"registry_code", "TEXT"}});

    connection.exec("CREATE TABLE IF NOT EXISTS property_photos ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "property_id INTEGER NOT NULL REFERENCES properties(id), "
                    "file_path TEXT NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");

    connection.exec("CREATE TABLE IF NOT EXISTS tenants ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "full_name TEXT NOT NULL, "
                    "company_name TEXT, "
                    "tax_number TEXT, "
                    "phone TEXT, "
                    "email TEXT, "
                    "address TEXT, "
                    "notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    add_columns(connection, "tenants",
                {{"company_name", "TEXT"},
                 {"tax_number", "TEXT"},
                 {"phone", "TEXT"},
                 {"email", "TEXT"},
                 {"address", "TEXT"},
                 {"notes", "TEXT"}});

    connection.exec("CREATE TABLE IF NOT EXISTS contracts ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "property_id INTEGER NOT NULL REFERENCES properties(id), "
                    "tenant_id INTEGER NOT NULL REFERENCES tenants(id), "
                    "start_date TEXT NOT NULL, "
                    "end_date TEXT NOT NULL, "
                    "monthly_rent REAL NOT NULL, "
                    "deposit REAL DEFAULT 0, "
                    "deposit_months REAL NOT NULL DEFAULT 0, "
                    "deposit_paid REAL NOT NULL DEFAULT 0, "
                    "deposit_adjusts_with_rent INTEGER NOT NULL DEFAULT 0, "
                    "increase_type TEXT NOT NULL DEFAULT 'none', "
                    "increase_value REAL DEFAULT 0, "
                    "increase_frequency_months INTEGER DEFAULT 12, "
                    "first_increase_date TEXT, "
                    "digital_duty_enabled INTEGER NOT NULL DEFAULT 0, "
                    "digital_duty_rate REAL NOT NULL DEFAULT 3.6, "
                    "notes TEXT, "
                    "attachment_path TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    add_columns(connection, "contracts",
                {{"deposit", "REAL DEFAULT 0"},
                 {"deposit_months", "REAL NOT NULL DEFAULT 0"},
                 {"deposit_paid", "REAL NOT NULL DEFAULT 0"},
                 {"deposit_adjusts_with_rent", "INTEGER NOT NULL DEFAULT 0"},
                 {"increase_type", "TEXT NOT NULL DEFAULT 'none'"},
                 {"increase_value", "REAL DEFAULT 0"},
                 {"increase_frequency_months", "INTEGER DEFAULT 12"},
                 {"first_increase_date", "TEXT"}});
    add_duty_columns(connection);
    add_columns(connection, "contracts", {{"notes", "TEXT"}, {"attachment_path", "TEXT"}});
    backfill_deposit_paid(connection);

    connection.exec("CREATE TABLE IF NOT EXISTS payments ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id), "
                    "payment_date TEXT NOT NULL, "
                    "amount REAL NOT NULL, "
                    "payment_month TEXT, "
                    "payment_method TEXT, "
                    "reference_number TEXT, "
                    "notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    add_columns(connection, "payments",
                {{"payment_month", "TEXT"},
                 {"payment_method", "TEXT"},
                 {"reference_number", "TEXT"},
                 {"notes", "TEXT"}});

    // The deposit returned to the tenant or kept by the landlord; what was received is the
    // contract's `deposit_paid`, what was applied to arrears its payments of method "deposit".
    connection.exec("CREATE TABLE IF NOT EXISTS deposit_movements ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "kind TEXT NOT NULL, "
                    "movement_date TEXT NOT NULL, "
                    "amount REAL NOT NULL, "
                    "payment_method TEXT, "
                    "notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_deposit_movements_contract "
                    "ON deposit_movements(contract_id)");

    // Whether the tenant agreed to receive documents by e-mail, and what was sent to whom.
    add_columns(connection, "tenants", {{"email_consent", "INTEGER NOT NULL DEFAULT 0"}});
    connection.exec("CREATE TABLE IF NOT EXISTS mail_log ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "tenant_id INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE, "
                    "sent_at TEXT NOT NULL, "
                    "recipient TEXT NOT NULL, "
                    "document TEXT NOT NULL, "
                    "outcome TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");

    // The payment receipts issued: one number per payment, in one sequence per calendar year
    // ("ΑΠ-2026-0001"); the number outlives a deleted payment, so it is never given twice.
    connection.exec("CREATE TABLE IF NOT EXISTS payment_receipts ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "payment_id INTEGER UNIQUE REFERENCES payments(id) ON DELETE SET NULL, "
                    "receipt_year INTEGER NOT NULL, "
                    "sequence INTEGER NOT NULL, "
                    "receipt_number TEXT NOT NULL UNIQUE, "
                    "file_name TEXT NOT NULL DEFAULT '', "
                    "issued_at TEXT NOT NULL, "
                    "UNIQUE (receipt_year, sequence))");

    connection.exec("CREATE TABLE IF NOT EXISTS app_settings ("
                    "setting_key TEXT PRIMARY KEY, "
                    "setting_value TEXT NOT NULL, "
                    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE TABLE IF NOT EXISTS bank_links ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "name TEXT NOT NULL, "
                    "url TEXT NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE TABLE IF NOT EXISTS owner_bank_accounts ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "label TEXT NOT NULL, "
                    "iban TEXT NOT NULL, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");

    connection.exec("CREATE TABLE IF NOT EXISTS expenses ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "property_id INTEGER NOT NULL REFERENCES properties(id), "
                    "expense_date TEXT NOT NULL, "
                    "category TEXT NOT NULL, "
                    "amount REAL NOT NULL, "
                    "notes TEXT, "
                    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_expenses_property ON expenses(property_id)");

    // What the landlord read on the tax authority's pre-filled form, per year and contract.
    connection.exec("CREATE TABLE IF NOT EXISTS tax_prefilled_amounts ("
                    "tax_year INTEGER NOT NULL, "
                    "contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE, "
                    "amount REAL NOT NULL, "
                    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                    "PRIMARY KEY (tax_year, contract_id))");

    // The bin: what the pages deleted, row by row, with the files it took (core/bin.h).
    connection.exec("CREATE TABLE IF NOT EXISTS bin_items ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "kind TEXT NOT NULL, "
                    "record_id INTEGER NOT NULL, "
                    "title TEXT NOT NULL DEFAULT '', "
                    "deleted_at TEXT NOT NULL, "
                    "state TEXT NOT NULL DEFAULT 'held')");
    connection.exec("CREATE TABLE IF NOT EXISTS bin_records ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "item_id INTEGER NOT NULL REFERENCES bin_items(id) ON DELETE CASCADE, "
                    "position INTEGER NOT NULL, "
                    "table_name TEXT NOT NULL, "
                    "row_id INTEGER NOT NULL, "
                    "row_data TEXT NOT NULL)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_bin_records_item ON bin_records(item_id)");
    connection.exec("CREATE TABLE IF NOT EXISTS bin_files ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "item_id INTEGER NOT NULL REFERENCES bin_items(id) ON DELETE CASCADE, "
                    "stored_path TEXT NOT NULL, "
                    "relative_path TEXT NOT NULL)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_bin_files_item ON bin_files(item_id)");

    // Bank statement: the lines already turned into payments (so that a file read again, or a
    // later one that overlaps it, adds nothing twice), the payers learned from confirmations
    // (an account or a name for a tenant) and the column mappings the user set per set of
    // headings.
    connection.exec("CREATE TABLE IF NOT EXISTS bank_imported_lines ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "line_key TEXT NOT NULL UNIQUE, "
                    "line_date TEXT NOT NULL, "
                    "amount REAL NOT NULL, "
                    "reference TEXT, "
                    "description TEXT, "
                    "payer_name TEXT, "
                    "payer_iban TEXT, "
                    "contract_id INTEGER REFERENCES contracts(id) ON DELETE SET NULL, "
                    "imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_bank_imported_lines_date "
                    "ON bank_imported_lines(line_date)");
    connection.exec("CREATE TABLE IF NOT EXISTS bank_payers ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "payer_kind TEXT NOT NULL, "
                    "payer_key TEXT NOT NULL, "
                    "tenant_id INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE, "
                    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                    "UNIQUE (payer_kind, payer_key))");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_bank_payers_tenant ON bank_payers(tenant_id)");
    connection.exec("CREATE TABLE IF NOT EXISTS bank_column_mappings ("
                    "heading_key TEXT PRIMARY KEY, "
                    "mapping TEXT NOT NULL, "
                    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");

    // A new database speaks the desktop's language; an existing one keeps its setting.
    const QByteArray language = desktop_language().toUtf8();
    const std::pair<const char*, const char*> defaults[] = {
        {"language", language.constData()},
        {"backup_folder", ""},
        {"auto_backup", "0"},
        {"last_backup", ""},
        {"app_version", "1.0.0"},
        {"expiry_notifications_enabled", "1"},
        {"expiry_notification_days", "30"},
        {"last_expiry_notification_date", ""},
    };
    {
        Statement insert(connection, "INSERT OR IGNORE INTO app_settings "
                                     "(setting_key, setting_value) VALUES (?, ?)");
        for (const auto& [key, value] : defaults) {
            insert.reset();
            insert.bind(1, QString::fromUtf8(key)).bind(2, QString::fromUtf8(value));
            insert.run();
        }
    }

    create_owner_tables(connection);

    connection.exec("CREATE INDEX IF NOT EXISTS idx_contracts_property ON contracts(property_id)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_contracts_tenant ON contracts(tenant_id)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_payments_contract ON payments(contract_id)");
    connection.exec("CREATE INDEX IF NOT EXISTS idx_payments_month ON payments(payment_month)");
    // What a deposit paid of a lease's arrears: only the few payments "from the deposit" are
    // indexed, so the deposit of every contract is found without reading its payments.
    connection.exec("CREATE INDEX IF NOT EXISTS idx_payments_deposit ON payments(contract_id, "
                    "amount) WHERE payment_method = 'deposit'");
    create_contract_month_index(connection);

    migrate_database_to_v3(connection);
    // The contract child tables are created at start-up too, so they always exist on a
    // database this program opened; readers still tolerate their absence.
    create_contract_child_tables(connection);
    // Last, so that every table made above counts its writes.
    create_change_record(connection);
    transaction.commit();
}

// A narrower upgrade than create_database(): it creates no contracts table, so one must already
// exist. It covers the contract columns and child tables and leaves labels, settings and the other
// tables alone.
void ensure_database() {
    Connection connection = get_connection();
    Transaction transaction(connection);
    add_columns(connection, "contracts",
                {{"attachment_path", "TEXT"},
                 {"increase_type", "TEXT NOT NULL DEFAULT 'none'"},
                 {"increase_value", "REAL DEFAULT 0"},
                 {"increase_frequency_months", "INTEGER DEFAULT 12"},
                 {"first_increase_date", "TEXT"},
                 {"deposit_months", "INTEGER NOT NULL DEFAULT 1"},
                 {"deposit_paid", "REAL NOT NULL DEFAULT 0"},
                 {"deposit_adjusts_with_rent", "INTEGER NOT NULL DEFAULT 0"}});
    add_duty_columns(connection);
    // deposit is not among the columns added above, and the backfill's SQL would fail to prepare
    // on a table without it.
    if (column_exists(connection, "contracts", "deposit"))
        backfill_deposit_paid(connection);
    create_contract_child_tables(connection);
    transaction.commit();
}

// Needs an existing tenants table. A second call finds the column and changes nothing; existing
// tenants read as null in it.
void ensure_company_name_column() {
    Connection connection = get_connection();
    Transaction transaction(connection);
    add_column_if_missing(connection, "tenants", "company_name", "TEXT");
    transaction.commit();
}

} // namespace core
