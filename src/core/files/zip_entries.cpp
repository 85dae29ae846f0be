/*
 * Turns libzip's paths, errors and entry data into Qt types and plain answers. Each entry check
 * stands alone and only reports, so the caller must ask them all and refuse the entry itself.
 */
#include "core/files/zip_entries.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace core {

QByteArray zip_path(const QString& path) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to `error`, so it is copied before zip_error_fini() releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

std::optional<QString> relative_entry_name(QString name, bool directory) {
    name.replace('\\', '/');
    // Only a folder may end in "/"; a file name that does leaves an empty last part and is refused
    // below.
    if (directory && name.endsWith('/'))
        name.chop(1);
    if (name.isEmpty() || name.startsWith('/') || name.contains(':'))
        return std::nullopt;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    for (const QString& part : name.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return std::nullopt;
    return name;
}

bool is_plain_entry(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) < 0)
        return false;
    if (system == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix mode. A mode without type bits passes as well as a
        // regular file or a folder.
        const zip_uint32_t type = (attributes >> 16) & 0170000;
        return type == 0 || type == 0100000 || type == 0040000;
    }
    // DOS-style attributes: a reparse point is a link.
    return (attributes & 0x400) == 0;
}

bool entry_readable(const zip_stat_t& stat) {
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return false;
    return !(stat.valid & ZIP_STAT_COMP_METHOD) ||
           zip_compression_method_supported(stat.comp_method, 0);
}

bool expands_suspiciously(qint64 size, qint64 packed) {
    // Whole division: 20971520 bytes from 40000 give 524 and are refused, from 41900 give 500 and
    // pass. An entry packed into 0 bytes counts as 1.
    return size > ZIP_BOMB_MIN_SIZE && size / std::max<qint64>(packed, 1) > ZIP_BOMB_RATIO;
}

} // namespace core
