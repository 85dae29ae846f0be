// The language of a first start: a new data folder follows the desktop's language (Greek for
// a Greek system locale, English for any other) and an existing database keeps its setting.
// Each start runs in a child process of this test with its own LANG, as a desktop starts it.

#include "support/temp_data.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const char* const START_FOLDER = "CASOVEL_START_FOLDER";

// The start-up's steps on the data store, then the interface language they leave.
TEST(StartupChild, PreparesTheDataStore) {
    const QString folder = qEnvironmentVariable(START_FOLDER);
    if (folder.isEmpty())
        GTEST_SKIP() << "started by the StartupLanguage tests only";
    core::set_app_root(folder);
    core::ensure_user_folders();
    core::create_database();
    core::set_language(core::get_setting("language", "el"));
    std::printf("interface language: %s\n", qPrintable(core::get_language()));
}

// This test program's own file, to start it again as the child.
QString own_program() {
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return QString::fromWCharArray(path);
#else
    return QFileInfo("/proc/self/exe").canonicalFilePath();
#endif
}

// Starts on `folder` under the desktop locale `lang`; the interface language, or the failure.
QString start_in(const QString& folder, const QString& lang) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("LANG", lang);
    environment.insert(START_FOLDER, folder);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(own_program(), {"--gtest_filter=StartupChild.*"});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return "failed: " + QString::fromLocal8Bit(process.readAllStandardError());
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression("interface language: (\\w+)").match(output);
    return match.hasMatch() ? match.captured(1) : "no answer: " + output;
}

QString stored_language(const QString& folder) {
    core::reset_database_file();
    core::set_app_root(folder);
    const QString language = core::get_setting("language", "?");
    core::reset_database_file();
    return language;
}

} // namespace

TEST(StartupLanguage, AnEmptyFolderFollowsTheDesktop) {
    const struct {
        const char* lang;
        const char* language;
    } cases[] = {
        {"el_GR.UTF-8", "el"},
        {"el_GR", "el"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"en_US.UTF-8", "en"},
        {"de_DE.UTF-8", "en"},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        EXPECT_EQ(start_in(folder.path(), c.lang), c.language) << c.lang;
        EXPECT_EQ(stored_language(folder.path()), c.language) << c.lang;
    }
}

TEST(StartupLanguage, AnExistingFileKeepsItsSetting) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(start_in(folder.path(), "C"), "en");
    // The same folder on a Greek desktop: still English, as the landlord chose.
    EXPECT_EQ(start_in(folder.path(), "el_GR.UTF-8"), "en");
    EXPECT_EQ(stored_language(folder.path()), "en");

    QTemporaryDir greek;
    ASSERT_TRUE(greek.isValid());
    ASSERT_EQ(start_in(greek.path(), "el_GR.UTF-8"), "el");
    EXPECT_EQ(start_in(greek.path(), "C"), "el");
}
