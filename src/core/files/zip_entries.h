#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <zip.h>

namespace core {

// The checks every ZIP archive the program opens puts its entries through before anything of
// them is read: full backups on restore, and workbooks on import. An archive comes from
// outside, so an entry's name, kind, method and declared sizes are all taken as hostile.

// A path as libzip takes it: UTF-8 on Windows, the file system's encoding elsewhere.
QByteArray zip_path(const QString& path);
// An archive opened for reading, discarded (nothing written) when the handle goes, also when
// the constructor that opened it throws part-way.
struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipReadHandle = std::unique_ptr<zip_t, ZipDiscard>;

// libzip's own text for an error code.
QString zip_error_text(int code);

// The entry's relative path with "/" separators and no trailing "/", or nothing when no
// archive of ours may hold it: an absolute path or a drive, an empty, "." or ".." part, or a
// control character.
std::optional<QString> relative_entry_name(QString name, bool directory);
// False for a link or any other entry that is neither a plain file nor a folder.
bool is_plain_entry(zip_t* zip, zip_uint64_t index);
// False for an encrypted entry or one compressed by a method libzip cannot read.
bool entry_readable(const zip_stat_t& stat);

// A document does not shrink this much when compressed: an entry larger than
// ZIP_BOMB_MIN_SIZE that expands more than ZIP_BOMB_RATIO times is refused (deflate's own
// limit is about 1030).
inline constexpr qint64 ZIP_BOMB_MIN_SIZE = 16 * 1024 * 1024;
inline constexpr qint64 ZIP_BOMB_RATIO = 500;
// True when an entry of `size` bytes stored in `packed` bytes expands suspiciously.
bool expands_suspiciously(qint64 size, qint64 packed);

} // namespace core
