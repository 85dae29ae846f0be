#pragma once

#include <QString>

namespace core {

// The libraries the program writes its files with (SQLite, libzip) explain a failure in
// English ("database or disk is full", "Not a zip archive"). A landlord reads a sentence in
// the interface language first; the library's own text follows it on the next line, for
// whoever helps them.

// The sentence for an SQLite result code (primary or extended) or a libzip error code, in
// the current language; empty when the code has none (a refused record says it well).
QString sqlite_error_sentence(int code);
QString zip_error_sentence(int code);

// The sentence, a line break and the library's text; the library's text alone when the code
// has no sentence, the sentence alone when the text is empty.
QString explained_sqlite_error(int code, const QString& library_text);
QString explained_zip_error(int code, const QString& library_text);

} // namespace core
