/*
 * Settles where the program keeps its data, creates the folders under that place on demand and
 * turns stored relative paths into absolute ones. Paths start from get_app_root(), which prefers
 * the override left by set_app_root() and otherwise keeps the first answer of
 * choose_data_folder(). The folder getters build on that root through ensure_folder(), whose
 * failures surface as FolderError with a translated reason. An override therefore has to be set
 * before folders are requested, since paths already handed out do not follow it.
 */
#include "base/paths.h"

#include "base/i18n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace core {
namespace {
// Empty means no override. Being a local static, the string exists at first use, whatever order
// other files' globals are built in.
QString& root_override() {
    static QString value;
    return value;
}

QString ensure_folder(const QString& path) {
    QDir dir(path);
    if (dir.exists())
        return QFileInfo(path).absoluteFilePath();
    // mkpath() reports only success or failure, so errno is cleared first; a value left by an
    // earlier call would otherwise be shown as the reason. If it stays 0, the message has no
    // system reason.
    errno = 0;
    if (!QDir().mkpath(path))
        throw FolderError(path, errno);
    return QFileInfo(path).absoluteFilePath();
}

// The nearest of `path` and its parents that exists but is no folder; empty when none is.
QString file_in_the_way(const QString& path) {
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    for (;;) {
        // The first existing path on the way up decides. For /data/a/b where /data/a is a file, b
        // does not exist, the next step finds /data/a and returns it.
        if (info.exists())
            return info.isDir() ? QString() : info.absoluteFilePath();
        const QString parent = info.absolutePath();
        // A root is its own parent, so the climb ends here instead of looping forever.
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
}

QString folder_error_text(const QString& folder, int system_error) {
    QString reason;
    // The disk is inspected each time the text is built, so message() can give a different reason
    // from what() if the obstacle has gone or appeared since.
    const QString file = file_in_the_way(folder);
    if (!file.isEmpty())
        reason =
            tr_text("Στη θέση του φακέλου υπάρχει αρχείο:") + " " + QDir::toNativeSeparators(file);
    else if (system_error != 0)
        reason = QString::fromLocal8Bit(std::strerror(system_error));
    QString text = folder_failure_text(folder);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}
} // namespace

// what() holds UTF-8 bytes; decode them with QString::fromUtf8() to keep the Greek text intact.
FolderError::FolderError(const QString& folder, int system_error)
    : std::runtime_error(folder_error_text(folder, system_error).toStdString()), m_folder(folder),
      m_system_error(system_error) {
}

QString FolderError::message() const {
    return folder_error_text(m_folder, m_system_error);
}

QString folder_failure_text(const QString& folder) {
    return tr_text("Δεν ήταν δυνατή η δημιουργία του φακέλου:") + " " +
           QDir::toNativeSeparators(folder);
}

QString application_id() {
    return QStringLiteral(CASOVEL_APPLICATION_ID);
}

QString user_data_folder() {
#ifdef Q_OS_WIN
    // The user's roaming application data folder (%APPDATA%), which Windows keeps with the
    // user's profile; Qt's own data location there is the local one, which stays on the machine.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral("AppData/Roaming"));
    return QDir(QDir::fromNativeSeparators(base)).absoluteFilePath(QStringLiteral("CasovelOne"));
#else
    // The generic location has no organisation or application name in it, so the result does not
    // depend on those being set in Qt.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("CasovelOne"));
#endif
}

QString installed_marker_name() {
    return QStringLiteral("CasovelOne.installed");
}

namespace {
bool folder_is_writable(const QFileInfo& folder) {
#ifdef Q_OS_WIN
    // Qt does not read a folder's access rights on Windows (Program Files looks writable to
    // it), so the folder is asked for a file of its own.
    QTemporaryFile probe(folder.absoluteFilePath() + QStringLiteral("/.casovelone_XXXXXX"));
    // The probe file is deleted when `probe` goes out of scope, so the check leaves nothing
    // behind.
    return probe.open();
#else
    return folder.isWritable();
#endif
}
} // namespace

QString choose_data_folder(const QString& executable_folder) {
    const QFileInfo folder(executable_folder);
    // For an executable in /usr/bin the prefix is /usr, and the entry looked for lies in
    // /usr/share/applications.
    const QDir prefix(folder.absoluteFilePath() + QStringLiteral("/.."));
    const bool installed =
        (folder.fileName() == QLatin1String("bin") &&
         prefix.exists(QStringLiteral("share/applications/") + application_id() + ".desktop")) ||
        QDir(folder.absoluteFilePath()).exists(installed_marker_name());
    // The write check comes last because on Windows it creates a file; an installed copy's folder
    // is not touched.
    if (!installed && folder.isDir() && folder_is_writable(folder))
        return folder.absoluteFilePath();
    return user_data_folder();
}

QString data_folder_refusal() {
    if (!root_override().isEmpty())
        return QString();
    const QString executable_folder =
        QCoreApplication::instance()
            ? QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
            : QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
    // A copy that keeps its data beside the executable does not depend on the home variables, so
    // they are not checked for it. The choice is worked out afresh here and does not fix the one
    // get_app_root() keeps.
    if (choose_data_folder(executable_folder) != user_data_folder())
        return QString();
    return relative_home_refusal();
}

QString relative_home_refusal() {
#ifdef Q_OS_UNIX
    for (const char* variable : {"XDG_DATA_HOME", "HOME"}) {
        if (!qEnvironmentVariableIsSet(variable))
            continue;
        const QString value = qEnvironmentVariable(variable);
        // An empty XDG_DATA_HOME means the default under HOME.
        if (value.isEmpty() && QLatin1String(variable) == QLatin1String("XDG_DATA_HOME"))
            continue;
        // HOME=home/me is refused here, and so is a HOME that is set but empty, while an unset
        // variable was skipped above.
        if (!QDir::isAbsolutePath(value))
            return tr_text("Η μεταβλητή %1 δεν είναι απόλυτη διαδρομή (\"%2\"). Τα δεδομένα θα "
                           "γράφονταν κάτω από τον φάκελο από τον οποίο ξεκίνησε το πρόγραμμα· "
                           "όρισέ τη με πλήρη διαδρομή και ξεκίνα ξανά.")
                .arg(QString::fromLatin1(variable), value);
    }
#endif
    return QString();
}

QString get_app_root() {
    // Tested before the kept choice, so an override takes effect even after a folder was chosen.
    if (!root_override().isEmpty())
        return root_override();
    // Decided once, so that a folder whose permissions change while the program runs
    // does not split one session's data between two places.
    static std::optional<QString> chosen;
    if (chosen)
        return *chosen;
    // Qt needs an application object to know the executable's folder; before one exists, the link
    // under /proc gives it.
    const QString executable_folder =
        QCoreApplication::instance()
            ? QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
            : QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
    chosen = choose_data_folder(executable_folder);
    return *chosen;
}

void set_app_root(const QString& folder) {
    // Made absolute at once, so a later change of working directory does not move the data.
    root_override() = QFileInfo(folder).absoluteFilePath();
}

QString get_casovelone_folder() {
    return ensure_folder(get_app_root());
}

QString data_subfolder(const QString& name) {
    // The data folder is created first, so a failure there names that folder and not the
    // subfolder. `name` must be relative, because filePath() returns an absolute one unchanged.
    return ensure_folder(QDir(get_casovelone_folder()).filePath(name));
}

QString get_reports_folder() {
    return data_subfolder("Reports");
}
QString get_backups_folder() {
    return data_subfolder("Backups");
}
QString get_receipts_folder() {
    return data_subfolder("Receipts");
}

QString ensure_user_folders() {
    const QString root = get_casovelone_folder();
    get_reports_folder();
    get_backups_folder();
    get_receipts_folder();
    return root;
}

QString resolve_data_path(const QString& stored) {
    // An empty path means no file; joined to the root it would name the data folder itself.
    if (stored.isEmpty())
        return QString();
    if (QFileInfo(stored).isAbsolute())
        return stored;
    return QDir(get_app_root()).absoluteFilePath(stored);
}

bool is_inside_folder(const QString& path, const QString& folder) {
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps /data2/x from counting as inside /data, and cleaning beforehand turns
    // /data/../x into /x. Only path text is compared, so neither path has to exist.
    return target.startsWith(base + '/') && target.size() > base.size() + 1;
}

} // namespace core
