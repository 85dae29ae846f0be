/*
 * Translates the program's Greek texts into English, turns stored codes into labels and shown
 * values back into stored ones, and hooks this into Qt. The lookup tables are built once, on first
 * use, and only read afterwards; the current language is kept by the languages module.
 * translated_text does the main work, trying codes, then whole texts, then pieces.
 * install_widget_hooks needs an existing application and installs two translators, one for Qt's
 * own texts and one that sends Greek source texts through tr_text. set_language changes the
 * language for both, and works before the hooks are installed as well.
 */
#include "base/i18n.h"

#include "languages/language_manager.h"
#include "languages/text_table.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace core {
namespace {

// The language of the program's texts: the key tables' one, which any thread may read.
QString engine_language() {
    return languages::get_language();
}

// Qt's own texts (standard buttons, file choosers, the edit menus of text fields) in the
// interface language. Qt's catalogue of the language, from Qt's translations folder, serves
// when the system has one; where it has none (Qt ships none for Greek) the program's own
// renderings of those texts stand in. English is Qt's own language: nothing is changed.
class QtTextTranslator : public QTranslator {
public:
    explicit QtTextTranslator(QObject* parent) : QTranslator(parent) {
        for (int i = 0; i < languages::QT_TEXT_ROW_COUNT; ++i) {
            const languages::QtTextRow& row = languages::QT_TEXT_ROWS[i];
            m_greek.insert(key(row.context, row.source), QString::fromUtf8(row.greek));
        }
    }
    // No file is loaded into the base class, which would report itself empty, and
    // installTranslator counts an empty translator as a failure.
    bool isEmpty() const override { return false; }

    // Loads Qt's catalogue for `language` when it is not the one loaded; true when Qt has
    // one for it.
    bool use_language(const QString& language) {
        // The last answer is remembered, a failed load included, so setting the same language
        // again does not search the disk.
        if (language == m_language)
            return m_has_catalogue;
        m_language = language;
        m_catalogue = std::make_unique<QTranslator>();
        m_has_catalogue =
            language != QLatin1String("en") && load_qt_catalogue(*m_catalogue, language);
        return m_has_catalogue;
    }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        // A null text tells Qt to ask the next translator and, when none answers, to show the
        // source text.
        if (!context || !source || m_language == QLatin1String("en"))
            return QString();
        // The catalogue comes first. A text it lacks still falls through to the program's own
        // Greek rendering, which ignores the disambiguation and the number.
        if (m_has_catalogue) {
            const QString text = m_catalogue->translate(context, source, disambiguation, n);
            if (!text.isEmpty())
                return text;
        }
        if (m_language != QLatin1String("el"))
            return QString();
        return m_greek.value(key(context, source));
    }

private:
    static QByteArray key(const char* context, const char* source) {
        // The separator keeps pairs apart that would join to the same bytes, such as "ab" with "c"
        // and "a" with "bc".
        return QByteArray(context) + '\x04' + QByteArray(source);
    }

    QHash<QByteArray, QString> m_greek;
    QString m_language;
    std::unique_ptr<QTranslator> m_catalogue;
    bool m_has_catalogue = false;
};

// The application owns the translator and deletes it with itself; the QPointer then turns null,
// which set_language tests for.
QPointer<QtTextTranslator>& qt_text_translator() {
    static QPointer<QtTextTranslator> translator;
    return translator;
}

// Short names that tr() accepts in place of full keys: "save" stands for "common.save". A key not
// listed here is looked up as given.
const QHash<QString, QString>& short_keys() {
    static const QHash<QString, QString> keys = {
        {"dashboard", "menu.dashboard"},   {"properties", "menu.properties"},
        {"tenants", "menu.tenants"},       {"contracts", "menu.contracts"},
        {"payments", "menu.payments"},     {"reminders", "menu.reminders"},
        {"reports", "menu.reports"},       {"calendar", "menu.calendar"},
        {"settings", "menu.settings"},     {"exit", "menu.exit"},
        {"language", "settings.language"}, {"backup", "settings.backup"},
        {"about", "settings.about"},       {"save", "common.save"},
    };
    return keys;
}

// Each row holds the stored code, the Greek label and the English label. Labels must stay unique
// across rows, because build_tables maps each label to one code and a repeated one would take the
// later code.
QVector<CanonicalValue> canonical_values() {
    return {
        {"apartment", "Διαμέρισμα", "Apartment"},
        {"house", "Κατοικία", "House"},
        {"office", "Γραφείο", "Office"},
        {"shop", "Κατάστημα", "Shop"},
        {"warehouse", "Αποθήκη", "Warehouse"},
        {"parking", "Θέση στάθμευσης", "Parking space"},
        {"plot", "Οικόπεδο", "Plot"},
        {"other", "Άλλο", "Other"},
        {"available", "Διαθέσιμο", "Available"},
        {"rented", "Ενοικιασμένο", "Rented"},
        {"renovation", "Υπό ανακαίνιση", "Under renovation"},
        {"maintenance", "Υπό συντήρηση", "Under maintenance"},
        {"unavailable", "Μη διαθέσιμο", "Unavailable"},
        {"bank_deposit", "Τραπεζική κατάθεση", "Bank deposit"},
        {"cash", "Μετρητά", "Cash"},
        {"card", "Κάρτα", "Card"},
        {"standing_order", "Πάγια εντολή", "Standing order"},
        {"bank_transfer", "Έμβασμα", "Bank transfer"},
        {"deposit", "Από την εγγύηση", "From the deposit"},
        {"none", "Χωρίς αύξηση", "No increase"},
        {"percentage", "Ποσοστιαία αύξηση", "Percentage increase"},
        {"fixed_amount", "Σταθερή αύξηση ποσού", "Fixed amount increase"},
        {"scheduled", "Προσυμφωνημένα ποσά ανά έτος", "Agreed amounts per year"},
    };
}

QVector<TextPair> read_rows(const languages::TextRow* rows, int count) {
    QVector<TextPair> pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i)
        pairs.append({QString::fromUtf8(rows[i].greek), QString::fromUtf8(rows[i].english)});
    return pairs;
}

// Counts code points, so a symbol stored as a surrogate pair counts once.
qsizetype characters(const QString& text) { return text.toUcs4().size(); }

// Longest Greek text first; rows of equal length keep their table order.
QVector<TextPair> by_length(QVector<TextPair> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TextPair& a, const TextPair& b) {
        return characters(a.greek) > characters(b.greek);
    });
    return rows;
}

TranslationTables build_tables() {
    TranslationTables tables;
    tables.CANONICAL_VALUES = canonical_values();
    // Both labels lead to the code, so a value is recognised whichever language it was shown in.
    for (const CanonicalValue& value : tables.CANONICAL_VALUES) {
        tables.DISPLAY_TO_CANONICAL.insert(value.el, value.code);
        tables.DISPLAY_TO_CANONICAL.insert(value.en, value.code);
    }
    // A Greek text that occurs again keeps its first position and takes the later English.
    for (const TextPair& row :
         read_rows(languages::EXACT_ROWS, languages::EXACT_ROW_COUNT)) {
        if (const auto it = tables.EXACT_LOOKUP.find(row.greek);
            it != tables.EXACT_LOOKUP.end()) {
            *it = row.english;
            // The list must follow the lookup: whole texts are translated from EXACT_LOOKUP and
            // pieces from EXACT_BY_LENGTH, and the two would otherwise give different English for
            // one Greek text.
            for (TextPair& kept : tables.EXACT) {
                if (kept.greek == row.greek)
                    kept.english = row.english;
            }
            continue;
        }
        tables.EXACT_LOOKUP.insert(row.greek, row.english);
        tables.EXACT.append(row);
    }
    // Filled after the repeats are merged, so replaced English texts are not in it. Where two
    // Greek texts share one English text, the later one is kept.
    for (const TextPair& row : tables.EXACT)
        tables.REVERSE_EXACT.insert(row.english, row.greek);
    tables.PHRASES = read_rows(languages::PHRASE_ROWS, languages::PHRASE_ROW_COUNT);
    // Longest first, so that a short text found inside a longer one does not break up the longer
    // one before its turn.
    tables.EXACT_BY_LENGTH = by_length(tables.EXACT);
    tables.PHRASES_BY_LENGTH = by_length(tables.PHRASES);
    return tables;
}

bool has_greek_letter(const QString& text) {
    for (const QChar c : text) {
        // The two ranges are Unicode's Greek and Coptic block and its Greek Extended block, which
        // holds the accented polytonic letters. Both lie below U+10000, so testing single UTF-16
        // units is enough.
        const char16_t u = c.unicode();
        if ((u >= 0x0370 && u <= 0x03FF) || (u >= 0x1F00 && u <= 0x1FFF))
            return true;
    }
    return false;
}

void replace_pieces(QString& text, const QVector<TextPair>& rows) {
    // The rows work on the same text in turn, so each sees what the earlier ones left; the result
    // depends on their order.
    for (const TextPair& row : rows) {
        if (text.contains(row.greek))
            text.replace(row.greek, row.english);
    }
}

} // namespace

const TranslationTables& translation_tables() {
    // The language guarantees that a function-local static is initialised once, even when several
    // threads arrive together.
    static const TranslationTables tables = build_tables();
    return tables;
}

void set_language(const QString& language) {
    // Any language other than "en" becomes "el", so the rest of the program meets just these two
    // codes from here.
    const QString chosen =
        language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("el");
    languages::set_language(chosen);
    if (QtTextTranslator* qt_texts = qt_text_translator())
        qt_texts->use_language(chosen);
}

QString get_language() { return languages::get_language(); }

QString desktop_language() {
    // The first interface language of the system (LANGUAGE, LC_ALL, LC_MESSAGES, LANG on
    // Linux; the user's display language on Windows).
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    // A system in neither language gets English, whereas set_language turns an unknown code into
    // Greek.
    return first.language() == QLocale::Greek ? QStringLiteral("el") : QStringLiteral("en");
}

QString tr(const QString& key) {
    return languages::translate(short_keys().value(key, key));
}

bool is_canonical_code(const QString& value) {
    for (const CanonicalValue& canonical : translation_tables().CANONICAL_VALUES) {
        if (canonical.code == value)
            return true;
    }
    return false;
}

QString canonical_label(const QString& code, const QString& language) {
    for (const CanonicalValue& canonical : translation_tables().CANONICAL_VALUES) {
        if (canonical.code == code)
            return language == QLatin1String("en") ? canonical.en : canonical.el;
    }
    // An unknown code comes back unchanged, so the caller always has something to show.
    return code;
}

QString tr_text(const QString& text) {
    return translated_text(text, engine_language());
}

QString translated_text(const QString& text, const QString& language) {
    if (text.isEmpty())
        return text;
    const TranslationTables& tables = translation_tables();
    // Accepts a code or a label in either language, so "cash", "Cash" and "Μετρητά" all give the
    // label of the wanted language. The whole text must match, capitals included.
    const QString code = tables.DISPLAY_TO_CANONICAL.value(text, text);
    if (is_canonical_code(code))
        return canonical_label(code, language);
    // The remaining tables lead from Greek to English only; for any other language the text is
    // already the one to show.
    if (language != QLatin1String("en"))
        return text;
    if (const auto it = tables.EXACT_LOOKUP.constFind(text); it != tables.EXACT_LOOKUP.constEnd())
        return *it;
    // Every Greek text of both tables holds a Greek letter and no English text does, so a
    // text without one is left as it is by every row.
    if (!has_greek_letter(text))
        return text;
    // A text with no entry of its own, such as one put together from parts, is translated piece by
    // piece: known whole texts first, then phrases if Greek letters remain. Parts that no row
    // knows stay Greek.
    QString result = text;
    replace_pieces(result, tables.EXACT_BY_LENGTH);
    if (has_greek_letter(result))
        replace_pieces(result, tables.PHRASES_BY_LENGTH);
    return result;
}

// The way back from a shown value to the stored one: either label of a code gives the code,
// another known English text gives its Greek, and anything else is returned as it is.
QString original_value(const QString& shown) {
    const TranslationTables& tables = translation_tables();
    if (const auto it = tables.DISPLAY_TO_CANONICAL.constFind(shown);
        it != tables.DISPLAY_TO_CANONICAL.constEnd())
        return *it;
    return tables.REVERSE_EXACT.value(shown, shown);
}

namespace {

// Routes the program's own texts handed to tr() / translate() through tr_text. Qt's own
// texts are English and hold no Greek letter: they are left to Qt (an empty answer).
class ProgramTextTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // As in QtTextTranslator, no file is loaded, so the base class would report itself empty.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
        if (!source)
            return QString();
        const QString text = QString::fromUtf8(source);
        if (!has_greek_letter(text))
            return QString();
        // The context plays no part: the same Greek text gets the same translation wherever it is
        // used.
        return tr_text(text);
    }
};

} // namespace

void install_widget_hooks() {
    static bool installed = false;
    // Without an application there is nothing to install into. The flag stays unset in that case,
    // so a later call can still succeed.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // Builds the tables now instead of during the first text lookup.
    translation_tables();
    QCoreApplication::installTranslator(new ProgramTextTranslator(QCoreApplication::instance()));
    auto* qt_texts = new QtTextTranslator(QCoreApplication::instance());
    // The language is chosen before installing, so the first text Qt asks for is already answered
    // in it.
    qt_texts->use_language(engine_language());
    qt_text_translator() = qt_texts;
    // Qt asks the translator installed last first, so Qt's own texts are looked up here before a
    // text reaches ProgramTextTranslator.
    QCoreApplication::installTranslator(qt_texts);
}

bool load_qt_catalogue(QTranslator& translator, const QString& language) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for the catalogue of Qt's base modules, such as qtbase_el, and only when that is
    // missing for the combined one, such as qt_el.
    return translator.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                           folder) ||
           translator.load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"), folder);
}

} // namespace core
