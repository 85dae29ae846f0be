// Backups that survive a lost disk: the copy in the second folder (and the message when that
// folder is missing), the keeping rule, and the figures the restore question gives.

#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "core/files/backup_keeping.h"
#include "base/clock.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Runs one statement and reads the new row's id from the same Connection object, so the id belongs
// to that insert. Only the contract insert in SetUp uses the returned value; the other callers
// ignore it.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

// Reads without the Text flag, so line endings are not translated and two files compare byte for
// byte.
QByteArray bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Builds the file name a backup made at the given time is expected to carry: at(2026, 6, 6, 8)
// gives CasovelOne_backup_20260606_080000.db. Year, month, day and time are zero padded from
// largest to smallest, so sorting names as text also sorts them by time.
QString name_at(const QDateTime& when, const char* extension = "db") {
    return QStringLiteral("CasovelOne_backup_%1.%2")
        .arg(when.toString("yyyyMMdd_HHmmss"), QString::fromLatin1(extension));
}

// The default hour matches the clock set in SetUp, so at(2026, 6, 15) is the moment a backup is
// made unless a test moves the clock.
QDateTime at(int year, int month, int day, int hour = 10) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Gives each test a small database with one property, one tenant, one contract and one payment,
// under a fixed clock. The counts and texts expected below depend on exactly these rows.
class BackupKeepingTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_now(at(2026, 6, 15));
        run("INSERT INTO properties (code, property_type, address, created_at) VALUES ('A1', "
            "'apartment', 'Ερμού 5', '2025-12-01 10:00:00')");
        run("INSERT INTO tenants (full_name, created_at) VALUES ('Ζωή', '2025-12-01 10:00:00')");
        // The literal ids 1 and 1 rely on the property and tenant above being the first rows of
        // their tables. The contract's own id is kept for the payments that refer to it.
        contract = run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, created_at) VALUES (1, 1, '01/01/2026', '31/12/2027', 500, "
                       "'2025-12-01 10:00:00')");
        // Its created_at, 5 January 2026, is later than the December 2025 stamps of the other
        // rows, which makes this payment the newest entry the restore question has to name.
        run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, created_at) "
            "VALUES (?, '05/01/2026', 500, '01/2026', '2026-01-05 08:30:00')",
            {contract});
    }

    // Adds three payments and one expense. It has to run after a backup is taken, so that these
    // rows exist in the current database but not in the backup.
    void add_later_records() {
        for (const char* month : {"02/2026", "03/2026", "04/2026"})
            run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                "VALUES (?, '05/02/2026', 500, ?)",
                {contract, QString(month)});
        run("INSERT INTO expenses (property_id, expense_date, category, amount) "
            "VALUES (1, '01/03/2026', 'Λοιπά', 20)");
    }

    qint64 contract = 0;
};

} // namespace

TEST(BackupKeepingRule, KeepsTheNewestTenAndOnePerMonthForAYear) {
    // Today 15/06/2026: twelve backups this month, one on the 1st of each earlier month back
    // to January 2025, and two in May 2025 (outside the twelve months).
    QVector<BackupFile> backups;
    for (int day = 1; day <= 12; ++day)
        backups.append({name_at(at(2026, 6, day)), at(2026, 6, day)});
    // Steps back from May 2026 (1) to January 2025 (17), one backup at 09:00 on the first of each
    // month.
    for (int back = 1; back <= 17; ++back) {
        const QDate month = QDate(2026, 6, 1).addMonths(-back);
        backups.append({name_at(QDateTime(month, QTime(9, 0))), QDateTime(month, QTime(9, 0))});
    }
    // A second backup for July 2025, the oldest month still inside the twelve, so the rule has to
    // choose between the 1st and the 20th.
    backups.append({name_at(at(2025, 7, 20)), at(2025, 7, 20)});
    // An entry with no valid time. It is absent from the expected list, so the rule must leave
    // such files alone.
    backups.append({"not_a_backup.db", QDateTime()});

    QStringList removed = backups_beyond_rule(backups, QDate(2026, 6, 15));
    // Both lists are sorted before comparing, so the order in which the rule returns names does
    // not matter.
    removed.sort();
    QStringList expected;
    // June 2026: the newest ten (3rd to 12th) stay; the 1st and 2nd go, the month being kept
    // by its newest.
    expected << name_at(at(2026, 6, 1)) << name_at(at(2026, 6, 2));
    // July 2025 keeps its newest (the 20th); the 1st goes.
    expected << name_at(QDateTime(QDate(2025, 7, 1), QTime(9, 0)));
    // Before July 2025 (the twelve months are July 2025 to June 2026) everything goes.
    for (int back = 12; back <= 17; ++back) {
        const QDate month = QDate(2026, 6, 1).addMonths(-back);
        expected << name_at(QDateTime(month, QTime(9, 0)));
    }
    expected.sort();
    // Nine of the 31 entries go: two from June 2026, one from July 2025 and six from January to
    // June 2025. August 2025 to May 2026 have a single backup each, which stays as its month's
    // newest.
    EXPECT_EQ(removed, expected);

    // A lone old backup is never removed: the newest ten are always kept.
    EXPECT_TRUE(backups_beyond_rule({{name_at(at(2019, 1, 1)), at(2019, 1, 1)}}, QDate(2026, 6, 15))
                    .isEmpty());
}

TEST(BackupKeepingRule, ReadsTheStampOfTheProgramsNamesOnly) {
    // A suffix such as -2 after the stamp and either extension are accepted. Another prefix, a
    // trailing .part or a shortened stamp must give a null QDateTime, which keeps those files out
    // of the dated backups.
    const struct {
        const char* name;
        QDateTime made;
    } cases[] = {
        {"CasovelOne_backup_20260615_101500.db", QDateTime(QDate(2026, 6, 15), QTime(10, 15))},
        {"CasovelOne_backup_20260615_101500-2.zip", QDateTime(QDate(2026, 6, 15), QTime(10, 15))},
        {"CasovelOne_before_restore_20260615_101500.db", QDateTime()},
        {"CasovelOne_backup_20260615_101500.db.part", QDateTime()},
        {"CasovelOne_backup_2026.db", QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup_time_from_name(c.name), c.made) << c.name;
}

TEST_F(BackupKeepingTest, EveryBackupIsAlsoWrittenToTheSecondFolder) {
    QTemporaryDir stick;
    // The folder is read from the settings, so it has to be stored before finish_backup runs.
    set_setting("second_backup_folder", stick.path());
    const QString backup = create_backup();
    const BackupCopies copies = finish_backup(backup);
    EXPECT_TRUE(copies.missing.isEmpty()) << copies.missing.toStdString();
    EXPECT_EQ(copies.second_copy, QDir(stick.path()).filePath(QFileInfo(backup).fileName()));
    EXPECT_EQ(bytes(copies.second_copy), bytes(backup));
    EXPECT_TRUE(backup_copies_text(copies).contains(QDir::toNativeSeparators(copies.second_copy)));

    const QString archive = create_full_backup();
    const BackupCopies archive_copies = finish_backup(archive);
    EXPECT_EQ(bytes(archive_copies.second_copy), bytes(archive));
    // One database file and one archive, with nothing else left behind by the copying.
    EXPECT_EQ(QDir(stick.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(BackupKeepingTest, AMissingSecondFolderIsNamedAndNeverCreated) {
    QTemporaryDir parent;
    // The parent exists but USB inside it does not, so a folder created by mistake would show up
    // in the check below.
    const QString stick = QDir(parent.path()).filePath("USB");
    set_setting("second_backup_folder", stick);
    const QString backup = create_backup();
    const BackupCopies copies = finish_backup(backup);
    EXPECT_TRUE(copies.second_copy.isEmpty());
    EXPECT_TRUE(copies.missing.startsWith("Ο δεύτερος φάκελος αντιγράφων δεν βρέθηκε: " +
                                          QDir::toNativeSeparators(stick)))
        << copies.missing.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_TRUE(QFileInfo::exists(backup));
}

TEST_F(BackupKeepingTest, TheRuleRunsInBothFoldersAfterABackup) {
    QTemporaryDir stick;
    set_setting("second_backup_folder", stick.path());
    // Twenty older database backups in each folder, one a day in June, and one full archive
    // that the database backups' rule never touches.
    for (const QString& folder : {get_backups_folder(), stick.path()}) {
        for (int day = 1; day <= 14; ++day) {
            // Made at 08:00 on the 1st to the 14th, so all fourteen are older than the new backup
            // of the 15th at 10:00. Each QFile closes at the end of its pass, which writes the
            // data out.
            QFile file(QDir(folder).filePath(name_at(at(2026, 6, day, 8))));
            file.open(QIODevice::WriteOnly);
            file.write("old");
        }
        // Older than every database backup here, so it would be among the first removed if
        // archives were counted with them. It stays empty because only its existence is checked.
        QFile archive(QDir(folder).filePath(name_at(at(2026, 6, 1, 7), "zip")));
        archive.open(QIODevice::WriteOnly);
    }
    const QString backup = create_backup();
    const BackupCopies copies = finish_backup(backup);
    // Fifteen of June: the newest ten stay (the new one and the 6th to the 14th).
    EXPECT_EQ(copies.removed.size(), 10);
    for (const QString& folder : {get_backups_folder(), stick.path()}) {
        // Sorted by name, the oldest remaining backup comes first, which must be the one of the
        // 6th.
        const QStringList left =
            QDir(folder).entryList({"CasovelOne_backup_*.db"}, QDir::Files, QDir::Name);
        EXPECT_EQ(left.size(), 10);
        EXPECT_EQ(left.first(), name_at(at(2026, 6, 6, 8)));
        EXPECT_TRUE(left.contains(QFileInfo(backup).fileName()));
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(name_at(at(2026, 6, 1, 7), "zip"))));
    }
    EXPECT_TRUE(backup_copies_text(copies).contains("Αφαιρέθηκαν 10 παλαιότερα αντίγραφα"));
}

TEST_F(BackupKeepingTest, TheRestoreQuestionNamesTheDateTheNewestEntryAndWhatWouldBeLost) {
    // Both backups are made under a March clock, then the clock moves to June before the later
    // rows are added. The preview must therefore report the backup's own time, not the current
    // one.
    set_now(at(2026, 3, 1, 9));
    const QString backup = create_backup();
    const QString archive = create_full_backup();
    set_now(at(2026, 6, 15));
    add_later_records();

    // The plain database file and the full archive must give the same figures.
    for (const QString& path : {backup, archive}) {
        SCOPED_TRACE(path.toStdString());
        const RestorePreview preview = preview_restore(path);
        EXPECT_TRUE(preview.readable);
        EXPECT_EQ(preview.made, at(2026, 3, 1, 9));
        EXPECT_EQ(preview.payments, 3);
        EXPECT_EQ(preview.expenses, 1);
        EXPECT_EQ(preview.contracts, 0);
        EXPECT_EQ(preview.tenants, 0);
        EXPECT_TRUE(preview.newest_entry.startsWith("Πληρωμή #1 · 01/2026 · 500,00 €"))
            << preview.newest_entry.toStdString();
        const QString question = restore_question_text(preview, path == archive);
        EXPECT_TRUE(question.startsWith("Αντίγραφο της 01/03/2026 09:00.\n\nΝεότερη καταχώρηση: "
                                        "Πληρωμή #1"))
            << question.toStdString();
        // Matching the whole paragraph between its blank lines also shows that kinds with a count
        // of zero, here contracts and tenants, are left out of the sentence.
        EXPECT_TRUE(question.contains(
            "\n\n3 πληρωμές, 1 έξοδο καταχωρήθηκαν μετά από αυτό και θα χαθούν.\n\n"));
        EXPECT_TRUE(question.endsWith("Να συνεχίσω;"));
    }
    // The preview read a copy: the current database still has everything.
    EXPECT_EQ(get_connection().scalar("SELECT COUNT(*) FROM payments").toInt(), 4);

    // This backup is taken after the later rows were added, so it holds everything the current
    // database does and nothing would be lost.
    const RestorePreview same = preview_restore(create_backup());
    EXPECT_EQ(same.payments + same.expenses, 0);
    EXPECT_TRUE(restore_question_text(same, false)
                    .contains("Το τρέχον αρχείο δεν έχει εγγραφές που λείπουν από αυτό."));

    QFile junk(m_data->file("junk.db"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a database");
    // Closed explicitly because the object is still in scope when the preview opens the file, and
    // buffered bytes might not be on disk yet.
    junk.close();
    EXPECT_FALSE(preview_restore(junk.fileName()).readable);
}
