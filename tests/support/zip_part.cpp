/*
 * Reads one entry of an archive whole into memory through libzip and decodes it.
 */
#include "support/zip_part.h"

#include "core/files/zip_entries.h"

#include <zip.h>

QString zip_part(const QString& archive, const QString& part) {
    int error = 0;
    const core::ZipReadHandle zip(zip_open(core::zip_path(archive).constData(), ZIP_RDONLY, &error));
    if (!zip)
        return QString();
    const QByteArray name = part.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size has to be known, as it sets the buffer and the count expected below.
    if (zip_stat(zip.get(), name.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return QString();
    zip_file_t* file = zip_fopen(zip.get(), name.constData(), 0);
    if (!file)
        return QString();
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    // A short read or the -1 of a failed one gives an empty string.
    return read == zip_int64_t(stat.size) ? QString::fromUtf8(bytes) : QString();
}
