#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class QTranslator;

namespace core {

// "el" or "en"; anything else counts as "el".
void set_language(const QString& language);
QString get_language();
// The language of the desktop the program runs on: "el" when the system's first interface
// language is Greek, "en" for any other. A new database starts in it.
QString desktop_language();

// A sidebar caption or other keyed text in the current language: a short key ("contracts")
// or a full key ("menu.contracts"); an unknown key is returned unchanged.
QString tr(const QString& key);
// A Greek program text or a stored code, in the current language.
QString tr_text(const QString& text);
// The same in `language` ("el" unless "en"), whatever the current language.
QString translated_text(const QString& text, const QString& language);
// A shown value back to its stored code or Greek text.
QString original_value(const QString& shown);

// True for a stored code that has a label (`cash`, `apartment`, ...).
bool is_canonical_code(const QString& value);
// The label of a stored code in `language` ("el" unless "en"); other values unchanged.
QString canonical_label(const QString& code, const QString& language);

// Makes every text that a page hands to Qt through tr() / QCoreApplication::translate() show
// in the current language, and Qt's own texts (standard buttons, file choosers) too: Qt's
// catalogue of the language when the system has one, else the program's Greek renderings of
// them. Follows later changes of the language. Needs a running QCoreApplication; later calls
// do nothing.
void install_widget_hooks();

// Loads Qt's own catalogue for `language` ("qtbase_<language>", else "qt_<language>") from
// Qt's translations folder (QLibraryInfo::TranslationsPath); false when there is none.
bool load_qt_catalogue(QTranslator& translator, const QString& language);

struct CanonicalValue {
    QString code;
    QString el;
    QString en;
};

struct TextPair {
    QString greek;
    QString english;
};

// The translation tables, fixed once built.
struct TranslationTables {
    QVector<CanonicalValue> CANONICAL_VALUES;
    // Every label of both languages -> its code.
    QHash<QString, QString> DISPLAY_TO_CANONICAL;
    // Greek -> English, in table order.
    QVector<TextPair> EXACT;
    QHash<QString, QString> EXACT_LOOKUP;
    QVector<TextPair> PHRASES;
    // English -> Greek; of two Greek texts with one English, the later row.
    QHash<QString, QString> REVERSE_EXACT;
    // The rows as the piece replacement visits them: longest Greek first, ties in table order.
    QVector<TextPair> EXACT_BY_LENGTH;
    QVector<TextPair> PHRASES_BY_LENGTH;
};
const TranslationTables& translation_tables();

} // namespace core
