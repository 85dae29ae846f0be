/*
 * Tests the stored settings, bank links and owner accounts, then backup and restore of the
 * database, and last the helpers that name, copy, clean up and delete files and pick the data
 * folder. The restore tests mostly share one path: save a value, call create_backup(), change the
 * value, call restore_backup(), then compare the live database, the folder of backups and the
 * source file with what they held before. Refusals arrive as BackupError, whose message is split
 * into lines and checked line by line. The clock, the language, environment variables and the
 * process's file size limit are shared state, so a test that changes the language, the environment
 * or the limit puts it back for the ones that follow.
 */
#include "support/temp_data.h"

#include "core/files/backup.h"
#include "base/clock.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace core;
using testing_support::DatabaseTest;

namespace {
// Reads the stamp with direct SQL, since get_setting() hands back the value alone.
QString updated_at(const QString& key) {
    Connection connection = get_connection();
    return connection.scalar("SELECT updated_at FROM app_settings WHERE setting_key = ?", {key})
        .toString();
}
} // namespace

using SettingsTest = DatabaseTest;

// Separates a key with no row from a key whose value is empty text: the fallback may replace the
// first but not the second.
TEST_F(SettingsTest, ReadingFallsBackOnlyForAbsentKeys) {
    EXPECT_EQ(get_setting("owner_name", "fallback"), "fallback");
    EXPECT_FALSE(get_setting("owner_name").has_value());
    // A new database already holds a `last_backup` row with empty text, so the fallback given here
    // must not come back.
    EXPECT_EQ(get_setting("last_backup", "fallback"), "");
    // Numbers are read back as text: the int 30 as "30" and the double 2.5 as "2.5", with no
    // padding or trailing zeros.
    set_setting("expiry_notification_days", 30);
    EXPECT_EQ(get_setting("expiry_notification_days", ""), "30");
    set_setting("ratio", 2.5);
    EXPECT_EQ(get_all_settings().value("ratio"), "2.5");
}

TEST_F(SettingsTest, WritingTwiceKeepsOneRowWithNewerStamp) {
    {
        // The row goes in by direct SQL because the test needs a stamp far in the past. The braces
        // end this connection before set_setting() does its own work.
        Connection connection = get_connection();
        connection.run("INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                       "VALUES ('owner_name', 'a', '2000-01-01 00:00:00')");
    }
    set_setting("owner_name", "Γιώργος");
    EXPECT_EQ(get_setting("owner_name", ""), "Γιώργος");
    // Comparing the stamps as text works because they run from year to second in fixed width, so a
    // later time is also the greater string.
    EXPECT_GT(updated_at("owner_name"), "2000-01-01 00:00:00");
    Connection connection = get_connection();
    EXPECT_EQ(
        connection.scalar("SELECT COUNT(*) FROM app_settings WHERE setting_key = ?", {"owner_name"})
            .toInt(),
        1);
}

// Added as b, A, a and a name that starts with the Greek capital epsilon. By code point "A" is
// U+0041, "a" U+0061, "b" U+0062 and the epsilon U+0395, hence A, a, b, Ε. A Latin E (U+0045)
// would have come second, and a sort that ignores case would not promise "A" before "a".
TEST_F(SettingsTest, BankLinksAreTrimmedAndSortedByCodePoint) {
    add_bank_link("b", "https://b");
    add_bank_link("  A\t", " https://a \n");
    const qint64 id = add_bank_link("a", "https://x");
    add_bank_link("Ε-banking", "https://g");
    auto links = get_bank_links();
    ASSERT_EQ(links.size(), 4);
    EXPECT_EQ(links[0].name, "A");
    EXPECT_EQ(links[0].url, "https://a");
    EXPECT_EQ(links[1].name, "a");
    EXPECT_EQ(links[2].name, "b");
    EXPECT_EQ(links[3].name, "Ε-banking");
    update_bank_link(id, " c ", " https://c ");
    // An id that no row has is passed over by both calls: no exception and no new row. The final
    // count of 3 depends on it, being the four links less the one deleted.
    update_bank_link(999, "nothing", "x");
    delete_bank_link(999);
    links = get_bank_links();
    // Renaming "a" to "c" moves it behind "b", so the list reads A, b, c, Ε and the renamed link
    // is now at index 2.
    EXPECT_EQ(links[2].name, "c");
    EXPECT_EQ(links[2].url, "https://c");
    delete_bank_link(id);
    EXPECT_EQ(get_bank_links().size(), 3);
}

// Spaces are trimmed at the ends of the label and the IBAN, while the one inside "GR16 0110"
// stays. Comparing ids shows that deleting the middle account neither renumbers nor reorders the
// others.
TEST_F(SettingsTest, AccountsKeepTheOrderOfAddition) {
    const qint64 first = add_owner_bank_account(" Alpha ", " GR16 0110 ");
    const qint64 middle = add_owner_bank_account("Beta", "GR2");
    const qint64 last = add_owner_bank_account("Γ Τράπεζα", "GR3");
    delete_owner_bank_account(middle);
    const auto accounts = get_owner_bank_accounts();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].id, first);
    EXPECT_EQ(accounts[0].label, "Alpha");
    EXPECT_EQ(accounts[0].iban, "GR16 0110");
    EXPECT_EQ(accounts[1].id, last);
}

using BackupTest = DatabaseTest;

// The fixed clock makes the whole name predictable: 15 December 2026, 09:05:07 becomes
// 20261215_090507. The stored `last_backup` puts the day first and drops the seconds.
TEST_F(BackupTest, BackupIsNamedByTheClockAndRecordsLastBackup) {
    set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
    // The copy keeps the time of the file it copied; writing `last_backup` afterwards may
    // touch the database a second later on a busy machine.
    {
        // Qt sets a file's time through an open handle, hence the open. Two hours back is far
        // enough that a copy stamped with the present moment could not match by chance.
        QFile database(database_file());
        ASSERT_TRUE(database.open(QIODevice::ReadWrite));
        ASSERT_TRUE(database.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                         QFileDevice::FileModificationTime));
    }
    const qint64 copied = QFileInfo(database_file()).lastModified().toSecsSinceEpoch();
    const QString path = create_backup();
    EXPECT_EQ(QFileInfo(path).fileName(), "CasovelOne_backup_20261215_090507.db");
    // Both sides are made absolute so that two spellings of the same folder do not count as a
    // difference.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(get_backups_folder()).absoluteFilePath());
    EXPECT_EQ(get_setting("last_backup", ""), "15/12/2026 09:05");
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), copied);
    // Within the same second the second copy gets a name of its own.
    const QString second = create_backup();
    EXPECT_EQ(QFileInfo(second).fileName(), "CasovelOne_backup_20261215_090507-2.db");
    EXPECT_EQ(QFileInfo(create_backup()).fileName(), "CasovelOne_backup_20261215_090507-3.db");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part"}, QDir::Files), QStringList());
}

// Covers four bad sources: text that is no database, a file of zero bytes, a real SQLite file with
// other tables, and a path where nothing exists. After each refusal the live setting must still
// read "current".
TEST_F(BackupTest, RestoreRefusesFilesThatAreNotOurDatabase) {
    set_setting("owner_name", "current");
    const QString pdf = m_data->file("letter.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 not a database");
    file.close();
    const QString empty = m_data->file("empty.db");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement with nothing in it. SQLite accepts a file of zero bytes as an empty database, so
    // merely being able to open a source proves nothing about it.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString foreign = m_data->file("foreign.db");
    {
        Connection connection(foreign);
        connection.exec("CREATE TABLE notes (x TEXT)");
    }

    for (const QString& source : {pdf, empty, foreign, m_data->file("missing.db")}) {
        EXPECT_THROW(restore_backup(source), BackupError) << source.toStdString();
        EXPECT_EQ(get_setting("owner_name", ""), "current");
    }
    // None of the four refusals may leave a safety copy behind, since nothing was replaced.
    EXPECT_TRUE(QDir(get_backups_folder()).entryList(QDir::Files).isEmpty());
    // No failure branch is needed after the call: the loop above has already required a throw for
    // this same path. What is added is that the message names the file.
    try {
        restore_backup(m_data->file("missing.db"));
    } catch (const BackupError& error) {
        EXPECT_TRUE(error.message().contains("missing.db"));
    }
}

// The two clock times tell the backup (10:00) from the safety copy (11:00). After the restore the
// live database holds "before", while the safety copy holds "after", the value that the restore
// replaced.
TEST_F(BackupTest, RestoreOfARealBackupKeepsASafetyCopy) {
    set_setting("owner_name", "before");
    set_now(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    const QString backup = create_backup();
    set_setting("owner_name", "after");
    set_now(QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0)));
    const QString safety = restore_backup(backup);
    EXPECT_EQ(QFileInfo(safety).fileName(), "CasovelOne_before_restore_20261215_110000.db");
    EXPECT_EQ(get_setting("owner_name", ""), "before");
    // Opened by its own path, because get_setting() reads the live database and would show the
    // restored value instead.
    Connection copy(safety);
    EXPECT_EQ(
        copy.scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?", {"owner_name"})
            .toString(),
        "after");
}

// Source and target are the same file here. The call has to refuse before it writes, or it would
// be overwriting the data it is reading from.
TEST_F(BackupTest, RestoringTheDatabaseOntoItselfFailsAndKeepsIt) {
    set_setting("owner_name", "same");
    EXPECT_THROW(restore_backup(database_file()), BackupError);
    EXPECT_EQ(get_setting("owner_name", ""), "same");
}

namespace {

// The strictest comparison used here: a page rewritten without any change to the rows would still
// show up. content_of() below compares rows instead, for files that may be laid out differently.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Every row of every table of a database file, as text, for comparing two files' data.
QStringList content_of(const QString& path) {
    Connection connection(path);
    // The table names are gathered first and their statement ends with the braces, so no query on
    // the catalogue is still open while the tables are read.
    QStringList tables;
    {
        // The change record is the file's own bookkeeping: a restored file counts afresh.
        Statement statement(connection, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite_%' "
                                        "AND name <> 'data_changes' ORDER BY name");
        while (statement.step())
            tables << statement.text(0);
    }
    QStringList rows;
    // Sorting by the first column keeps the order in which rows happen to be stored from counting
    // as a difference.
    for (const QString& table : tables) {
        // Table names come from the file's own catalogue.
        Statement statement(connection,
                            QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table));
        while (statement.step()) {
            // Each row starts with its table's name, so equal values in two tables still give
            // different lines, such as "tenants|1|x" and "payments|1|x".
            QStringList values{table};
            for (int column = 0; column < statement.column_count(); ++column)
                values << statement.value(column).toString();
            rows << values.join('|');
        }
    }
    return rows;
}

// Reads the owner from the file given, for looking into a source or copy without going through the
// live database as get_setting() does.
QString owner_in(const QString& path) {
    Connection connection(path);
    return connection
        .scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?", {"owner_name"})
        .toString();
}

QStringList files_in_backups() {
    return QDir(get_backups_folder()).entryList(QDir::Files);
}

} // namespace

// Makes the restore fail at its last step, after the source was accepted and the safety copy could
// be made, and checks that nothing of the attempt remains.
TEST_F(BackupTest, RestoreWhoseFinalReplaceFailsKeepsTheDatabaseByteForByte) {
    set_setting("owner_name", "backed up");
    const QString backup = create_backup();
    set_setting("owner_name", "current");
    const QByteArray before = bytes_of(database_file());
    {
        // Another program writing: the safety copy can still read, the replace cannot write.
        Connection other = get_connection();
        // In SQLite this takes the write lock at once but lets other connections go on reading.
        // RestoreStoppedByALockSaysThatItWasNotMade uses BEGIN EXCLUSIVE to stop the reading too.
        other.exec("BEGIN IMMEDIATE");
        try {
            restore_backup(backup);
            // Reached when no exception came; without it a restore that got through the lock would
            // skip the catch and pass unnoticed.
            ADD_FAILURE() << "the restore went through a held lock";
        } catch (const BackupError& error) {
            EXPECT_TRUE(error.message().contains("database is locked"))
                << error.message().toStdString();
        }
        // Ends the other transaction before the file is compared, so that its lock plays no part
        // in the checks below.
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(bytes_of(database_file()), before);
    // A rollback journal left beside the database could be played back into it by SQLite at the
    // next opening, so its absence matters as much as the unchanged bytes.
    EXPECT_FALSE(QFile::exists(database_file() + "-journal"));
    EXPECT_EQ(get_setting("owner_name", ""), "current");
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part"}, QDir::Files), QStringList());
    // No copy says that a restore happened.
    EXPECT_EQ(files_in_backups(), QStringList{QFileInfo(backup).fileName()});
}

// The table names alone must not be enough. One source has all four names with a single column
// `x`, the other has some of the real columns but lacks others, such as the tenants' `full_name`.
// Both must be refused, in either language, with the database and the look-alike left unchanged.
TEST_F(BackupTest, LookAlikeFileIsRefusedInTheCurrentLanguageAndChangesNothing) {
    set_setting("owner_name", "current");
    const QString look_alike = m_data->file("look alike.db");
    {
        Connection connection(look_alike);
        for (const char* table : {"properties", "tenants", "contracts", "payments"})
            connection.exec(QStringLiteral("CREATE TABLE %1 (x TEXT)").arg(table));
    }
    // The right tables with older columns is no better: the upgrade cannot make them whole.
    const QString older = m_data->file("older.db");
    {
        Connection connection(older);
        connection.exec("CREATE TABLE properties (id INTEGER PRIMARY KEY, code TEXT, "
                        "property_type TEXT, address TEXT, status TEXT)");
        connection.exec("CREATE TABLE tenants (id INTEGER PRIMARY KEY, name TEXT)");
        connection.exec("CREATE TABLE contracts (id INTEGER PRIMARY KEY)");
        connection.exec("CREATE TABLE payments (id INTEGER PRIMARY KEY)");
    }
    // Taken after the connections above have closed, so the bytes are those of finished files.
    const QByteArray before = bytes_of(database_file());
    const QByteArray source_before = bytes_of(look_alike);
    for (const char* language : {"el", "en"}) {
        set_language(language);
        for (const QString& source : {look_alike, older}) {
            try {
                restore_backup(source);
                ADD_FAILURE() << "restored " << source.toStdString();
            } catch (const BackupError& error) {
                // The message has a fixed shape: the sentence in the current language, the path in
                // the platform's own notation, and at most one more line. value() gives an empty
                // string for a line that is not there, so a shorter message fails the comparison
                // instead of ending the program.
                const QStringList lines = error.message().split('\n');
                EXPECT_EQ(lines.value(0), QString(language) == "en"
                                              ? "The file does not hold CasovelOne data."
                                              : "Το αρχείο δεν περιέχει δεδομένα του CasovelOne.");
                EXPECT_EQ(lines.value(1), QDir::toNativeSeparators(source));
                EXPECT_LE(lines.size(), 3);
            }
        }
    }
    // The language outlives the test, and others here expect Greek text without setting it, so it
    // has to be put back.
    set_language("el");
    EXPECT_EQ(bytes_of(database_file()), before);
    EXPECT_EQ(bytes_of(look_alike), source_before);
    EXPECT_EQ(files_in_backups(), QStringList());
    // check_backup_file() makes the same judgement without restoring. It returns the reason as
    // text, and an empty string means that the file is acceptable.
    EXPECT_FALSE(check_backup_file(look_alike).isEmpty());
}

// Damages a real backup so that it still begins like a database: SQLite's file header is in the
// first page, which is left alone, and the fault only shows once the second page is read.
TEST_F(BackupTest, DamagedFileIsRefusedWithTheFirstLineOfTheReason) {
    set_setting("owner_name", "backed up");
    const QString backup = create_backup();
    QByteArray damaged = bytes_of(backup);
    // There must be something after the first 4096 bytes, or the loop below would change nothing
    // and the file would be a good backup. The loop stops at byte 8192 or at the end of the file,
    // whichever comes first.
    ASSERT_GT(damaged.size(), 4096);
    // Scribble over the second page, a table's root, header included.
    for (int at = 4096; at < std::min<int>(damaged.size(), 8192); ++at)
        damaged[at] = char(0x5a);
    const QString source = m_data->file("damaged.db");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    const QByteArray before = bytes_of(database_file());
    try {
        restore_backup(source);
        ADD_FAILURE() << "restored a damaged file";
    } catch (const BackupError& error) {
        const QStringList lines = error.message().split('\n');
        EXPECT_EQ(lines.value(0), "Το αρχείο δεν περιέχει δεδομένα του CasovelOne.");
        // SQLite can report many problems for one damaged file; the message must stay at three
        // lines or fewer, however long that report is.
        EXPECT_LE(lines.size(), 3) << error.message().toStdString();
    }
    EXPECT_EQ(bytes_of(database_file()), before);
}

// The chosen file lies outside the folder of backups, under a path with Greek letters and spaces,
// so the path must survive every conversion on its way to SQLite and the file system.
TEST_F(BackupTest, RestoreFromAGreekPathWithSpacesKeepsASafetyCopyOfThePreviousData) {
    set_setting("owner_name", "from the backup");
    const QString first = create_backup();
    const QString folder = m_data->file("Αντίγραφα ασφαλείας Μαρίας");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = QDir(folder).filePath("παλιό αντίγραφο.db");
    ASSERT_TRUE(QFile::copy(first, source));
    set_setting("owner_name", "typed since");
    // The rows just before the restore are what the safety copy has to hold afterwards.
    const QStringList previous = content_of(database_file());

    set_now(QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0)));
    const QString safety = restore_backup(source);
    EXPECT_EQ(QFileInfo(safety).fileName(), "CasovelOne_before_restore_20261215_110000.db");
    EXPECT_EQ(content_of(safety), previous);
    EXPECT_EQ(get_setting("owner_name", ""), "from the backup");
    // The source must still hold its own data, since a restore only reads it.
    EXPECT_EQ(owner_in(source), "from the backup");

    // A second restore in the same second keeps the first safety copy.
    const QStringList restored = content_of(database_file());
    // The clock has not moved, so the name is already taken and the second copy gets "-2". It
    // holds the data of the first restore, while the first safety copy still holds what the user
    // had typed before.
    const QString second = restore_backup(source);
    EXPECT_EQ(QFileInfo(second).fileName(), "CasovelOne_before_restore_20261215_110000-2.db");
    EXPECT_EQ(content_of(safety), previous);
    EXPECT_EQ(content_of(second), restored);
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part"}, QDir::Files), QStringList());
}

// Turns a fresh backup into one of an older layout, by taking a column away and storing a status
// as a Greek word, and checks that the restore upgrades both the table and its values.
TEST_F(BackupTest, RestoredOlderLayoutIsBroughtUpToDate) {
    Connection(database_file())
        .run("INSERT INTO properties (code, property_type, address, status) VALUES (?, ?, ?, ?)",
             {"A1", "apartment", "Οδός 1", "available"});
    const QString backup = create_backup();
    {
        // The edits go into the backup, not the live database. The braces close the connection
        // before restore_backup() reads the file.
        Connection old(backup);
        old.exec("ALTER TABLE properties DROP COLUMN registry_code");
        // The restore has to turn this word into the code "rented", which the last check looks
        // for; adding the missing column alone would not be enough.
        old.run("UPDATE properties SET status = ?", {"Ενοικιασμένο"});
    }
    restore_backup(backup);
    Connection connection = get_connection();
    EXPECT_TRUE(column_exists(connection, "properties", "registry_code"));
    EXPECT_EQ(connection.scalar("SELECT status FROM properties WHERE code = ?", {"A1"}).toString(),
              "rented");
}

namespace {

// A property, a tenant, a contract and `count` payments of it; the contract's id.
qint64 add_payments(int count) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO properties (code, property_type, address) VALUES (?, ?, ?)",
                   {"A1", "apartment", "Οδός 1"});
    // The id has to be read before the next insert, which replaces it; the contract below needs
    // both the property's and the tenant's.
    const qint64 property = connection.last_insert_id();
    connection.run("INSERT INTO tenants (full_name) VALUES (?)", {"Μαρία"});
    const qint64 tenant = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent) VALUES (?, ?, ?, ?, ?)",
                   {property, tenant, "01/01/2026", "31/12/2026", 500.0});
    const qint64 contract = connection.last_insert_id();
    // The month is padded to two digits, so 3 is stored as "03/2026". Nothing limits `count`:
    // above 12 it would store months that do not exist.
    for (int month = 1; month <= count; ++month)
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (?, ?, ?, ?, ?)",
                       {contract, "05/01/2026", 500.0,
                        QStringLiteral("%1/2026").arg(month, 2, 10, QLatin1Char('0')), "cash"});
    transaction.commit();
    return contract;
}

// Lists the named objects of one type. SQLite keeps no SQL text for the indexes it makes itself
// for UNIQUE and PRIMARY KEY constraints, so the NOT NULL condition leaves those out.
QStringList schema_objects(const QString& type) {
    Connection connection = get_connection();
    Statement statement(connection, "SELECT name FROM sqlite_master WHERE type = ? AND sql "
                                    "IS NOT NULL ORDER BY name");
    statement.bind(1, type);
    QStringList names;
    while (statement.step())
        names << statement.text(0);
    return names;
}

} // namespace

// Plants foreign objects in a backup and checks three things: the restored database has just the
// program's own objects, the caller is told what was dropped, and saving payments then works as
// usual.
TEST_F(BackupTest, RestoreRemovesTriggersViewsAndIndexesTheProgramDoesNotCreate) {
    const qint64 contract = add_payments(6);
    // The names are taken from the live database before the backup is altered, so the test need
    // not list by hand what the program creates.
    const QStringList own_indexes = schema_objects("index");
    ASSERT_FALSE(own_indexes.isEmpty());
    // The program's own: those that count every write for the figures kept in memory.
    const QStringList own_triggers = schema_objects("trigger");
    const QString backup = create_backup();
    {
        Connection file(backup);
        // Were this trigger to survive, every new payment would delete all the others; the one
        // after it would halve an amount each time a payment is updated.
        file.exec("CREATE TRIGGER wipe AFTER INSERT ON payments "
                  "BEGIN DELETE FROM payments WHERE id<>new.id; END;");
        file.exec("CREATE TRIGGER halve AFTER UPDATE ON payments "
                  "BEGIN UPDATE payments SET amount = amount / 2 WHERE id = new.id; END;");
        // The doubled quotes put one real quote into the name, which is then odd "name. Whatever
        // drops the view must quote the name in the same way, or the statement breaks.
        file.exec("CREATE VIEW \"odd \"\"name\" AS SELECT * FROM payments");
        file.exec("CREATE INDEX foreign_amounts ON payments(amount)");
        // An index under the program's own name that is not the program's: one payment a
        // month in the whole file.
        file.exec("DROP INDEX idx_payments_month");
        file.exec("CREATE UNIQUE INDEX idx_payments_month ON payments(payment_month)");
    }
    QStringList removed;
    restore_backup(backup, &removed);
    // The order is triggers, then views, then indexes, with the two triggers sorted by name. The
    // altered idx_payments_month is not reported, because an index of that name belongs to the
    // program and is there again afterwards.
    EXPECT_EQ(removed,
              QStringList({"Αυτόματη ενέργεια (trigger) halve", "Αυτόματη ενέργεια (trigger) wipe",
                           "Προβολή (view) odd \"name", "Ευρετήριο (index) foreign_amounts"}));
    EXPECT_EQ(schema_objects("trigger"), own_triggers);
    EXPECT_EQ(schema_objects("view"), QStringList());
    // This compares names alone, so it cannot tell a swapped idx_payments_month from the real one.
    // The two inserts for the same month below do that.
    EXPECT_EQ(schema_objects("index"), own_indexes);

    // Saving a payment leaves the others, twice for the same month included.
    Connection connection = get_connection();
    // With the planted unique index the second insert would fail, and with the `wipe` trigger each
    // insert would leave a single row in the table.
    for (int saved = 0; saved < 2; ++saved)
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (?, ?, ?, ?, ?)",
                       {contract, "05/07/2026", 500.0, "07/2026", "cash"});
    connection.run("UPDATE payments SET amount = ? WHERE payment_month = ?", {400.0, "01/2026"});
    // Six payments from add_payments() and two for July make 8. January now has 400 and the other
    // seven 500 each, so the sum is 3900; a surviving `halve` would have made January 200.
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM payments").toInt(), 8);
    EXPECT_EQ(connection.scalar("SELECT SUM(amount) FROM payments").toDouble(), 7 * 500.0 + 400.0);
    // The chosen file itself is only read.
    Connection chosen(backup);
    // The `wipe` and `halve` triggers are still in the backup, which shows that the removal was
    // done on a copy.
    EXPECT_EQ(chosen.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'").toInt(),
              own_triggers.size() + 2);
}

TEST_F(BackupTest, CleanBackupRestoresWithNothingRemoved) {
    add_payments(2);
    const QString backup = create_backup();
    // The list starts with an entry of its own, to show that restore_backup() replaces what the
    // caller passes in instead of adding to it.
    QStringList removed{"left over"};
    restore_backup(backup, &removed);
    EXPECT_EQ(removed, QStringList());
    EXPECT_EQ(check_backup_file(backup), QString());
}

#ifdef Q_OS_UNIX
namespace {

// Files this process writes cannot grow past `bytes` while it lives, as on a full disk.
class FileSizeLimit {
public:
    // Lowers just the soft limit. The hard limit stays as it was, because a process without
    // privileges could not raise it again and the destructor would be unable to undo the change.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, and that error is what the code
        // under test has to handle.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first and the signal handler second, so at no point is the low limit
        // in force while the signal could end the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    // The state found by the constructor, kept for the destructor. The limit holds for the whole
    // process, so nested objects have to end in reverse order, as scopes make them do.
    rlimit m_previous{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

// A good file that cannot be copied for checking must not be called a bad one. The message has to
// blame the copy, name the folder where it was to be made and say that the database is unchanged.
TEST_F(BackupTest, CopyThatCannotBeWrittenIsReportedAsACopyFailureNotABadFile) {
    set_setting("owner_name", "backed up");
    // Puts 400 KiB of text into the database, so that a copy of it cannot fit under the limit of
    // 64 KiB set below.
    set_setting("owner_address", QString(400 * 1024, QLatin1Char('x')));
    const QString backup = create_backup();
    // The backup is accepted while there is room, so the failures that follow come from the limit
    // and not from the file.
    ASSERT_EQ(check_backup_file(backup), QString());
    set_setting("owner_name", "current");
    const QByteArray before = bytes_of(database_file());
    for (const char* language : {"el", "en"}) {
        set_language(language);
        const bool english = QString(language) == "en";
        QString message;
        {
            // The limit lasts to the closing brace, so the checks that follow the block run
            // without it.
            const FileSizeLimit full_disk(64 * 1024);
            try {
                restore_backup(backup);
                ADD_FAILURE() << "restored onto a full disk";
            } catch (const BackupError& error) {
                message = error.message();
            }
            // The check needs a copy of its own as well, so under the limit it returns the same
            // kind of message; an empty string here would call the file good without having looked
            // into it.
            EXPECT_TRUE(check_backup_file(backup).startsWith(english ? "The restore was not made"
                                                                     : "Η επαναφορά δεν έγινε"));
        }
        // Four lines are expected: the outcome, what could not be done, the folder, and the
        // underlying reason, whose wording is left open.
        const QStringList lines = message.split('\n');
        EXPECT_EQ(lines.value(0),
                  english ? "The restore was not made; the current database is unchanged."
                          : "Η επαναφορά δεν έγινε· η τρέχουσα βάση δεν άλλαξε.")
            << message.toStdString();
        EXPECT_EQ(lines.value(1),
                  english ? "A copy of the file for checking could not be made in the folder:"
                          : "Δεν ήταν δυνατό να γίνει αντίγραφο του αρχείου για έλεγχο στον "
                            "φάκελο:");
        EXPECT_EQ(lines.value(2), QDir::toNativeSeparators(get_backups_folder()));
        EXPECT_FALSE(lines.value(3).isEmpty());
        EXPECT_FALSE(message.contains("CasovelOne data") || message.contains("δεν περιέχει"));
    }
    set_language("el");
    EXPECT_EQ(bytes_of(database_file()), before);
    EXPECT_EQ(files_in_backups(), QStringList{QFileInfo(backup).fileName()});
    // With room again the same file restores.
    restore_backup(backup);
    EXPECT_EQ(get_setting("owner_name", ""), "backed up");
}

TEST_F(BackupTest, BackupOntoAFullDiskNamesTheBackupNotTheDatabase) {
    // Makes the database larger than the 64 KiB allowed below, so the backup is bound to stop
    // partway.
    set_setting("owner_address", QString(400 * 1024, QLatin1Char('x')));
    set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
    QString message;
    {
        const FileSizeLimit full_disk(64 * 1024);
        try {
            create_backup();
            ADD_FAILURE() << "backed up onto a full disk";
        } catch (const BackupError& error) {
            message = error.message();
        }
    }
    const QStringList lines = message.split('\n');
    // An ASSERT, because the lines are then read by index and a shorter message would be read past
    // its end.
    ASSERT_GE(lines.size(), 4) << message.toStdString();
    EXPECT_EQ(lines[0], "Δεν ήταν δυνατή η αποθήκευση:");
    EXPECT_EQ(lines[1], QDir::toNativeSeparators(QDir(get_backups_folder())
                                                     .filePath("CasovelOne_backup_20261215_"
                                                               "090507.db")));
    // A sentence for the landlord, then SQLite's own words.
    EXPECT_TRUE(lines[2] == "Ο δίσκος είναι γεμάτος· ελευθέρωσε χώρο και δοκίμασε ξανά." ||
                lines[2] == "Σφάλμα ανάγνωσης ή εγγραφής στον δίσκο (ίσως είναι γεμάτος ή "
                            "αποσυνδέθηκε).")
        << message.toStdString();
    // It was the copy that could not be written; naming the live database would make the user
    // think that it was the one in trouble.
    EXPECT_FALSE(message.contains(QDir::toNativeSeparators(database_file())));
    // A copy broken off partway must not stay in the folder, where it could be taken for a usable
    // backup.
    EXPECT_EQ(files_in_backups(), QStringList());
}
#else
TEST_F(BackupTest, BackupOntoAFullDiskNamesTheBackupNotTheDatabase) {
    GTEST_SKIP() << "not on Windows: it has no file size limit to stand in for a full disk";
}
#endif

TEST_F(BackupTest, RestoreStoppedByALockSaysThatItWasNotMade) {
    set_setting("owner_name", "backed up");
    const QString backup = create_backup();
    set_setting("owner_name", "current");
    const QByteArray before = bytes_of(database_file());
    {
        // Another program holds the file so that it cannot even be read for the safety copy.
        Connection other = get_connection();
        // With a rollback journal this lock keeps other connections from reading as well, so the
        // restore already stops at its safety copy, one step earlier than in the test with BEGIN
        // IMMEDIATE.
        other.exec("BEGIN EXCLUSIVE");
        try {
            restore_backup(backup);
            ADD_FAILURE() << "the restore went through a held lock";
        } catch (const BackupError& error) {
            const QStringList lines = error.message().split('\n');
            EXPECT_EQ(lines.value(0), "Η επαναφορά δεν έγινε· η τρέχουσα βάση δεν άλλαξε.");
            EXPECT_TRUE(error.message().contains("database is locked"))
                << error.message().toStdString();
        }
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(bytes_of(database_file()), before);
    EXPECT_EQ(get_setting("owner_name", ""), "current");
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part"}, QDir::Files), QStringList());
    // The backup is the one file left: a safety copy that could not be completed leaves nothing
    // under its name.
    EXPECT_EQ(files_in_backups(), QStringList{QFileInfo(backup).fileName()});
}

TEST(BackupWithoutDatabase, RestoreCopiesInWithoutSafetyCopy) {
    testing_support::TempData data;
    create_database();
    set_setting("owner_name", "restored");
    const QString backup = create_backup();
    // The database goes while its backup stays. The restore then has nothing to save first, which
    // it reports with an empty path, and it has to create the file anew.
    QFile::remove(database_file());
    EXPECT_EQ(restore_backup(backup), QString());
    EXPECT_EQ(get_setting("owner_name", ""), "restored");
}

// SQLite creates a missing file when it is opened for writing, so a backup that simply opened the
// database would leave an empty one behind. It has to fail first, and leave no backup either.
TEST(BackupWithoutDatabase, BackupFailsWithoutCreatingADatabase) {
    testing_support::TempData data;
    EXPECT_THROW(create_backup(), BackupError);
    EXPECT_FALSE(QFile::exists(database_file()));
    EXPECT_EQ(QDir(get_backups_folder()).entryList(QDir::Files), QStringList());
}

TEST(FileHelpers, SafeStemKeepsLettersDigitsDashAndUnderscore) {
    // Each character that is not allowed becomes one underscore, with no merging: "../x" has two
    // dots and a slash, giving "___x". Letters outside ASCII count as letters, and an empty stem
    // stays empty.
    static const struct {
        const char* stem;
        const char* safe;
    } cases[] = {{"Σαλόνι 2", "Σαλόνι_2"}, {"a-b_c.d", "a-b_c_d"}, {"../x", "___x"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(safe_file_stem(QString::fromUtf8(c.stem)), QString::fromUtf8(c.safe)) << c.stem;
    const QString suffix = unique_file_suffix();
    EXPECT_EQ(suffix.size(), 10);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{10}$").match(suffix).hasMatch());
}

// What the program stores follows the one rule for a stored name, whatever it was given.
TEST(FileHelpers, StoredCopyNamesFollowTheRuleForAStoredName) {
    // The expected name is prefix, cleaned stem, suffix "u" and extension, joined by underscores,
    // with the extension in lower case. Only the part after the last slash or backslash counts.
    // "archive.tar.gz" keeps just ".gz" as its extension; in "lease.2024:final" the colon stops
    // the last part from being one, so all of it goes into the stem. ".pdf" has no stem, so its
    // dot turns into an underscore: "photo__pdf_u". An empty name takes the fallback.
    static const struct {
        const char* given;
        const char* prefix;
        const char* stored;
    } cases[] = {
        {"lease.2024:final", "", "lease_2024_final_u"},
        {"two\nlines.pdf", "", "two_lines_u.pdf"},
        {"Scan.PDF", "photo", "photo_Scan_u.pdf"},
        {"C:\\Docs\\a\\b.pdf", "", "b_u.pdf"},
        {"/tmp/x/Μίσθωση (τελικό).PDF", "", "Μίσθωση__τελικό__u.pdf"},
        {"archive.tar.gz", "energy", "energy_archive_tar_u.gz"},
        {"nul", "", "nul_u"},
        {".pdf", "photo", "photo__pdf_u"},
        {"", "energy", "energy_fallback_u"},
    };
    for (const auto& c : cases) {
        const QString stored = stored_copy_name(QString::fromUtf8(c.given),
                                                QString::fromUtf8(c.prefix), "fallback", "u");
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.given;
        EXPECT_TRUE(is_safe_stored_name(stored)) << c.given;
    }
    // A name of any length stays within the bound, with room for "-2", "-3", ...
    const QString longest = stored_copy_name(QString(400, QChar(0x03b1)) + ".pdf", "photo", "photo",
                                             unique_file_suffix());
    // Measured in UTF-8 bytes, not characters: 400 Greek letters of two bytes each make 800 before
    // the cut. The cut must come out of the stem, because the extension has to survive.
    EXPECT_LE(longest.toUtf8().size(), 200);
    EXPECT_TRUE(longest.endsWith(".pdf"));

    // Refused are separators, control characters, quotes, a dot or space at the end, and Windows
    // device names in any case, with or without an extension. "console.txt" passes because it
    // merely begins like one.
    static const struct {
        const char* name;
        bool safe;
    } names[] = {
        {"lease.pdf", true}, {"page 1.png", true}, {"Σαλόνι.jpg", true}, {"a:b", false},
        {"a\nb", false},     {"a\\b", false},      {"q?.pdf", false},    {"x.", false},
        {"x ", false},       {"CON", false},       {"nul.txt", false},   {"console.txt", true},
        {"..", false},       {"", false},          {"a\"b", false},
    };
    for (const auto& n : names) {
        EXPECT_EQ(is_safe_stored_name(QString::fromUtf8(n.name)), n.safe) << n.name;
        // Whatever goes in, even an empty name or "..", safe_stored_name() has to give a name that
        // is_safe_stored_name() accepts.
        EXPECT_TRUE(is_safe_stored_name(safe_stored_name(QString::fromUtf8(n.name)))) << n.name;
    }
    EXPECT_FALSE(is_safe_stored_name(QString(256, 'a')));
    // A name that is already fine comes back unchanged. In the next line the backslash becomes an
    // underscore, whereas stored_copy_name() above treats it as a separator and drops what stands
    // before it.
    EXPECT_EQ(safe_stored_name("lease.pdf"), "lease.pdf");
    EXPECT_EQ(safe_stored_name("a\\b.pdf"), "a_b.pdf");
}

// A reserved name that an export cut off left empty, and the hidden unfinished copies, go at
// the next start; a document written over its reservation stays.
TEST(FileHelpers, FilesAnExportCutOffLeftGoAtTheNextStart) {
    testing_support::TempData data;
    const QString reports = get_reports_folder();
    QFile reserved;
    // The return value is the number the file got. The first call creates an empty file under the
    // plain name; that file takes the name, so the second call gets 2.
    ASSERT_EQ(open_reserved_numbered_file(reserved, QDir(reports).filePath("statement.pdf")), 1);
    reserved.close();
    QFile written;
    ASSERT_EQ(open_reserved_numbered_file(written, QDir(reports).filePath("statement.pdf")), 2);
    written.close();
    {
        // Fills the second reservation: the text goes into a temporary file, and commit() puts it
        // in place of the empty one. From then on the file is a document and must outlive the
        // clean-up.
        ReplacementFile output(written.fileName());
        ASSERT_TRUE(output.open());
        output.file().write("%PDF-1.4 the whole statement");
        ASSERT_TRUE(output.commit());
    }
    // An export cut off while it wrote: its hidden copy stays where it was written.
    const QString elsewhere = data.file("chosen/tax_year.xlsx");
    QDir().mkpath(QFileInfo(elsewhere).absolutePath());
    // Held by a raw pointer so that its destructor does not run before the clean-up, just as it
    // would not in a program that was cut off. The test deletes it at the very end.
    auto* cut_off = new ReplacementFile(elsewhere);
    ASSERT_TRUE(cut_off->open());
    cut_off->file().write("half");
    cut_off->file().flush();
    const QString part = cut_off->temporary_path();
#ifdef Q_OS_WIN
    // A program that was cut off holds no handle any more (Windows deletes no open file).
    cut_off->file().close();
#endif
    // Left by a run before these were noted.
    QFile older(QDir(reports).filePath(".report.pdf.0123456789.part"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    // Hidden and ending in ".part" too, but without the ten hexadecimal digits that the name above
    // has, so it must be taken for someone else's file and left alone.
    QFile own(QDir(reports).filePath(".notes.part"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();

    // The three are the empty reservation, the unfinished copy in the other folder, and the older
    // hidden copy in the reports folder.
    EXPECT_EQ(remove_left_files(), 3);
    EXPECT_FALSE(QFileInfo::exists(reserved.fileName()));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(older.fileName()));
    EXPECT_TRUE(QFileInfo::exists(own.fileName())) << "not a name of the program's";
    QFile kept(written.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "%PDF-1.4 the whole statement");
    // Once everything is cleared away, the file that notes unfinished work is gone as well.
    EXPECT_FALSE(QFileInfo::exists(data.file(".CasovelOne_pending")));
    // The next start finds nothing more to do.
    EXPECT_EQ(remove_left_files(), 0);
    delete cut_off;
}

TEST(FileHelpers, CopyKeepsTimesAndDeletionStaysInsideItsFolder) {
    testing_support::TempData data;
    const QString folder = data_subfolder("properties_files");
    const QString outside = data.file("outside.txt");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // The time is set in a second opening, after the text has been written and the file closed,
    // because a later write would move it to the present.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)),
                     QFileDevice::FileModificationTime);
    file.close();

    const QString copy = QDir(folder).filePath("copy.txt");
    // copy_keeping_times() returns the error as text, so an empty string means success; the
    // missing source below has to give some text.
    EXPECT_EQ(copy_keeping_times(outside, copy), QString());
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(outside).lastModified());
    EXPECT_FALSE(copy_keeping_times(data.file("missing.txt"), copy).isEmpty());

    // A link inside the folder that points outside, a path climbing out, an absolute path
    // elsewhere: none of them removes the file outside. (On Windows QFile::link() makes a
    // shortcut, a file of its own, which can go without touching what it points to.)
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath("link.txt")));
    // The first path starts inside the folder and climbs out through "..", so comparing the
    // beginning of the text would let it through.
    QStringList refused = {QString("properties_files/../outside.txt"), outside};
#ifdef Q_OS_UNIX
    refused.prepend(QString("properties_files/link.txt"));
#endif
    for (const QString& stored : refused)
        EXPECT_FALSE(delete_file_inside(stored, folder)) << stored.toStdString();
    EXPECT_TRUE(QFile::exists(outside));
    // The same call does delete a file that really is in the folder. The stored path is relative
    // to the data folder, not to `folder`, which is why it repeats "properties_files".
    EXPECT_TRUE(delete_file_inside("properties_files/copy.txt", folder));
    EXPECT_FALSE(QFile::exists(copy));
}

// A HOME or XDG_DATA_HOME that is not absolute would put the data under whatever folder the
// program was started from: it is refused, naming the variable.
TEST(DataFolder, RelativeHomeOrDataHomeIsRefused) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "not on Windows: its data folder is not named by HOME or XDG_DATA_HOME";
#endif
    const QByteArray home = qgetenv("HOME");
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    // Noted separately because unset and empty are different states, and the value alone would not
    // be enough to put the right one back.
    const bool had_data_home = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // An empty XDG_DATA_HOME counts as not set and is accepted. A relative HOME is refused even
    // when XDG_DATA_HOME is absolute, as in the last case.
    static const struct {
        const char* home;
        const char* data_home; // nullptr: not set
        const char* refused;   // the variable named, or nullptr
    } cases[] = {
        {"/home/maria", nullptr, nullptr},        {"/home/maria", "", nullptr},
        {"/home/maria", "/data", nullptr},        {"home/maria", nullptr, "HOME"},
        {"/home/maria", "data", "XDG_DATA_HOME"}, {".", "/data", "HOME"},
    };
    for (const auto& c : cases) {
        qputenv("HOME", c.home);
        if (c.data_home)
            qputenv("XDG_DATA_HOME", c.data_home);
        else
            qunsetenv("XDG_DATA_HOME");
        const QString text = relative_home_refusal();
        if (!c.refused) {
            EXPECT_EQ(text, QString()) << c.home;
            continue;
        }
        EXPECT_TRUE(
            text.startsWith(QString("Η μεταβλητή %1 δεν είναι απόλυτη διαδρομή").arg(c.refused)))
            << text.toStdString();
    }
    qputenv("HOME", home);
    // Unsets the variable if it was not there before, since putting back an empty value would
    // leave it set.
    if (had_data_home)
        qputenv("XDG_DATA_HOME", data_home);
    else
        qunsetenv("XDG_DATA_HOME");
}

// Where an executable's data lives: beside a portable copy, in the user's application data
// folder for an installed copy (a `bin` folder whose prefix holds the desktop entry, or a
// folder where the Windows installer left its marker).
TEST(DataFolder, PortableBesideTheExecutableInstalledInTheUsersFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
#ifdef Q_OS_WIN
    const char* const variable = "APPDATA";
    const QString user_base = QDir(temp.path()).filePath("Χρήστης Ένας/AppData/Roaming");
#else
    const char* const variable = "XDG_DATA_HOME";
    const QString user_base = QDir(temp.path()).filePath("xdg");
    const QByteArray user_base_value = user_base.toUtf8();
#endif
    // Kept to be put back at the end; qgetenv() gives a null array for an unset variable, which
    // the last lines rely on.
    const QByteArray previous = qgetenv(variable);
#ifdef Q_OS_WIN
    // In UTF-16: the Greek name does not fit the ANSI code page qputenv() writes in.
    _wputenv_s(L"APPDATA", QDir::toNativeSeparators(user_base).toStdWString().c_str());
#else
    qputenv(variable, user_base_value);
#endif
    const QString user_folder = QDir(user_base).filePath("CasovelOne");
    EXPECT_EQ(user_data_folder(), user_folder);

    // Creates an empty file, with its folders, under the temporary folder and returns the absolute
    // path of the folder it is in. It stays empty because what counts for the choice is which
    // files exist.
    auto make = [&](const QString& relative) {
        const QString path = QDir(temp.path()).filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path).absolutePath();
    };
    const QString portable = make("portable/CasovelOne");
    const QString installed = make("root/usr/bin/CasovelOne");
    make("root/usr/share/applications/" + application_id() + ".desktop");
    // A folder called `bin` is not enough by itself: this one has no desktop entry under its
    // prefix, and the next has one of another program. Both count as portable and keep their data
    // beside the executable.
    const QString bin_of_a_copy = make("copy/bin/CasovelOne");
    const QString bin_of_another = make("other/usr/bin/CasovelOne");
    make("other/usr/share/applications/org.example.Other.desktop");
    const QString program_files = make("Program Files/CasovelOne/CasovelOne.exe");
    make("Program Files/CasovelOne/" + installed_marker_name());

    // Pairs of executable folder and expected data folder. A row whose two pointers are the same
    // means that the data stays beside the executable.
    const struct {
        const QString* folder;
        const QString* expected;
    } cases[] = {{&portable, &portable},
                 {&installed, &user_folder},
                 {&bin_of_a_copy, &bin_of_a_copy},
                 {&bin_of_another, &bin_of_another},
                 {&program_files, &user_folder}};
    for (const auto& c : cases)
        EXPECT_EQ(choose_data_folder(*c.folder), *c.expected) << c.folder->toStdString();

#ifndef Q_OS_WIN
    // A folder the user cannot write to (the superuser can write anywhere).
    if (geteuid() != 0) {
        // Without the write permission the portable copy has to fall back to the user's folder.
        // The permission is given back afterwards, so that the temporary folder can be cleared.
        QFile::setPermissions(portable, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(choose_data_folder(portable), user_folder);
        QFile::setPermissions(portable, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    }
#endif
    // Null means that the variable was not set at the start, so it is removed again instead of
    // being left empty.
    if (previous.isNull())
        qunsetenv(variable);
    else
        qputenv(variable, previous);
}
