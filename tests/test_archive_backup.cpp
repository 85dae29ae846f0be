/*
 * Tests the full backup, a ZIP of the database and the archived folders, and its restore, on real
 * files in a temporary data folder. The fixture builds a small live state; helpers capture it as
 * rows, folder contents or raw database bytes, craft archives with libzip and compare states after
 * a success, refusal, failure or cancellation. Faults are placed by counting archive writes: loops
 * raise the number of the write that fails, or that kills a forked child, until a run gets
 * through. The fault counter and the free-space override outlast the call that sets them, so
 * TearDown resets both.
 */
#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/clock.h"
#include "base/paths.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "core/locale/library_errors.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace core;
using testing_support::DatabaseTest;
using testing_support::TempData;

namespace {

QString data_path(const QString& relative) {
    // Goes by the app root at the moment of the call. A path obtained earlier keeps pointing into
    // the old folder once another TempData has moved the root.
    return QDir(get_app_root()).filePath(relative);
}

void write_file(const QString& relative, const QByteArray& content) {
    const QString path = data_path(relative);
    // Creates the parent folders, so tests can name nested files directly. The ASSERT below ends
    // only this helper, not the test that called it, though the test is still marked as failed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one. folder_state() still tells a
    // missing file from an empty one, because a missing file has no key there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every folder and file of the archived folders, with the files' bytes.
QMap<QString, QByteArray> folder_state() {
    QMap<QString, QByteArray> state;
    const QDir root(get_app_root());
    for (const QString& folder : archived_folders()) {
        // A missing top folder gets no key at all, so its removal or creation shows up as a
        // difference between two states.
        if (!QFileInfo(root.filePath(folder)).isDir())
            continue;
        // Folders carry a trailing slash and no bytes. An empty folder is therefore compared too,
        // as "Receipts/2025/", and a folder never shares a key with a file of the same name.
        state.insert(folder + "/", QByteArray());
        QDirIterator entries(root.filePath(folder),
                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QString name = root.relativeFilePath(path);
            if (entries.fileInfo().isDir())
                state.insert(name + "/", QByteArray());
            else
                state.insert(name, read_file(path));
        }
    }
    return state;
}

// Every row of every table; of the settings, the keys and values except those a backup or a
// start-up writes by itself.
QStringList database_rows() {
    Connection connection = get_connection();
    QStringList tables;
    {
        // The change record is the file's own bookkeeping: a restored file counts afresh.
        Statement names(connection, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "AND name <> 'data_changes' ORDER BY name");
        while (names.step())
            tables << names.text(0);
    }
    QStringList rows;
    // The query above leaves out only data_changes. SQLite's own tables, such as sqlite_sequence
    // with its key counters, are compared as well where the database has them.
    for (const QString& table : tables) {
        const QString sql =
            table == "app_settings"
                ? QString("SELECT setting_key, setting_value FROM app_settings WHERE "
                          "setting_key <> 'last_backup' ORDER BY setting_key")
                : QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(table);
        Statement statement(connection, sql);
        while (statement.step()) {
            QStringList values;
            // The type name goes before the value, so a number 1 and a text "1" give different
            // rows. NULL has no type prefix, which keeps it apart from an empty text and from the
            // word NULL stored as text.
            for (int column = 0; column < statement.column_count(); ++column)
                values << (statement.is_null(column)
                               ? QString("NULL")
                               : QString("%1:%2").arg(statement.value(column).typeName(),
                                                      statement.value(column).toString()));
            rows << table + ": " + values.join(" | ");
        }
    }
    return rows;
}

QStringList backups_listing() {
    // Compares names only: a backup rewritten under the same name would not be noticed here.
    // Hidden files are included so that a leftover with a dot name counts.
    return QDir(get_backups_folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList leftovers_in_data_folder() {
    // The names begin with a dot, which makes the folders hidden on Unix, so QDir::Hidden is
    // needed for them to be found.
    return QDir(get_app_root())
        .entryList({".CasovelOne_restore_*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

qint64 execute(const QString& sql, std::initializer_list<QVariant> values = {}) {
    // The connection lives for this one call. No handle of the test stays open on the database
    // file when a restore later replaces it. The returned key means something only after an
    // INSERT.
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values);
}

// Bytes of every value 0..255, so that no conversion can pass unnoticed.
QByteArray binary(int seed, int size = 3000) {
    // 7 and 256 share no factor, so any 256 bytes in a row hold every value once: seed 1 starts 1,
    // 8, 15. Two different seeds below 256 differ at every position, which lets the content alone
    // tell which file it came from.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + seed) % 256));
    return bytes;
}

// One entry for write_zip(). Only name and content matter for a plain file; a directory entry
// ignores the content.
struct Item {
    QString name;
    QByteArray content;
    // Left empty, the entry keeps the attributes libzip gives it. A value is a full Unix mode,
    // file type included, which is how a test makes a symbolic link.
    std::optional<quint32> unix_mode = std::nullopt;
    bool directory = false;
    // Stores the content uncompressed, so its bytes appear unchanged in the archive and a test can
    // find and alter them there.
    bool store = false;
};

// Writes a ZIP archive the way another program might.
void write_zip(const QString& path, const QList<Item>& items) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const Item& item : items) {
        zip_int64_t index = 0;
        if (item.directory) {
            index = zip_dir_add(zip, item.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close(). The content in `items` must therefore stay alive and unchanged until
            // then.
            zip_source_t* source =
                zip_source_buffer(zip, item.content.constData(), item.content.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(zip, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            // libzip takes over the source only when the entry was added; after a failure it still
            // belongs to the caller and has to be freed here.
            if (index < 0)
                zip_source_free(source);
        }
        ASSERT_GE(index, 0) << zip_strerror(zip) << " " << item.name.toStdString();
        // For Unix entries the mode sits in the upper 16 bits of the attributes: the link mode
        // 0120777 is 0xA1FF and becomes 0xA1FF0000.
        if (item.unix_mode)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             *item.unix_mode << 16);
        if (item.store)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The entries are read, packed and written only here, so most errors in the data or on the
    // disk appear at this call and not at the additions above.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

void write_raw(const QString& path, const QByteArray& bytes) {
    // Takes a full path and creates no folders, unlike write_file(), which works below the data
    // folder.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

quint32 little_endian(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    // Goes from the last byte to the first, so the byte at `at` ends up lowest: 50 4B 03 04 gives
    // 0x04034b50. The caller must keep at + size within the array, and size at 4 or less.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Always writes four bytes, lowest first: 1000, which is 0x3E8, becomes E8 03 00 00.
void put_little_endian(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Makes the headers of entry `name` say it expands to `size` bytes.
void claim_size(QByteArray& archive, const QByteArray& name, quint32 size) {
    int patched = 0;
    // A ZIP states the size of an entry twice, in the local header before the data and in the
    // central directory at the end. The bound keeps the fixed fields of either header, 30 and 46
    // bytes long, inside the array.
    for (qsizetype at = 0; at + 46 < archive.size(); ++at) {
        const quint32 signature = little_endian(archive, at, 4);
        // Comparing the name as well rules out chance matches of the signature in packed data and
        // the headers of other entries. In the local header the name length is at 26, the name at
        // 30 and the unpacked size at 22.
        if (signature == 0x04034b50 &&
            archive.mid(at + 30, little_endian(archive, at + 26, 2)) == name) {
            put_little_endian(archive, at + 22, size);
            ++patched;
        } else if (signature == 0x02014b50 &&
                   archive.mid(at + 46, little_endian(archive, at + 28, 2)) == name) {
            // In the central directory the same fields are at 28, 46 and 24.
            put_little_endian(archive, at + 24, size);
            ++patched;
        }
    }
    // Both headers must have been changed; with only one, the archive would contradict itself and
    // could be refused for that instead of for its real length.
    ASSERT_EQ(patched, 2);
}

// The state a refused or failed restore must leave exactly as it was.
struct LiveState {
    // The raw bytes of the file, a stricter test than database_rows(): a write that left every row
    // the same would still show.
    QByteArray database;
    QMap<QString, QByteArray> folders;
    QStringList backups;

    static LiveState now() {
        return {read_file(database_file()), folder_state(), backups_listing()};
    }
};

void expect_same(const LiveState& before, const LiveState& after, bool with_backups) {
    // The contents are compared inside EXPECT_TRUE so that a failure prints a short sentence and
    // not whole files. The names, which are short, are printed by EXPECT_EQ.
    EXPECT_TRUE(before.database == after.database) << "the database changed";
    EXPECT_EQ(before.folders.keys(), after.folders.keys());
    EXPECT_TRUE(before.folders == after.folders) << "a file changed";
    // Callers pass false where the attempt may leave a copy of the database in the backups folder;
    // they then check the archives there themselves. Work folders left in the data folder are
    // never accepted.
    if (with_backups)
        EXPECT_EQ(before.backups, after.backups);
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
}

// The live state shared by the tests: one property, tenant, contract and payment, four file paths
// held in records, and six files with one empty folder. Receipts belong to no record, so the
// archive has to find them by walking the folders.
class ArchiveTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fixed clock makes the archive names predictable down to the second. It has to be set
        // after the base SetUp(), and TempData clears it again when the fixture goes.
        set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
        m_property = execute("INSERT INTO properties (code, property_type, address, "
                             "energy_certificate_path) VALUES ('Α1', 'apartment', 'Ερμού 5', "
                             "'properties_files/energy_Α1.pdf')");
        execute("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)",
                {m_property, "properties_files/photo_σαλόνι.jpg"});
        m_tenant = execute("INSERT INTO tenants (full_name) VALUES ('Μαρία Παπά')");
        m_contract = execute("INSERT INTO contracts (property_id, tenant_id, start_date, "
                             "end_date, monthly_rent, attachment_path) VALUES (?, ?, "
                             "'01/01/2026', '31/12/2026', 500.5, 'contracts_files/lease.pdf')",
                             {m_property, m_tenant});
        execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                {m_contract, "contracts_files/scans/page 1.png"});
        execute("INSERT INTO payments (contract_id, payment_date, payment_month, amount, "
                "payment_method) VALUES (?, '05/01/2026', '01/2026', 500.5, 'cash')",
                {m_contract});
        // Each file has its own seed, so a mix-up between two of them changes the comparison. The
        // Greek and spaced names check that names survive the way into the ZIP and back.
        write_file("properties_files/energy_Α1.pdf", binary(1));
        write_file("properties_files/photo_σαλόνι.jpg", binary(2, 70000));
        write_file("contracts_files/lease.pdf", binary(3));
        write_file("contracts_files/scans/page 1.png", binary(4, 120000));
        write_file("Receipts/receipt_RC-20260105.pdf", binary(5));
        write_file("Receipts/empty.txt", QByteArray());
        // No file lies in this folder, so it can come back only if the archive holds an entry for
        // the folder itself.
        QDir().mkpath(data_path("Receipts/2025"));
    }

    void TearDown() override {
        // 0 switches the fault off, as the loops count writes from 1; std::nullopt ends the
        // pretended disk space. Without this, a test that stopped half-way would pass its settings
        // on to the next one.
        fail_archive_write_at(0);
        set_archive_free_space(std::nullopt);
    }

    // An archive of the current database with `items` beside it.
    QString archive_with_database(const QList<Item>& items, const QString& name = "crafted.zip") {
        // The database goes in as it is now, so changes to it have to be made before this call.
        // The archive is written to the root of the data folder, outside the archived folders and
        // the backups, and so does not show in LiveState.
        QList<Item> all = {{"MyData.db", read_file(database_file())}};
        all += items;
        const QString path = m_data->file(name);
        write_zip(path, all);
        return path;
    }

    QString restore_error(const QString& archive) {
        // Only BackupError counts as a refusal; an exception not derived from it leaves the helper
        // and fails the test. When nothing is thrown the empty text makes the caller's checks on
        // the wording fail as well.
        try {
            restore_full_backup(archive);
        } catch (const BackupError& error) {
            return error.message();
        }
        ADD_FAILURE() << "the restore was not refused";
        return QString();
    }

    qint64 m_property = 0;
    qint64 m_tenant = 0;
    qint64 m_contract = 0;
};

TEST_F(ArchiveTest, RoundTripBringsBackEveryFileAndRow) {
    const QString archive = create_full_backup();
    EXPECT_EQ(QFileInfo(archive).fileName(), "CasovelOne_backup_20261215_090507.zip");
    EXPECT_EQ(QFileInfo(archive).absolutePath(),
              QFileInfo(get_backups_folder()).absoluteFilePath());
    EXPECT_EQ(get_setting("last_backup", ""), "15/12/2026 09:05");
    EXPECT_TRUE(is_full_backup_file(archive));
    EXPECT_FALSE(is_full_backup_file(database_file()));
    // Taken after the backup, which writes the last_backup setting. database_rows() skips that
    // key, so the comparison after the restore is not upset by it.
    const QStringList rows = database_rows();
    const QMap<QString, QByteArray> folders = folder_state();
    ASSERT_TRUE(folders.contains("Receipts/2025/"));
    ASSERT_EQ(folders.value("contracts_files/scans/page 1.png"), binary(4, 120000));

    for (const QString& folder : archived_folders())
        ASSERT_TRUE(QDir(data_path(folder)).removeRecursively());
    // The payment goes first and the contract after it. The count of 0 below shows that the
    // contract's file records went with it, so the restore has rows of three tables to bring back.
    execute("DELETE FROM payments WHERE contract_id = ?", {m_contract});
    execute("DELETE FROM contracts WHERE id = ?", {m_contract});
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM contract_files").toInt(), 0);

    const ArchiveRestoreResult result = restore_full_backup(archive);
    EXPECT_EQ(database_rows(), rows);
    EXPECT_EQ(folder_state(), folders);
    // The six files of SetUp. The empty folder comes back too, as folder_state() shows, but is not
    // counted.
    EXPECT_EQ(result.files_restored, 6);
    EXPECT_EQ(result.renamed, QStringList());
    EXPECT_EQ(QFileInfo(result.safety_archive).fileName(),
              "CasovelOne_before_restore_20261215_090507.zip");
    // Only the beginning is compared, which leaves the ending of the database copy's name open.
    EXPECT_TRUE(QFileInfo(result.safety_database)
                    .fileName()
                    .startsWith("CasovelOne_before_restore_20261215_090507"));
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part*"}, QDir::Files | QDir::Hidden),
              QStringList());

    // The same archive again finds every file in place and changes none.
    const ArchiveRestoreResult again = restore_full_backup(archive);
    // A live file with the same bytes is recognised and neither written again nor given a second
    // name.
    EXPECT_EQ(again.files_restored, 0);
    EXPECT_EQ(folder_state(), folders);
    EXPECT_EQ(database_rows(), rows);
}

TEST_F(ArchiveTest, SafetyArchiveHoldsTheStateBeforeTheRestore) {
    const QString archive = create_full_backup();
    // The file and the tenant are both newer than the archive, and a restore treats them
    // differently: the database is replaced whole, so the tenant disappears, while the folders are
    // merged, so the file stays.
    write_file("Receipts/later.pdf", binary(9));
    execute("INSERT INTO tenants (full_name) VALUES ('Νέος')");
    const QStringList rows_before = database_rows();
    const QMap<QString, QByteArray> folders_before = folder_state();
    const ArchiveRestoreResult result = restore_full_backup(archive);
    // Files the archive lacks stay where they are.
    EXPECT_EQ(read_file(data_path("Receipts/later.pdf")), binary(9));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tenants WHERE full_name = 'Νέος'").toInt(), 0);

    // Restoring the safety archive brings back the database as it was.
    restore_full_backup(result.safety_archive);
    EXPECT_EQ(database_rows(), rows_before);
    // Holds without removing anything, since the first restore had left later.pdf in place and the
    // safety archive contains it too.
    EXPECT_EQ(folder_state(), folders_before);
}

TEST_F(ArchiveTest, ArchivesWithEntriesOutsideTheFoldersAreRefusedWithNothingChanged) {
    // The octal type bits 0120000 mark a symbolic link, with permissions 0777. For such an entry
    // the content is the link's target.
    constexpr quint32 link_mode = 0120777;
    // Each case gives one entry that must be refused and the name as the message has to show it.
    // The drive letter and the backslashes are refused on every system, even where they would be
    // ordinary characters of a file name.
    static const struct {
        const char* case_name;
        Item item;
        const char* shown;
    } cases[] = {
        {"parent", {"../evil", "x"}, "../evil"},
        {"parent inside", {"contracts_files/../../evil", "x"}, "contracts_files/../../evil"},
        {"absolute", {"/tmp/evil", "x"}, "/tmp/evil"},
        {"drive", {"C:/evil", "x"}, "C:/evil"},
        {"backslashes", {"Receipts\\..\\..\\evil", "x"}, "Receipts\\..\\..\\evil"},
        {"outside the folders", {"evil.txt", "x"}, "evil.txt"},
        {"a second database", {"Backups/MyData.db", "x"}, "Backups/MyData.db"},
        {"link", {"contracts_files/link", "/etc/passwd", link_mode}, "contracts_files/link"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.case_name);
        // A harmless entry comes before the refused one. If files were moved into place while the
        // names were still being checked, fine.pdf would exist afterwards.
        const QString archive = archive_with_database(
            {{"contracts_files/fine.pdf", "fine"}, refused.item}, "refused.zip");
        const LiveState before = LiveState::now();
        const QString text = restore_error(archive);
        EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(refused.shown)) << text.toStdString();
        expect_same(before, LiveState::now(), true);
        EXPECT_FALSE(QFileInfo::exists(data_path("contracts_files/fine.pdf")));
        // A path climbing out of the data folder would land beside it, where LiveState does not
        // look.
        EXPECT_FALSE(QFileInfo::exists(QDir(get_app_root()).filePath("../evil")));
    }
}

TEST_F(ArchiveTest, DamagedOrForeignArchivesAreRefusedWithNothingChanged) {
    const QString good = create_full_backup();
    const QByteArray bytes = read_file(good);
    const QString half = m_data->file("half.zip");
    // The central directory of a ZIP stands at its end, so the first half has lost the list of
    // entries altogether.
    write_raw(half, bytes.left(bytes.size() / 2));
    const QString cut_end = m_data->file("cut_end.zip");
    // The record that closes a ZIP is at least 22 bytes long, so taking 10 away cuts into it while
    // all the file data is still there.
    write_raw(cut_end, bytes.left(bytes.size() - 10));

    const QString no_database = m_data->file("no_database.zip");
    write_zip(no_database, {{"contracts_files/lease.pdf", binary(3)}});
    const QString foreign = m_data->file("foreign.zip");
    {
        // A valid SQLite file with none of the program's tables: it opens without an error, so
        // only a look at its contents can refuse it. The inner scope closes the connection before
        // the file is read into the archive.
        const QString notes = m_data->file("notes.db");
        Connection connection(notes);
        connection.exec("CREATE TABLE notes (x TEXT)");
    }
    write_zip(foreign, {{"MyData.db", read_file(m_data->file("notes.db"))}});
    // The two names differ only in case. They would be one file on a disk that ignores case, so
    // they count as the same name on every system.
    const QString twice =
        archive_with_database({{"Receipts/a.pdf", "one"}, {"Receipts/A.pdf", "two"}}, "twice.zip");
    // One entry needs "Receipts/a" to be a file and the other needs it to be a folder, which no
    // disk can hold together.
    const QString file_and_folder = archive_with_database(
        {{"Receipts/a", "one"}, {"Receipts/a/b.pdf", "two"}}, "file_and_folder.zip");
    // A stored entry whose bytes were damaged: only the check of every entry finds it.
    QByteArray marked_bytes;
    {
        const QString marked = archive_with_database(
            {{"contracts_files/new.pdf", "new"},
             {"Receipts/marked.pdf", QByteArray("MARKER-") + binary(7), std::nullopt, false, true}},
            "marked.zip");
        marked_bytes = read_file(marked);
        const qsizetype at = marked_bytes.indexOf("MARKER-");
        ASSERT_GT(at, 0);
        // Position 100 lies past the 7 bytes of the marker, inside the stored content. The XOR
        // always changes the byte but not the length, so the headers still fit and only the
        // checksum of the entry gives the damage away.
        marked_bytes[at + 100] = char(marked_bytes.at(at + 100) ^ 0x55);
    }
    const QString damaged = m_data->file("damaged.zip");
    write_raw(damaged, marked_bytes);

    static const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"half.zip", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"cut_end.zip", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
        {"no_database.zip", "Το αντίγραφο δεν περιέχει βάση δεδομένων."},
        {"foreign.zip", "Το αρχείο δεν περιέχει δεδομένα του CasovelOne."},
        {"twice.zip", "υπάρχει δύο φορές στο αντίγραφο."},
        {"file_and_folder.zip", "υπάρχει δύο φορές στο αντίγραφο."},
        {"damaged.zip", "Το αρχείο είναι κατεστραμμένο ή ελλιπές."},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.file);
        const LiveState before = LiveState::now();
        const QString text = restore_error(m_data->file(refused.file));
        EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(refused.reason)) << text.toStdString();
        expect_same(before, LiveState::now(), true);
        // new.pdf stands before the damaged entry in marked.zip. It would be left here if files
        // were put in place before the last entry had been checked.
        EXPECT_FALSE(QFileInfo::exists(data_path("contracts_files/new.pdf")));
    }
}

TEST_F(ArchiveTest, ZipBombsAreRefusedBeforeAnythingIsWritten) {
    // Twenty megabytes of zeros pack into a few kilobytes: no document does that.
    const QString bomb = archive_with_database(
        {{"Receipts/zeros.pdf", QByteArray(20 * 1024 * 1024, '\0')}}, "bomb.zip");
    // Makes sure that the archive really is small, as the test is about the ratio and not about
    // the size of the file.
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    LiveState before = LiveState::now();
    QString text = restore_error(bomb);
    EXPECT_TRUE(text.contains("Το στοιχείο Receipts/zeros.pdf αναπτύσσεται σε ύποπτα μεγάλο "
                              "μέγεθος."))
        << text.toStdString();
    expect_same(before, LiveState::now(), true);

    // An entry that expands beyond the size its headers declare is stopped at that size.
    const QString lying_path = archive_with_database(
        {{"Receipts/small.pdf", QByteArray(4 * 1024 * 1024, 'a')}}, "lying.zip");
    QByteArray lying = read_file(lying_path);
    // The entry really unpacks to 4 MB, but both its headers now promise 1000 bytes. A check of
    // the declared sizes alone would let it through, so the limit has to hold during unpacking as
    // well.
    claim_size(lying, "Receipts/small.pdf", 1000);
    write_raw(lying_path, lying);
    before = LiveState::now();
    text = restore_error(lying_path);
    EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
        << text.toStdString();
    expect_same(before, LiveState::now(), true);

    // An archive larger than the free disk space is refused before it is unpacked.
    const QString archive = create_full_backup();
    // Pretends that 1 MB is free on the disk. The value stays in force until TearDown.
    set_archive_free_space(1024 * 1024);
    before = LiveState::now();
    text = restore_error(archive);
    EXPECT_TRUE(text.contains("Δεν υπάρχει αρκετός ελεύθερος χώρος στο δίσκο"))
        << text.toStdString();
    expect_same(before, LiveState::now(), true);
}

TEST_F(ArchiveTest, NameClashKeepsTheLiveFileAndPointsTheRecordsAtTheRestoredOne) {
    const QString archive = create_full_backup();
    // Since the backup: the lease was replaced by another document of the same name, a file
    // took the first free "-2" name, and the scan was removed.
    write_file("contracts_files/lease.pdf", "a different lease");
    // With this name taken too, the restored lease has to move on to "-3".
    write_file("contracts_files/lease-2.pdf", "unrelated");
    QFile::remove(data_path("contracts_files/scans/page 1.png"));
    write_file("properties_files/only_live.jpg", "kept");

    const ArchiveRestoreResult result = restore_full_backup(archive);
    // Only the lease has a live file of the same name with other content. The result lists the new
    // path and not the one stored in the archive.
    EXPECT_EQ(result.renamed, QStringList({"contracts_files/lease-3.pdf"}));
    // The renamed lease and the missing scan. The other four files are already in place with the
    // same bytes.
    EXPECT_EQ(result.files_restored, 2);
    EXPECT_EQ(read_file(data_path("contracts_files/lease.pdf")), "a different lease");
    EXPECT_EQ(read_file(data_path("contracts_files/lease-2.pdf")), "unrelated");
    EXPECT_EQ(read_file(data_path("contracts_files/lease-3.pdf")), binary(3));
    EXPECT_EQ(read_file(data_path("contracts_files/scans/page 1.png")), binary(4, 120000));
    EXPECT_EQ(read_file(data_path("properties_files/only_live.jpg")), "kept");
    // The restored contract must lead to the restored document. Had the path stayed as it was, the
    // record would now open the different lease that kept the name.
    EXPECT_EQ(scalar("SELECT attachment_path FROM contracts WHERE id = ?", {m_contract}).toString(),
              "contracts_files/lease-3.pdf");
    // Records of files that were the same keep their paths.
    EXPECT_EQ(scalar("SELECT file_path FROM contract_files").toString(),
              "contracts_files/scans/page 1.png");
    EXPECT_EQ(scalar("SELECT energy_certificate_path FROM properties").toString(),
              "properties_files/energy_Α1.pdf");
}

TEST_F(ArchiveTest, FullBackupFailingPartWayLeavesNoArchive) {
    // Large enough for the archive's data to be written in more than one go, so a failure can also
    // fall in the middle of it.
    write_file("Receipts/large.pdf", binary(8, 2 * 1024 * 1024));
    const QStringList before = backups_listing();
    int failures = 0;
    // Lets the first write fail, then the second, and so on. The first run without an exception
    // means that the number has passed the last write, so each write has failed exactly once.
    for (int step = 1;; ++step) {
        fail_archive_write_at(step);
        try {
            const QString archive = create_full_backup();
            EXPECT_TRUE(QFileInfo::exists(archive));
            break;
        } catch (const BackupError&) {
            ++failures;
            // Neither a finished archive nor a partial file or database snapshot may remain,
            // whichever write failed.
            EXPECT_EQ(backups_listing(), before) << "after failing write " << step;
        }
        // Keeps the loop from running forever if the backup should go on failing.
        ASSERT_LT(step, 20);
    }
    // The database snapshot, the archive's data half written, the final rename.
    EXPECT_EQ(failures, 3);
    fail_archive_write_at(0);

    // Stopped by the user half-way.
    const QStringList with_one = backups_listing();
    TaskProgress progress;
    // Starts below 0 so that a first report of 0 is accepted. From then on the value may stay or
    // rise but not fall.
    qint64 last = -1;
    progress.set_listener([&](TaskProgress& now) {
        EXPECT_EQ(now.total(), 1000);
        EXPECT_GE(now.done(), last);
        last = now.done();
        // Cancels from inside the listener, while the backup is running. The backup has to notice
        // this by itself and remove what it has written.
        if (now.done() >= 500)
            now.cancel();
    });
    EXPECT_THROW(create_full_backup(QString(), &progress), TaskCancelled);
    EXPECT_EQ(backups_listing(), with_one);
    EXPECT_GT(last, 0);
}

TEST_F(ArchiveTest, RestoreFailingAtAnyWriteLeavesEverythingAsItWas) {
    const QString archive = create_full_backup();
    // A live state that differs from the archive in every way a restore handles: a clash,
    // a missing file, a missing nested folder, a missing top folder and changed records.
    write_file("contracts_files/lease.pdf", "a different lease");
    QDir(data_path("contracts_files/scans")).removeRecursively();
    QDir(data_path("Receipts")).removeRecursively();
    execute("INSERT INTO tenants (full_name) VALUES ('Νέος')");
    // Every round of the loop starts from this state, which is possible only because each failed
    // restore puts everything back. Something missed in one round would show in its own
    // comparison.
    const LiveState before = LiveState::now();

    int failures = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        fail_archive_write_at(step);
        try {
            restore_full_backup(archive);
            break;
        } catch (const BackupError& error) {
            ++failures;
            EXPECT_TRUE(error.message().startsWith(
                "Η επαναφορά δεν έγινε· η βάση και οι φάκελοι δεν άλλαξαν.\n"))
                << error.message().toStdString();
            // The backups are left out of this comparison because a copy of the database may
            // remain there. The next check still insists that no safety archive and no partial
            // file stays beside the original archive.
            expect_same(before, LiveState::now(), false);
            EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.zip", "*.part*"}, QDir::Files),
                      QStringList({"CasovelOne_backup_20261215_090507.zip"}));
        }
        ASSERT_LT(step, 60);
    }
    // Unpacking the database and 6 files, pointing a record at a renamed file, the safety
    // archive's 3 writes, then 3 folders made, 4 files and the database moved in.
    EXPECT_EQ(failures, 7 + 1 + 3 + 3 + 4 + 1);
    EXPECT_EQ(read_file(data_path("contracts_files/lease.pdf")), "a different lease");
    // Here "-2" was free, so the clashing lease takes it and the live one keeps its name.
    EXPECT_EQ(read_file(data_path("contracts_files/lease-2.pdf")), binary(3));
    EXPECT_EQ(read_file(data_path("Receipts/receipt_RC-20260105.pdf")), binary(5));
    EXPECT_TRUE(QFileInfo(data_path("Receipts/2025")).isDir());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tenants WHERE full_name = 'Νέος'").toInt(), 0);
}

TEST_F(ArchiveTest, CancelledRestoreChangesNothing) {
    const QString archive = create_full_backup();
    QDir(data_path("Receipts")).removeRecursively();
    const LiveState before = LiveState::now();
    for (const qint64 stop_at : {0, 100, 600}) {
        SCOPED_TRACE(stop_at);
        TaskProgress progress;
        // 0 cancels before the restore is called; 100 and 600 cancel from the listener, once
        // progress has reached that value.
        if (stop_at == 0)
            progress.cancel();
        progress.set_listener([&](TaskProgress& now) {
            if (now.done() >= stop_at)
                now.cancel();
        });
        EXPECT_THROW(restore_full_backup(archive, &progress), TaskCancelled);
        // Stricter than after a failed write: the backups are compared too, so a cancelled restore
        // may not leave even a copy of the database.
        expect_same(before, LiveState::now(), true);
    }
}

// A database file made elsewhere: its payments carry a column of another making, a
// reference to the expenses that would take every payment with expense 1, and a table that
// is not the program's.
QString database_with_foreign_definitions(testing_support::TempData& data) {
    const QString path = data.file("foreign_layout.db");
    // QFile::copy() does not overwrite, so an older copy has to go first.
    QFile::remove(path);
    // EXPECT and not ASSERT, because GoogleTest's fatal checks can be used only in functions that
    // return nothing.
    EXPECT_TRUE(QFile::copy(database_file(), path));
    Connection file(path);
    // With foreign keys on, SQLite refuses to add a REFERENCES column whose default is not NULL,
    // and this one defaults to 1.
    file.exec("PRAGMA foreign_keys = OFF");
    file.exec("ALTER TABLE payments ADD COLUMN x INTEGER DEFAULT 1 "
              "REFERENCES expenses(id) ON DELETE CASCADE");
    file.exec("UPDATE payments SET x = 1");
    file.exec("CREATE TABLE notes (body TEXT)");
    file.exec("INSERT INTO notes VALUES ('from elsewhere')");
    return path;
}

TEST_F(ArchiveTest, RestoredTablesTakeTheProgramsOwnDefinitions) {
    const qint64 expense = execute("INSERT INTO expenses (property_id, expense_date, category, "
                                   "amount) VALUES (?, '02/02/2026', 'repairs', 80)",
                                   {m_property});
    // The added column x holds 1 in every payment, so the test says something only if the expense
    // has that key.
    ASSERT_EQ(expense, 1);
    // A deleted payment's key is not given again after the restore.
    const qint64 gone = execute("INSERT INTO payments (contract_id, payment_date, amount) "
                                "VALUES (?, '06/02/2026', 1)",
                                {m_contract});
    execute("DELETE FROM payments WHERE id = ?", {gone});
    // Copied after the deletion, so no payment row in the copy shows that the key was ever used.
    const QString foreign = database_with_foreign_definitions(*m_data);
    const QString archive = m_data->file("foreign_layout.zip");
    write_zip(archive, {{"MyData.db", read_file(foreign)}});

    // The same database restored once from a full archive and once as a plain file; both ways have
    // to treat it alike.
    for (const QString& source : {archive, foreign}) {
        SCOPED_TRACE(source.toStdString());
        QStringList removed;
        if (source == archive)
            removed = restore_full_backup(source).removed;
        else
            restore_backup(source, &removed);
        // What is not taken over is reported to the user and not dropped silently: the table and
        // the column, but not the reference, which goes with the column.
        EXPECT_EQ(removed, QStringList({"Πίνακας (table) notes", "Στήλη (column) payments.x"}));
        Connection connection = get_connection();
        EXPECT_FALSE(column_exists(connection, "payments", "x"));
        EXPECT_FALSE(connection.table_exists("notes"));
        const int payments = connection.scalar("SELECT COUNT(*) FROM payments").toInt();
        ASSERT_EQ(payments, 1);
        connection.run("INSERT INTO payments (contract_id, payment_date, payment_month, amount, "
                       "payment_method) VALUES (?, '05/02/2026', '02/2026', 500.5, 'cash')",
                       {m_contract});
        // A key above the deleted one shows that the restored table still knows which keys were
        // given, not just which rows are left.
        EXPECT_GT(connection.last_insert_id(), gone);
        // The expenses page's deletion: every payment stays.
        connection.run("DELETE FROM expenses WHERE id = ?", {expense});
        // The restored payment and the one just added, 500.5 each, which makes the sum 1001. Had
        // the reference come along, deleting the expense would have taken the restored payment
        // with it.
        EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM payments").toInt(), 2);
        EXPECT_EQ(connection.scalar("SELECT SUM(amount) FROM payments").toDouble(), 1001.0);
        connection.run("DELETE FROM payments WHERE payment_month = '02/2026'");
        connection.run("INSERT INTO expenses (id, property_id, expense_date, category, amount) "
                       "VALUES (1, ?, '02/02/2026', 'repairs', 80)",
                       {m_property});
    }
}

TEST_F(ArchiveTest, RowThatTheProgramsDefinitionRefusesRefusesTheRestore) {
    const QString loose = m_data->file("loose.db");
    ASSERT_TRUE(QFile::copy(database_file(), loose));
    {
        Connection file(loose);
        file.exec("PRAGMA foreign_keys = OFF");
        file.exec("DROP TABLE payments");
        // Has the program's columns without its constraints, so this file accepts a payment with
        // no amount. The program's own definition does not, and the copying of rows has to stop
        // there.
        file.exec("CREATE TABLE payments (id INTEGER PRIMARY KEY, contract_id INTEGER, "
                  "payment_date TEXT, amount REAL, payment_month TEXT, payment_method TEXT, "
                  "reference_number TEXT, notes TEXT, created_at TEXT)");
        file.exec("INSERT INTO payments (id, contract_id, payment_date, amount) "
                  "VALUES (7, 1, '05/01/2026', NULL)");
    }
    const QString archive = m_data->file("loose.zip");
    write_zip(archive, {{"MyData.db", read_file(loose)}, {"Receipts/new.pdf", "new"}});
    for (const QString& source : {archive, loose}) {
        SCOPED_TRACE(source.toStdString());
        const LiveState before = LiveState::now();
        QString text;
        try {
            if (source == archive)
                restore_full_backup(source);
            else
                restore_backup(source);
            ADD_FAILURE() << "the restore was not refused";
        } catch (const BackupError& error) {
            text = error.message();
        }
        // The message has to lead to the row: its key 7, its table and, in SQLite's own text after
        // it, the column.
        EXPECT_TRUE(text.contains("Η εγγραφή 7 του πίνακα payments δεν ταιριάζει στη μορφή του "
                                  "προγράμματος:"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("payments.amount")) << text.toStdString();
        // The archive also brings a new receipt. The folder comparison shows that the refusal of
        // the database kept that file out too.
        expect_same(before, LiveState::now(), true);
        EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part*"}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(ArchiveTest, NamesOutsideTheRuleGoInUnderSafeNamesAndComeBackWithTheirRecords) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "not on Windows: its disks cannot hold these names (':' '?' '\\' \"nul\", a "
                    "line break), which a data folder copied from Linux can";
#endif
    // Names put into the folders by hand or by an older version: each one that a file
    // system elsewhere would not keep, or that only its case tells from another.
    QString deep = "Receipts";
    // 40 nested folders are more than the 32 an entry name may have, so the file has to go into
    // the archive under a shorter path.
    for (int level = 0; level < 40; ++level)
        deep += "/d";
    deep += "/deep.pdf";
    static const char* const by_hand[] = {
        "contracts_files/lease_1.2024:final", "contracts_files/two\nlines.pdf",
        "contracts_files/Scan.pdf",           "contracts_files/scan.pdf",
        "contracts_files/a\\b.pdf",           "properties_files/nul.jpg",
        "properties_files/trailing. ",        "contracts_files/q?.pdf",
    };
    QMap<QString, QByteArray> content;
    // The eight files get seeds 20 to 27, which neither the fixture nor the deep file uses. After
    // the restore a file can thus be recognised by its bytes, whatever its name has become.
    int seed = 20;
    for (const char* name : by_hand) {
        content.insert(QString::fromUtf8(name), binary(seed++));
        write_file(QString::fromUtf8(name), content.value(QString::fromUtf8(name)));
        // Every file gets a record in the table that fits its folder, so each renaming in the
        // archive has to be matched by a changed path in the archived database.
        if (QString(name).startsWith("contracts_files/"))
            execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                    {m_contract, QString::fromUtf8(name)});
        else
            execute("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)",
                    {m_property, QString::fromUtf8(name)});
    }
    write_file(deep, binary(40));
    // A link to a real document. It is left out and named in the notes, so the user learns that
    // the archive does not hold it.
    ASSERT_TRUE(QFile::link("lease.pdf", data_path("contracts_files/link.pdf")));

    QStringList notes;
    const QString archive = create_full_backup(QString(), nullptr, &notes);
    const QString said = notes.join('\n');
    // Each is named, but the first of the two that differ only in case, which keeps its name.
    for (const char* name : by_hand)
        EXPECT_EQ(said.contains(QString::fromUtf8(name) + " → "),
                  QString(name) != "contracts_files/Scan.pdf")
            << name;
    EXPECT_TRUE(said.contains("contracts_files/scan.pdf → contracts_files/scan-2.pdf"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(deep + " → Receipts/deep.pdf")) << said.toStdString();
    EXPECT_TRUE(said.contains("Συντομεύσεις (σύνδεσμοι) και ειδικά αρχεία δεν μπήκαν στο "
                              "αντίγραφο:\ncontracts_files/link.pdf"))
        << said.toStdString();
    // The live records and files are as they were.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contract_files WHERE file_path = ?",
                     {"contracts_files/scan.pdf"})
                  .toInt(),
              1);

    // Into an empty folder: every record finds its file, with the bytes it had.
    for (const QString& folder : archived_folders())
        ASSERT_TRUE(QDir(data_path(folder)).removeRecursively());
    // With the folders gone no live file can clash, so each name found afterwards comes from the
    // archive.
    restore_full_backup(archive);
    Connection connection = get_connection();
    // UNION ALL keeps the rows of both tables as they are. The fixture's own two records are
    // checked along with the eight new ones.
    Statement rows(connection, "SELECT file_path FROM contract_files UNION ALL "
                               "SELECT file_path FROM property_photos");
    QMap<QString, QByteArray> found;
    while (rows.step()) {
        const QString stored = rows.text(0);
        EXPECT_FALSE(stored.contains('\\')) << stored.toStdString();
        const QString path = resolve_data_path(stored);
        EXPECT_TRUE(QFileInfo(path).isFile()) << stored.toStdString();
        // Keyed by the stored path, so two records sharing one file would count once and fail the
        // check below.
        found.insert(stored, read_file(path));
    }
    for (const char* name : by_hand) {
        const QByteArray bytes = content.value(QString::fromUtf8(name));
        // Searches the map's values, that is the bytes: the content of each original file must be
        // reached by exactly one record.
        EXPECT_EQ(std::count(found.cbegin(), found.cend(), bytes), 1) << name;
    }
    EXPECT_EQ(read_file(data_path("Receipts/deep.pdf")), binary(40));
    EXPECT_EQ(read_file(data_path("contracts_files/scans/page 1.png")), binary(4, 120000));
}

#ifdef Q_OS_LINUX
// A line of /proc/self/status, in kilobytes ("VmHWM:" is the peak of what was resident).
qint64 process_memory_kb(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the whole text is read and then split. From "VmRSS:
    // 5120 kB" the result is 5120; a missing key gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
#endif

TEST_F(ArchiveTest, EntryNamesBeyondTheBoundsAreRefusedInLittleMemory) {
    // One name of 64 KB of nested folders, four times, and names just beyond each bound.
    QString nested = "contracts_files";
    // The name grows by two characters a round from 15 to 65001, and a digit is added below. It
    // has to stay under 65535, the longest name a ZIP header can state.
    while (nested.size() < 65000)
        nested += "/a";
    QList<Item> huge;
    for (int copy = 0; copy < 4; ++copy)
        huge.append({nested + QString::number(copy), "x"});
    // "Receipts" and 32 folders below it make 33, one more than allowed.
    const QString deep_name = "Receipts" + QString("/d").repeated(MAX_PATH_DEPTH) + "/x.pdf";
    // 256 letters and the ending make 260 bytes in one part of the name, while the name as a whole
    // stays far below its own limit. Only the rule for a single part can refuse it.
    const QString long_part = "Receipts/" + QString(MAX_NAME_BYTES + 1, 'n') + ".pdf";
    static const struct {
        const char* case_name;
        // Index into `lists` below, which builds its entries at run time and so cannot be part of
        // this static table.
        int list;
        const char* limit;
    } cases[] = {
        {"64 KB of folders", 0, "Το όνομα είναι μεγαλύτερο από 4096 bytes."},
        {"too deep", 1, "Το όνομα έχει περισσότερους από 32 φακέλους."},
        {"one part too long", 2, "Ένα μέρος του ονόματος είναι μεγαλύτερο από 255 bytes."},
    };
    const QList<QList<Item>> lists = {huge, {{deep_name, "x"}}, {{long_part, "x"}}};
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.case_name);
        const QString archive = archive_with_database(lists.at(refused.list), "long.zip");
        const LiveState before = LiveState::now();
        const QString text = restore_error(archive);
        EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
            << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(refused.limit)) << text.left(300).toStdString();
        // The names run to 65002 characters, so the message has to shorten them to remain
        // readable.
        EXPECT_LT(text.size(), 1000);
        expect_same(before, LiveState::now(), true);
    }
    // The same limits in English.
    set_language("en");
    const QString huge_archive = archive_with_database(huge, "long_en.zip");
#ifdef Q_OS_LINUX
    // The peak of this refusal alone: the kernel's mark is set back to what is in use now.
    QFile clear("/proc/self/clear_refs");
    // Writing 5 to this file makes Linux set the process's peak back to its present use. Where
    // that is not permitted, `measured` is false and the memory check is left out. The archive is
    // built before this, so its memory does not count.
    const bool measured =
        clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5") == 1;
    clear.close();
    const qint64 in_use = process_memory_kb("VmRSS:");
#endif
    const QString text = restore_error(huge_archive);
    // The language holds for the whole process and TearDown does not reset it, so it goes back
    // before the checks.
    set_language("el");
    EXPECT_TRUE(text.contains("The name is longer than 4096 bytes.")) << text.toStdString();
#ifdef Q_OS_LINUX
    // The limit is 300 MB above what was in use before the restore.
    if (measured)
        EXPECT_LT(process_memory_kb("VmHWM:") - in_use, 300 * 1024) << "kilobytes at the peak";
#endif
}

#ifdef Q_OS_UNIX
// Every file and folder of the data folder after a session, a backup and a restore: what
// others can reach of it ("Backups/x.db 644"), empty when nothing.
QStringList reachable_by_others(const QString& root) {
    QStringList reachable;
    QDirIterator entries(root,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    const auto check = [&](const QString& path) {
        struct stat info {};
        // lstat looks at a link itself, and links are passed over because their own mode bits say
        // nothing about access. The mask 077 covers the group and all others: 0644 leaves 044 and
        // is listed, 0600 leaves 0.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISLNK(info.st_mode) &&
            (info.st_mode & 077) != 0)
            reachable << QStringLiteral("%1 %2")
                             .arg(QDir(root).relativeFilePath(path))
                             .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    };
    // The iterator gives only what lies inside the root, so the root itself is checked separately.
    check(root);
    while (entries.hasNext())
        check(entries.next());
    return reachable;
}

TEST(OwnerOnly, EveryFileTheProgramWritesIsTheUsersAlone) {
    // The common mask 022 would let others read new files, so restricted files can only be the
    // program's doing. The old mask is put back at the end for the tests that follow.
    const mode_t previous = ::umask(022);
    create_files_for_owner_only();
    {
        // Used in place of the fixture, which would create its folders and database before the
        // call above.
        TempData data;
        ensure_user_folders();
        create_database();
        // An attachment chosen from a file everyone can read.
        QTemporaryDir outside;
        const QString source = QDir(outside.path()).filePath("lease.pdf");
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("lease");
        }
        // Sets mode 0644 on the source, so a copy that simply took over its permissions would be
        // found by the check.
        ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
        const QString copy = QDir(data_subfolder("contracts_files"))
                                 .filePath(stored_copy_name(source, "", "c", "u"));
        ASSERT_EQ(copy_keeping_times(source, copy), QString());
        {
            ReplacementFile exported(QDir(get_reports_folder()).filePath("report.pdf"));
            ASSERT_TRUE(exported.open());
            exported.file().write("%PDF");
            ASSERT_TRUE(exported.commit());
        }
        const QString backup = create_backup();
        const QString archive = create_full_backup();
        // Without the live copy the restore has to write the attachment anew, which puts unpacked
        // files under the check as well.
        ASSERT_TRUE(QFile::remove(copy));
        restore_full_backup(archive);
        restore_backup(backup);
        EXPECT_EQ(reachable_by_others(data.path()), QStringList());

        // A folder others could read (an older version, a copy by hand) is tightened once.
        ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(database_file()).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(get_backups_folder()).constData(), 0755), 0);
        // Counts what was changed: the root, the database and the backups folder loosened just
        // above. The second call returns 0 because nothing is left to tighten.
        EXPECT_EQ(restrict_data_folder_to_owner(data.path()), 3);
        EXPECT_EQ(reachable_by_others(data.path()), QStringList());
        EXPECT_EQ(restrict_data_folder_to_owner(data.path()), 0);
    }
    ::umask(previous);
}

// Files this process writes cannot grow past `bytes` while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Passing the limit raises SIGXFSZ, which ends the process by default. Once the signal is
        // ignored, the write fails with an error that the program can handle.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = nullptr;
};

TEST_F(ArchiveTest, FullDiskWhileUnpackingSaysWhyAndChangesNothing) {
    write_file("Receipts/large.pdf", binary(8, 3 * 1024 * 1024));
    const QString archive = create_full_backup();
    // The file must be missing from the live folder, so that the restore has something large to
    // bring back. At 3 MB it passes the 1 MB limit set below, while the fixture's largest file has
    // 120000 bytes.
    QFile::remove(data_path("Receipts/large.pdf"));
    const LiveState before = LiveState::now();
    QString text;
    {
        // Lives only for the restore, so the limit is lifted before the states are read and
        // compared.
        const FileSizeLimit full_disk(1024 * 1024);
        text = restore_error(archive);
    }
    EXPECT_TRUE(text.startsWith("Η επαναφορά δεν έγινε· η βάση και οι φάκελοι δεν άλλαξαν.\n"
                                "Δεν ήταν δυνατή η αποθήκευση:\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Receipts/large.pdf")) << text.toStdString();
    // "Unknown error" is Qt's text for a device on which no error was recorded. The user has to
    // get the system's real reason instead.
    EXPECT_FALSE(text.contains("Unknown error")) << text.toStdString();
    EXPECT_GE(text.split('\n').size(), 4) << text.toStdString();
    expect_same(before, LiveState::now(), true);
}

// Copies the folder `from` with everything in it into the existing folder `to`.
void copy_tree(const QString& from, const QString& to) {
    // Takes the whole data folder, the database and the backups included, so that the copy can
    // serve as a data folder of its own.
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    const QDir base(from);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = QDir(to).filePath(base.relativeFilePath(path));
        if (entries.fileInfo().isDir())
            QDir().mkpath(target);
        else {
            // Creates the parents here as well, so it does not matter whether the iterator names a
            // folder before the files in it.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
    }
}

// Compares rows, not the bytes of the database as LiveState does: two restores made in different
// folders have to agree in content but need not give identical files. The backups are left out and
// checked on their own.
struct DataState {
    QStringList rows;
    QMap<QString, QByteArray> folders;
    bool operator==(const DataState& other) const {
        return rows == other.rows && folders == other.folders;
    }
    static DataState now() { return {database_rows(), folder_state()}; }
};

TEST_F(ArchiveTest, RestoreKilledAtAnyWriteIsFinishedOrUndoneAtTheNextStart) {
    const QString archive = m_data->file("kept.zip");
    // Moved out of the backups folder, so that any archive found there later was made by the
    // restore under test.
    ASSERT_TRUE(QFile::rename(create_full_backup(), archive));
    // A live state that differs from the archive in every way a restore handles.
    write_file("contracts_files/lease.pdf", "a different lease");
    QDir(data_path("contracts_files/scans")).removeRecursively();
    QDir(data_path("Receipts")).removeRecursively();
    execute("INSERT INTO tenants (full_name) VALUES ('Νέος')");
    // Kept because each TempData below moves the app root to its own folder. The live state is
    // copied from here for every attempt.
    const QString original = get_app_root();
    const DataState before = DataState::now();

    DataState restored;
    {
        // An undisturbed restore in a copy of the folder gives the end state against which the
        // interrupted ones are measured.
        TempData complete;
        copy_tree(original, complete.path());
        restore_full_backup(archive);
        restored = DataState::now();
    }
    // If both states were equal, the loop could not tell a finished restore from an undone one.
    ASSERT_FALSE(restored == before);

    int finished = 0;
    int undone = 0;
    for (int kill_at = 1;; ++kill_at) {
        SCOPED_TRACE(kill_at);
        TempData attempt;
        copy_tree(original, attempt.path());
        QFile::remove(attempt.file("kept.zip"));
        // The child inherits the app root and works in the same folder as this process, but its
        // death leaves the test running. The parent sees the result only through the files on the
        // disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set after the fork, so the parent's own writes are never the ones that kill.
            kill_at_archive_write(kill_at);
            try {
                restore_full_backup(archive);
            } catch (...) {
                _exit(2);
            }
            // _exit skips the destructors. An ordinary return would let the child's copy of
            // `attempt` delete the folder that the parent is about to examine, and would carry on
            // with the test in two processes.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that was not killed had fewer writes than kill_at, so every write has been
        // tried. It must then have exited with 0; 2 would mean that the restore threw.
        if (!WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
        // The next start.
        remove_unfinished_copies();
        remove_unfinished_archive_work();
        remove_left_files();
        // Read only after the three calls above, since a restore that was cut short is finished or
        // undone by them.
        const DataState after = DataState::now();
        if (after == before) {
            ++undone;
            // After an undone restore its safety copies serve no purpose and would only look like
            // real backups.
            EXPECT_EQ(QDir(get_backups_folder())
                          .entryList({"CasovelOne_before_restore_*"}, QDir::Files | QDir::Hidden),
                      QStringList());
        } else {
            EXPECT_TRUE(after == restored) << "neither as before nor fully restored";
            ++finished;
        }
        EXPECT_EQ(leftovers_in_data_folder(), QStringList());
        EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part*"}, QDir::Files | QDir::Hidden),
                  QStringList());
        ASSERT_LT(kill_at, 60);
    }
    // Killed while unpacking or writing the safety archive: as before; once the live folders
    // began to change (3 folders, 4 files, the database): finished.
    EXPECT_EQ(finished, 8);
    EXPECT_GT(undone, 0);
}
#endif

// SQLite's and libzip's English texts reach the landlord after a sentence in the interface
// language; texts that say it well enough (a refused record) stay alone.
TEST_F(ArchiveTest, LibraryTextsComeAfterASentenceInTheInterfaceLanguage) {
    static const struct {
        // May be an extended code, whose low byte is the primary one: SQLITE_IOERR_WRITE is 778,
        // that is 10 + 3 * 256, and has to find the sentence for disk errors all the same.
        int code;
        const char* text;
        const char* greek;
        const char* english;
    } sqlite_cases[] = {
        {SQLITE_FULL, "database or disk is full",
         "Ο δίσκος είναι γεμάτος· ελευθέρωσε χώρο και δοκίμασε ξανά.",
         "The disk is full; free some space and try again."},
        {SQLITE_BUSY, "database is locked",
         "Η βάση δεδομένων χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα· δοκίμασε ξανά σε "
         "λίγο.",
         "The database is in use by another program right now; try again in a moment."},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database",
         "Το αρχείο ή ο φάκελός του δεν επιτρέπει εγγραφή.",
         "The file or its folder cannot be written to."},
        {SQLITE_IOERR_WRITE, "disk I/O error",
         "Σφάλμα ανάγνωσης ή εγγραφής στον δίσκο (ίσως είναι γεμάτος ή αποσυνδέθηκε).",
         "A read or write error on the disk (it may be full or disconnected)."},
        {SQLITE_NOTADB, "file is not a database",
         "Το αρχείο είναι κατεστραμμένο ή δεν είναι βάση δεδομένων.",
         "The file is damaged or is not a database."},
    };
    for (const char* language : {"el", "en"}) {
        set_language(language);
        const bool greek = QString(language) == "el";
        for (const auto& c : sqlite_cases) {
            // The library's own text follows on a second line, unchanged in either language, so it
            // can still be searched for or passed on.
            const QString expected = QString::fromUtf8(greek ? c.greek : c.english) + "\n" + c.text;
            EXPECT_EQ(explained_sqlite_error(c.code, c.text), expected) << c.text;
            // The page error boxes show a database failure this way.
            EXPECT_EQ(DbError(c.text, c.code).message(), expected) << c.text;
        }
        EXPECT_EQ(explained_zip_error(ZIP_ER_NOZIP, "Not a zip archive"),
                  QString(greek ? "Το αρχείο δεν είναι αρχείο ZIP."
                                : "The file is not a ZIP "
                                  "archive.") +
                      "\nNot a zip archive");
    }
    set_language("el");
    // The constraint message already names the table and the column, so it gets no sentence in
    // front of it.
    EXPECT_EQ(
        DbError("UNIQUE constraint failed: properties.code", SQLITE_CONSTRAINT_UNIQUE).message(),
        "UNIQUE constraint failed: properties.code");

    // An archive that only begins like one.
    const QString fake = m_data->file("fake.zip");
    // Has the signature of a first entry but no directory at the end. Two explanations are
    // accepted, as libzip may call such a file either no ZIP at all or a damaged one.
    write_raw(fake, QByteArray("PK\x03\x04", 4) + QByteArray(5000, 'x'));
    const QString text = restore_error(fake);
    EXPECT_TRUE(text.contains("Το αρχείο είναι κατεστραμμένο ή ελλιπές.\nΤο αρχείο δεν είναι "
                              "αρχείο ZIP.\nNot a zip archive") ||
                text.contains("Το αρχείο είναι κατεστραμμένο ή ελλιπές.\nΤο αρχείο ZIP είναι "
                              "κατεστραμμένο ή ελλιπές.\n"))
        << text.toStdString();
}

TEST_F(ArchiveTest, UnfinishedWorkIsRemovedAtStart) {
    // The folder has contents, so removing it has to work through everything below it.
    QDir().mkpath(data_path(".CasovelOne_restore_abc123/files/Receipts"));
    write_file(".CasovelOne_restore_abc123/files/Receipts/x.pdf", "x");
    write_file("Backups/CasovelOne_backup_20261215_090507.zip.part.Xy12ab", "x");
    write_file("Backups/CasovelOne_backup_20261215_090506.zip", "kept");
    // Counts the work folder as one, however much it holds, and the partial archive as the other.
    // The finished archive, without ".part" in its name, is not touched.
    EXPECT_EQ(remove_unfinished_archive_work(), 2);
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
    EXPECT_EQ(backups_listing(), QStringList({"CasovelOne_backup_20261215_090506.zip"}));
}

} // namespace
