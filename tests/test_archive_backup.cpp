#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/clock.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <zip.h>

#include <optional>

using namespace core;
using testing_support::DatabaseTest;

namespace {

QString data_path(const QString& relative) {
    return QDir(get_app_root()).filePath(relative);
}

void write_file(const QString& relative, const QByteArray& content) {
    const QString path = data_path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every folder and file of the archived folders, with the files' bytes.
QMap<QString, QByteArray> folder_state() {
    QMap<QString, QByteArray> state;
    const QDir root(get_app_root());
    for (const QString& folder : archived_folders()) {
        if (!QFileInfo(root.filePath(folder)).isDir())
            continue;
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
        Statement names(connection,
                        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (names.step())
            tables << names.text(0);
    }
    QStringList rows;
    for (const QString& table : tables) {
        const QString sql =
            table == "app_settings"
                ? QString("SELECT setting_key, setting_value FROM app_settings WHERE "
                          "setting_key <> 'last_backup' ORDER BY setting_key")
                : QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(table);
        Statement statement(connection, sql);
        while (statement.step()) {
            QStringList values;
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
    return QDir(get_backups_folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList leftovers_in_data_folder() {
    return QDir(get_app_root())
        .entryList({".CasovelOne_restore_*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

qint64 execute(const QString& sql, std::initializer_list<QVariant> values = {}) {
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
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + seed) % 256));
    return bytes;
}

struct Item {
    QString name;
    QByteArray content;
    std::optional<quint32> unix_mode = std::nullopt;
    bool directory = false;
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
            zip_source_t* source =
                zip_source_buffer(zip, item.content.constData(), item.content.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(zip, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(source);
        }
        ASSERT_GE(index, 0) << zip_strerror(zip) << " " << item.name.toStdString();
        if (item.unix_mode)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             *item.unix_mode << 16);
        if (item.store)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

void write_raw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

quint32 little_endian(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

void put_little_endian(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Makes the headers of entry `name` say it expands to `size` bytes.
void claim_size(QByteArray& archive, const QByteArray& name, quint32 size) {
    int patched = 0;
    for (qsizetype at = 0; at + 46 < archive.size(); ++at) {
        const quint32 signature = little_endian(archive, at, 4);
        if (signature == 0x04034b50 &&
            archive.mid(at + 30, little_endian(archive, at + 26, 2)) == name) {
            put_little_endian(archive, at + 22, size);
            ++patched;
        } else if (signature == 0x02014b50 &&
                   archive.mid(at + 46, little_endian(archive, at + 28, 2)) == name) {
            put_little_endian(archive, at + 24, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
}

// The state a refused or failed restore must leave exactly as it was.
struct LiveState {
    QByteArray database;
    QMap<QString, QByteArray> folders;
    QStringList backups;

    static LiveState now() {
        return {read_file(database_file()), folder_state(), backups_listing()};
    }
};

void expect_same(const LiveState& before, const LiveState& after, bool with_backups) {
    EXPECT_TRUE(before.database == after.database) << "the database changed";
    EXPECT_EQ(before.folders.keys(), after.folders.keys());
    EXPECT_TRUE(before.folders == after.folders) << "a file changed";
    if (with_backups)
        EXPECT_EQ(before.backups, after.backups);
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
}

class ArchiveTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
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
        write_file("properties_files/energy_Α1.pdf", binary(1));
        write_file("properties_files/photo_σαλόνι.jpg", binary(2, 70000));
        write_file("contracts_files/lease.pdf", binary(3));
        write_file("contracts_files/scans/page 1.png", binary(4, 120000));
        write_file("Receipts/receipt_RC-20260105.pdf", binary(5));
        write_file("Receipts/empty.txt", QByteArray());
        QDir().mkpath(data_path("Receipts/2025"));
    }

    void TearDown() override {
        fail_archive_write_at(0);
        set_archive_free_space(std::nullopt);
    }

    // An archive of the current database with `items` beside it.
    QString archive_with_database(const QList<Item>& items, const QString& name = "crafted.zip") {
        QList<Item> all = {{"MyData.db", read_file(database_file())}};
        all += items;
        const QString path = m_data->file(name);
        write_zip(path, all);
        return path;
    }

    QString restore_error(const QString& archive) {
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
    const QStringList rows = database_rows();
    const QMap<QString, QByteArray> folders = folder_state();
    ASSERT_TRUE(folders.contains("Receipts/2025/"));
    ASSERT_EQ(folders.value("contracts_files/scans/page 1.png"), binary(4, 120000));

    for (const QString& folder : archived_folders())
        ASSERT_TRUE(QDir(data_path(folder)).removeRecursively());
    execute("DELETE FROM payments WHERE contract_id = ?", {m_contract});
    execute("DELETE FROM contracts WHERE id = ?", {m_contract});
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM contract_files").toInt(), 0);

    const ArchiveRestoreResult result = restore_full_backup(archive);
    EXPECT_EQ(database_rows(), rows);
    EXPECT_EQ(folder_state(), folders);
    EXPECT_EQ(result.files_restored, 6);
    EXPECT_EQ(result.renamed, QStringList());
    EXPECT_EQ(QFileInfo(result.safety_archive).fileName(),
              "CasovelOne_before_restore_20261215_090507.zip");
    EXPECT_TRUE(QFileInfo(result.safety_database)
                    .fileName()
                    .startsWith("CasovelOne_before_restore_20261215_090507"));
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
    EXPECT_EQ(QDir(get_backups_folder()).entryList({"*.part*"}, QDir::Files | QDir::Hidden),
              QStringList());

    // The same archive again finds every file in place and changes none.
    const ArchiveRestoreResult again = restore_full_backup(archive);
    EXPECT_EQ(again.files_restored, 0);
    EXPECT_EQ(folder_state(), folders);
    EXPECT_EQ(database_rows(), rows);
}

TEST_F(ArchiveTest, SafetyArchiveHoldsTheStateBeforeTheRestore) {
    const QString archive = create_full_backup();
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
    EXPECT_EQ(folder_state(), folders_before);
}

TEST_F(ArchiveTest, ArchivesWithEntriesOutsideTheFoldersAreRefusedWithNothingChanged) {
    constexpr quint32 link_mode = 0120777;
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
        const QString archive = archive_with_database(
            {{"contracts_files/fine.pdf", "fine"}, refused.item}, "refused.zip");
        const LiveState before = LiveState::now();
        const QString text = restore_error(archive);
        EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(refused.shown)) << text.toStdString();
        expect_same(before, LiveState::now(), true);
        EXPECT_FALSE(QFileInfo::exists(data_path("contracts_files/fine.pdf")));
        EXPECT_FALSE(QFileInfo::exists(QDir(get_app_root()).filePath("../evil")));
    }
}

TEST_F(ArchiveTest, DamagedOrForeignArchivesAreRefusedWithNothingChanged) {
    const QString good = create_full_backup();
    const QByteArray bytes = read_file(good);
    const QString half = m_data->file("half.zip");
    write_raw(half, bytes.left(bytes.size() / 2));
    const QString cut_end = m_data->file("cut_end.zip");
    write_raw(cut_end, bytes.left(bytes.size() - 10));

    const QString no_database = m_data->file("no_database.zip");
    write_zip(no_database, {{"contracts_files/lease.pdf", binary(3)}});
    const QString foreign = m_data->file("foreign.zip");
    {
        const QString notes = m_data->file("notes.db");
        Connection connection(notes);
        connection.exec("CREATE TABLE notes (x TEXT)");
    }
    write_zip(foreign, {{"MyData.db", read_file(m_data->file("notes.db"))}});
    const QString twice =
        archive_with_database({{"Receipts/a.pdf", "one"}, {"Receipts/A.pdf", "two"}}, "twice.zip");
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
        EXPECT_FALSE(QFileInfo::exists(data_path("contracts_files/new.pdf")));
    }
}

TEST_F(ArchiveTest, ZipBombsAreRefusedBeforeAnythingIsWritten) {
    // Twenty megabytes of zeros pack into a few kilobytes: no document does that.
    const QString bomb = archive_with_database(
        {{"Receipts/zeros.pdf", QByteArray(20 * 1024 * 1024, '\0')}}, "bomb.zip");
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
    claim_size(lying, "Receipts/small.pdf", 1000);
    write_raw(lying_path, lying);
    before = LiveState::now();
    text = restore_error(lying_path);
    EXPECT_TRUE(text.startsWith("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"))
        << text.toStdString();
    expect_same(before, LiveState::now(), true);

    // An archive larger than the free disk space is refused before it is unpacked.
    const QString archive = create_full_backup();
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
    write_file("contracts_files/lease-2.pdf", "unrelated");
    QFile::remove(data_path("contracts_files/scans/page 1.png"));
    write_file("properties_files/only_live.jpg", "kept");

    const ArchiveRestoreResult result = restore_full_backup(archive);
    EXPECT_EQ(result.renamed, QStringList({"contracts_files/lease-3.pdf"}));
    EXPECT_EQ(result.files_restored, 2);
    EXPECT_EQ(read_file(data_path("contracts_files/lease.pdf")), "a different lease");
    EXPECT_EQ(read_file(data_path("contracts_files/lease-2.pdf")), "unrelated");
    EXPECT_EQ(read_file(data_path("contracts_files/lease-3.pdf")), binary(3));
    EXPECT_EQ(read_file(data_path("contracts_files/scans/page 1.png")), binary(4, 120000));
    EXPECT_EQ(read_file(data_path("properties_files/only_live.jpg")), "kept");
    EXPECT_EQ(scalar("SELECT attachment_path FROM contracts WHERE id = ?", {m_contract}).toString(),
              "contracts_files/lease-3.pdf");
    // Records of files that were the same keep their paths.
    EXPECT_EQ(scalar("SELECT file_path FROM contract_files").toString(),
              "contracts_files/scans/page 1.png");
    EXPECT_EQ(scalar("SELECT energy_certificate_path FROM properties").toString(),
              "properties_files/energy_Α1.pdf");
}

TEST_F(ArchiveTest, FullBackupFailingPartWayLeavesNoArchive) {
    write_file("Receipts/large.pdf", binary(8, 2 * 1024 * 1024));
    const QStringList before = backups_listing();
    int failures = 0;
    for (int step = 1;; ++step) {
        fail_archive_write_at(step);
        try {
            const QString archive = create_full_backup();
            EXPECT_TRUE(QFileInfo::exists(archive));
            break;
        } catch (const BackupError&) {
            ++failures;
            EXPECT_EQ(backups_listing(), before) << "after failing write " << step;
        }
        ASSERT_LT(step, 20);
    }
    // The database snapshot, the archive's data half written, the final rename.
    EXPECT_EQ(failures, 3);
    fail_archive_write_at(0);

    // Stopped by the user half-way.
    const QStringList with_one = backups_listing();
    TaskProgress progress;
    qint64 last = -1;
    progress.set_listener([&](TaskProgress& now) {
        EXPECT_EQ(now.total(), 1000);
        EXPECT_GE(now.done(), last);
        last = now.done();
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
        if (stop_at == 0)
            progress.cancel();
        progress.set_listener([&](TaskProgress& now) {
            if (now.done() >= stop_at)
                now.cancel();
        });
        EXPECT_THROW(restore_full_backup(archive, &progress), TaskCancelled);
        expect_same(before, LiveState::now(), true);
    }
}

TEST_F(ArchiveTest, UnfinishedWorkIsRemovedAtStart) {
    QDir().mkpath(data_path(".CasovelOne_restore_abc123/files/Receipts"));
    write_file(".CasovelOne_restore_abc123/files/Receipts/x.pdf", "x");
    write_file("Backups/CasovelOne_backup_20261215_090507.zip.part.Xy12ab", "x");
    write_file("Backups/CasovelOne_backup_20261215_090506.zip", "kept");
    EXPECT_EQ(remove_unfinished_archive_work(), 2);
    EXPECT_EQ(leftovers_in_data_folder(), QStringList());
    EXPECT_EQ(backups_listing(), QStringList({"CasovelOne_backup_20261215_090506.zip"}));
}

} // namespace
