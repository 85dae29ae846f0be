/*
 * Turns the numeric error codes of SQLite and libzip into sentences in the interface language and
 * puts the library's own text below them. Each library has a switch that picks the sentence, and
 * both explained_ functions pass its result through the same joining step. A code outside the
 * switch gives an empty sentence, which the joining step treats as nothing to add.
 */
#include "core/locale/library_errors.h"

#include "base/i18n.h"

#include <sqlite3.h>
#include <zip.h>

namespace core {
namespace {

// Leaves no stray line break when either side is empty, and does not print the same text twice
// when both are equal.
QString joined(const QString& sentence, const QString& library_text) {
    if (sentence.isEmpty())
        return library_text;
    if (library_text.isEmpty() || library_text == sentence)
        return sentence;
    return sentence + QLatin1Char('\n') + library_text;
}

} // namespace

QString sqlite_error_sentence(int code) {
    // SQLite keeps the primary code in the low byte of an extended one, so the mask lets one case
    // cover its whole family: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return tr_text("Ο δίσκος είναι γεμάτος· ελευθέρωσε χώρο και δοκίμασε ξανά.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return tr_text("Η βάση δεδομένων χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα· "
                       "δοκίμασε ξανά σε λίγο.");
    case SQLITE_READONLY:
        return tr_text("Το αρχείο ή ο φάκελός του δεν επιτρέπει εγγραφή.");
    case SQLITE_PERM:
        return tr_text("Δεν υπάρχει άδεια πρόσβασης στο αρχείο.");
    case SQLITE_CANTOPEN:
        return tr_text("Το αρχείο δεν ανοίγει: λείπει, ή ο φάκελός του δεν επιτρέπει πρόσβαση.");
    case SQLITE_IOERR:
        return tr_text("Σφάλμα ανάγνωσης ή εγγραφής στον δίσκο (ίσως είναι γεμάτος ή "
                       "αποσυνδέθηκε).");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return tr_text("Το αρχείο είναι κατεστραμμένο ή δεν είναι βάση δεδομένων.");
    case SQLITE_NOMEM:
        return tr_text("Δεν υπάρχει αρκετή μνήμη.");
    case SQLITE_TOOBIG:
        return tr_text("Μια τιμή είναι πολύ μεγάλη για τη βάση δεδομένων.");
    case SQLITE_NOLFS:
        return tr_text("Το σύστημα αρχείων δεν δέχεται τόσο μεγάλα αρχεία.");
    // Codes such as SQLITE_CONSTRAINT end here, and the caller then shows the library's text
    // alone.
    default:
        return QString();
    }
}

QString zip_error_sentence(int code) {
    // The code is compared whole, without the mask used for SQLite. It must be libzip's own error
    // code, not a system errno.
    switch (code) {
    case ZIP_ER_NOZIP:
        return tr_text("Το αρχείο δεν είναι αρχείο ZIP.");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF:
        return tr_text("Το αρχείο ZIP είναι κατεστραμμένο ή ελλιπές.");
    case ZIP_ER_NOENT:
        return tr_text("Το αρχείο δεν υπάρχει.");
    case ZIP_ER_OPEN:
        return tr_text("Το αρχείο δεν ανοίγει: λείπει, ή ο φάκελός του δεν επιτρέπει πρόσβαση.");
    case ZIP_ER_READ:
        return tr_text("Σφάλμα ανάγνωσης από τον δίσκο.");
    case ZIP_ER_WRITE:
        return tr_text("Σφάλμα εγγραφής στον δίσκο (ίσως είναι γεμάτος).");
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    case ZIP_ER_RDONLY:
        return tr_text("Ο φάκελος δεν επιτρέπει εγγραφή.");
    case ZIP_ER_MEMORY:
        return tr_text("Δεν υπάρχει αρκετή μνήμη.");
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return tr_text("Το αρχείο ZIP είναι συμπιεσμένο ή κρυπτογραφημένο με τρόπο που δεν "
                       "διαβάζεται.");
    default:
        return QString();
    }
}

QString explained_sqlite_error(int code, const QString& library_text) {
    return joined(sqlite_error_sentence(code), library_text);
}

QString explained_zip_error(int code, const QString& library_text) {
    return joined(zip_error_sentence(code), library_text);
}

} // namespace core
