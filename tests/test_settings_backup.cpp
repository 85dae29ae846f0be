#include "support/temp_data.h"

#include "core/backup.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace core;
using testing_support::DatabaseTest;

namespace {
QString updated_at(const QString& key) {
    Connection connection = get_connection();
    return connection.scalar("SELECT updated_at FROM app_settings WHERE setting_key = ?", {key})
        .toString();
}
} // namespace

using SettingsTest = DatabaseTest;

TEST_F(SettingsTest, ReadingFallsBackOnlyForAbsentKeys) {
    EXPECT_EQ(get_setting("owner_name", "fallback"), "fallback");
    EXPECT_FALSE(get_setting("owner_name").has_value());
    EXPECT_EQ(get_setting("last_backup", "fallback"), "");
    set_setting("expiry_notification_days", 30);
    EXPECT_EQ(get_setting("expiry_notification_days", ""), "30");
    set_setting("ratio", 2.5);
    EXPECT_EQ(get_all_settings().value("ratio"), "2.5");
}

TEST_F(SettingsTest, WritingTwiceKeepsOneRowWithNewerStamp) {
    {
        Connection connection = get_connection();
        connection.run("INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                       "VALUES ('owner_name', 'a', '2000-01-01 00:00:00')");
    }
    set_setting("owner_name", "Γιώργος");
    EXPECT_EQ(get_setting("owner_name", ""), "Γιώργος");
    EXPECT_GT(updated_at("owner_name"), "2000-01-01 00:00:00");
    Connection connection = get_connection();
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM app_settings WHERE setting_key = ?",
                                {"owner_name"}).toInt(), 1);
}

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
    update_bank_link(999, "nothing", "x");
    delete_bank_link(999);
    links = get_bank_links();
    EXPECT_EQ(links[2].name, "c");
    EXPECT_EQ(links[2].url, "https://c");
    delete_bank_link(id);
    EXPECT_EQ(get_bank_links().size(), 3);
}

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

TEST_F(BackupTest, BackupIsNamedByTheClockAndRecordsLastBackup) {
    set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
    const QString path = create_backup();
    EXPECT_EQ(QFileInfo(path).fileName(), "CasovelOne_backup_20261215_090507.db");
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(get_backups_folder()).absoluteFilePath());
    EXPECT_EQ(get_setting("last_backup", ""), "15/12/2026 09:05");
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(),
              QFileInfo(database_file()).lastModified().toSecsSinceEpoch());
    // Within the same second the second copy replaces the first.
    EXPECT_EQ(create_backup(), path);
}

TEST_F(BackupTest, RestoreRefusesFilesThatAreNotOurDatabase) {
    set_setting("owner_name", "current");
    const QString pdf = m_data->file("letter.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 not a database");
    file.close();
    const QString empty = m_data->file("empty.db");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString foreign = m_data->file("foreign.db");
    { Connection connection(foreign); connection.exec("CREATE TABLE notes (x TEXT)"); }

    for (const QString& source : {pdf, empty, foreign, m_data->file("missing.db")}) {
        EXPECT_THROW(restore_backup(source), BackupError) << source.toStdString();
        EXPECT_EQ(get_setting("owner_name", ""), "current");
    }
    EXPECT_TRUE(QDir(get_backups_folder()).entryList(QDir::Files).isEmpty());
    try {
        restore_backup(m_data->file("missing.db"));
    } catch (const BackupError& error) {
        EXPECT_TRUE(error.message().contains("missing.db"));
    }
}

TEST_F(BackupTest, RestoreOfARealBackupKeepsASafetyCopy) {
    set_setting("owner_name", "before");
    set_now(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    const QString backup = create_backup();
    set_setting("owner_name", "after");
    set_now(QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0)));
    const QString safety = restore_backup(backup);
    EXPECT_EQ(QFileInfo(safety).fileName(), "CasovelOne_before_restore_20261215_110000.db");
    EXPECT_EQ(get_setting("owner_name", ""), "before");
    Connection copy(safety);
    EXPECT_EQ(copy.scalar("SELECT setting_value FROM app_settings WHERE setting_key = ?",
                          {"owner_name"}).toString(), "after");
}

TEST_F(BackupTest, RestoringTheDatabaseOntoItselfFailsAndKeepsIt) {
    set_setting("owner_name", "same");
    EXPECT_THROW(restore_backup(database_file()), BackupError);
    EXPECT_EQ(get_setting("owner_name", ""), "same");
}

TEST(BackupWithoutDatabase, RestoreCopiesInWithoutSafetyCopy) {
    testing_support::TempData data;
    create_database();
    set_setting("owner_name", "restored");
    const QString backup = create_backup();
    QFile::remove(database_file());
    EXPECT_EQ(restore_backup(backup), QString());
    EXPECT_EQ(get_setting("owner_name", ""), "restored");
}

TEST(FileHelpers, SafeStemKeepsLettersDigitsDashAndUnderscore) {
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

TEST(FileHelpers, CopyKeepsTimesAndDeletionStaysInsideItsFolder) {
    testing_support::TempData data;
    const QString folder = data_subfolder("properties_files");
    const QString outside = data.file("outside.txt");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)),
                     QFileDevice::FileModificationTime);
    file.close();

    const QString copy = QDir(folder).filePath("copy.txt");
    EXPECT_EQ(copy_keeping_times(outside, copy), QString());
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(outside).lastModified());
    EXPECT_FALSE(copy_keeping_times(data.file("missing.txt"), copy).isEmpty());

    // A link inside the folder that points outside, a path climbing out, an absolute path
    // elsewhere: none of them removes the file outside.
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath("link.txt")));
    for (const QString& stored : {QString("properties_files/link.txt"),
                                  QString("properties_files/../outside.txt"), outside})
        EXPECT_FALSE(delete_file_inside(stored, folder)) << stored.toStdString();
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(delete_file_inside("properties_files/copy.txt", folder));
    EXPECT_FALSE(QFile::exists(copy));
}
