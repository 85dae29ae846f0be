/*
 * Checks the translation between Greek and English in both directions, the tables behind it, and
 * the texts that Qt itself supplies. tr_text turns a code or a shown text into the current
 * language, and original_value turns a shown text back into what it stands for. Both depend on the
 * current language, which outlives a single call, so the tests mostly set it through a guard that
 * goes back to Greek. A slow, plain version of the piece replacement serves as the measure for
 * tr_text. The thread test shows that a worker can hold on to one language while the interface
 * changes its own.
 */
#include "base/formats.h"
#include "base/i18n.h"
#include "languages/language_manager.h"
#include "languages/text_table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <algorithm>
#include <future>
#include <thread>

namespace {

// Used in both directions: for tr_text the expected text is the translation, for original_value it
// is the code or Greek text behind the shown one.
struct TextCase {
    const char* language;
    const char* shown;
    const char* expected;
};

// Sets a language for one scope. The destructor goes back to Greek, not to the language that was
// set before, so an inner guard would also end the effect of an outer one.
class LanguageGuard {
public:
    explicit LanguageGuard(const QString& language) { core::set_language(language); }
    ~LanguageGuard() { core::set_language("el"); }
};

// Covers the Unicode blocks for basic Greek and for Greek letters with the older accents.
const QRegularExpression greek_letter(QStringLiteral("[\\x{0370}-\\x{03FF}\\x{1F00}-\\x{1FFF}]"));

// The piece replacement exactly as described, without any shortcut: the rows are ordered by
// length anew on every call and every row is tried.
QString reference_translation(const QString& value) {
    const core::TranslationTables& tables = core::translation_tables();
    // The text is its own fallback, so a label becomes its code and a code stays as it is. The
    // check below then handles both alike.
    const auto code = tables.DISPLAY_TO_CANONICAL.value(value, value);
    if (core::is_canonical_code(code))
        return core::canonical_label(code, "en");
    // A whole match is answered before any piece is replaced, but only after the codes: Οικόπεδο
    // gives the label Plot, although its row here says Land plot.
    if (tables.EXACT_LOOKUP.contains(value))
        return tables.EXACT_LOOKUP.value(value);
    QString result = value;
    // Both tables work on the same running result, so the phrases see a text whose exact pieces
    // are already in English. Swapping the two would change the translations.
    for (const QVector<core::TextPair>* rows : {&tables.EXACT, &tables.PHRASES}) {
        QVector<core::TextPair> ordered = *rows;
        // Longer pieces go first so that a short one cannot break them up: Ενοίκιο για must become
        // Rent for before the row for Ενοίκιο alone is tried. The sort is stable because rows of
        // equal length have to keep their table order. Length is counted in code points, not in
        // UTF-16 units.
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a.greek.toUcs4().size() > b.greek.toUcs4().size();
        });
        for (const auto& row : ordered)
            result.replace(row.greek, row.english);
    }
    return result;
}

} // namespace

TEST(TrText, GivesTheCurrentLanguage) {
    // A code, its Greek label and its English label all lead to the same result, whichever
    // language is current. Whole texts and pieces can differ: Οικόπεδο alone is Plot, but Οικόπεδο
    // 5 goes through the pieces and becomes Land plot 5. A text that no row touches comes back
    // unchanged.
    const TextCase cases[] = {
        {"el", "office", "Γραφείο"},
        {"el", "Γραφείο", "Γραφείο"},
        {"el", "Office", "Γραφείο"},
        {"el", "Cash", "Μετρητά"},
        {"el", "Συμφωνητικά", "Συμφωνητικά"},
        {"el", "Μαρία", "Μαρία"},
        {"el", "", ""},
        {"el", "850", "850"},
        {"en", "cash", "Cash"},
        {"en", "Μετρητά", "Cash"},
        {"en", "Cash", "Cash"},
        {"en", "scheduled", "Agreed amounts per year"},
        {"en", "Προσυμφωνημένα ποσά ανά έτος", "Agreed amounts per year"},
        {"en", "Συμφωνητικά", "Contracts"},
        {"en", "Ενημέρωση συμφωνητικού", "Update contract"},
        {"en", "Επεξεργασία συμφωνητικού #12", "Edit contract #12"},
        {"en", "Ποσοστό 3.00%", "Percentage 3.00%"},
        {"en", "Αρχεία", "Files"},
        {"en", "Ξωτικό", "Ξωτικό"},
        {"en", "Οικόπεδο", "Plot"},
        {"en", "Οικόπεδο 5", "Land plot 5"},
        {"en", "Λοιπά", "Other"},
        {"en", "Ελληνικά", "Greek"},
        {"en", "Σφάλμα", "Error"},
        {"en", "Δεν ήταν δυνατή η αποθήκευση:\ndisk I/O error",
         "Unable to save:\ndisk I/O error"},
        {"en", "Θέλεις σίγουρα να διαγράψεις το ακίνητο «Α1»;\n\nΗ ενέργεια αυτή δεν μπορεί να "
               "αναιρεθεί.",
         "Are you sure you want to delete the property «Α1»;\n\nThis action cannot be undone."},
        {"en", "Θέλεις σίγουρα να διαγράψεις το ακίνητο «%1»;\n\nΗ ενέργεια αυτή δεν μπορεί να "
               "αναιρεθεί.",
         "Are you sure you want to delete the property «%1»;\n\nThis action cannot be undone."},
        // The phrase row "Ποσό πληρωμής" never applies: "Ποσό" was replaced first.
        {"en", "Ποσό πληρωμής", "Amount πληρωμής"},
        {"en", "Θα δημιουργηθούν 4 πληρωμές (μία ανά μήνα). Συνέχεια;",
         "Will create 4 payments (one per month). Continue?"},
        // The engine itself reaches any text handed to it; tables never hand it user data.
        {"en", "Μαρία", "Marία"},
        {"en", "Συμφωνητικό_0a1b2c3d4e.pdf", "Contract_0a1b2c3d4e.pdf"},
        {"en", "Σεπ 2026", "Sep 2026"},
        {"en", "Μάιος", "May"},
        {"en", "Backup", "Backup"},
        {"en", "Δεν ήταν δυνατή η προετοιμασία της βάσης δεδομένων:",
         "The database could not be prepared:"},
        {"en", "Ναι", "Yes"},
        {"en", "Όχι", "No"},
    };
    for (const TextCase& c : cases) {
        // Lives for one pass, so each row starts from Greek and sets its own language.
        LanguageGuard language(c.language);
        EXPECT_EQ(core::tr_text(QString::fromUtf8(c.shown)), QString::fromUtf8(c.expected))
            << c.language << " " << c.shown;
    }
}

TEST(OriginalValue, ReadsBackCodesAndGreekTexts) {
    // Codes win over table rows: Other reads back as the code other, although two Greek texts
    // share that English word. Where no code applies and several Greek texts share one, the later
    // row answers, so All gives Όλοι. Under Greek, labels still read back as codes and other texts
    // stay as they are.
    const TextCase cases[] = {
        {"en", "Other", "other"},
        {"en", "All", "Όλοι"},
        {"en", "Greek", "Ελληνικά"},
        {"en", "Cash", "cash"},
        {"en", "Agreed amounts per year", "scheduled"},
        {"en", "Land plot", "Οικόπεδο"},
        {"en", "Receipts", "Αποδείξεις"},
        {"en", "Rent", "Μίσθωμα"},
        {"en", "Rent for", "Μίσθωμα για"},
        {"en", "Select a contract.", "Επίλεξε συμφωνητικό."},
        {"en", "Paid", "Πληρωμένο"},
        {"en", "May", "Μάι"},
        {"en", "Partial", "Μερικό"},
        {"en", "Dates must use DD/MM/YYYY format.",
         "Οι ημερομηνίες πρέπει να είναι στη μορφή ΗΗ/ΜΜ/ΕΕΕΕ."},
        {"en", "Database error", "Σφάλμα βάσης δεδομένων"},
        {"en", "Payment method", "Μέθοδος πληρωμής"},
        {"en", "Contracts", "Συμφωνητικά"},
        {"en", "Μαρία", "Μαρία"},
        {"en", "A12", "A12"},
        {"el", "Μετρητά", "cash"},
        {"el", "Διαμέρισμα", "apartment"},
        {"el", "Συμφωνητικά", "Συμφωνητικά"},
        {"el", "Λοιπά", "Λοιπά"},
    };
    for (const TextCase& c : cases) {
        LanguageGuard language(c.language);
        EXPECT_EQ(core::original_value(QString::fromUtf8(c.shown)),
                  QString::fromUtf8(c.expected))
            << c.language << " " << c.shown;
    }
}

TEST(TrText, TranslatingTwiceChangesNothing) {
    for (const char* language : {"el", "en"}) {
        LanguageGuard guard(language);
        for (const auto& row : core::translation_tables().EXACT) {
            const QString once = core::tr_text(row.greek);
            // A text may pass through the translation again after it was translated. The second
            // pass must find nothing more to replace, in either language.
            EXPECT_EQ(core::tr_text(once), once) << language << " " << row.greek.toStdString();
        }
    }
}

TEST(TrText, EqualsThePlainPieceReplacement) {
    LanguageGuard language("en");
    const core::TranslationTables& tables = core::translation_tables();
    // Hand-picked texts with names, numbers, punctuation and several pieces at once, including
    // some that are only partly covered by the tables.
    QStringList texts = {"Μαρία Παπαδοπούλου", "Οδός Ερμού 12, Αθήνα", "Σύνολο: 12 Ιαν",
                         "Ιστορικό Συμφωνητικών — Ακίνητο", "Top ακίνητα", "3 από 5 ακίνητα",
                         "Δεν έγινε η αποθήκευση. Σφάλμα βάσης", "πληρωμές."};
    for (const auto* rows : {&tables.EXACT, &tables.PHRASES}) {
        for (const auto& row : *rows) {
            // The added characters keep a row from being answered as a whole match and send it
            // through the piece replacement, at the start and at the end of a text. The doubled
            // form checks that every occurrence is replaced.
            texts << row.greek + " 7" << "Α " + row.greek << row.greek + ": " + row.greek;
        }
    }
    for (const QString& text : texts)
        EXPECT_EQ(core::tr_text(text), reference_translation(text)) << text.toStdString();
}

TEST(TranslationTables, HoldWhatTheEngineReliesOn) {
    const core::TranslationTables& tables = core::translation_tables();
    // The sizes are fixed on purpose, so adding or removing a code or phrase means changing these
    // numbers too. There are twice as many display texts as codes: 46 for 23.
    EXPECT_EQ(tables.CANONICAL_VALUES.size(), 23);
    EXPECT_EQ(tables.DISPLAY_TO_CANONICAL.size(), 46);
    EXPECT_EQ(tables.PHRASES.size(), 55);
    EXPECT_GT(tables.EXACT.size(), 400);

    QSet<QString> keys;
    // An English side with Greek letters could be changed again by a later row, since the pieces
    // work on one running text. A repeated Greek key would leave it open which of its rows a
    // lookup returns.
    for (const auto& row : tables.EXACT) {
        EXPECT_TRUE(row.greek.contains(greek_letter)) << row.greek.toStdString();
        EXPECT_FALSE(row.english.contains(greek_letter)) << row.english.toStdString();
        EXPECT_FALSE(keys.contains(row.greek)) << row.greek.toStdString();
        keys.insert(row.greek);
    }
    // This is the row as stored. tr_text answers differently for both texts here, because they are
    // labels of codes and the code's own label comes first.
    EXPECT_EQ(tables.EXACT_LOOKUP.value("Οικόπεδο"), "Land plot");
    EXPECT_EQ(tables.EXACT_LOOKUP.value("Προσυμφωνημένα ποσά ανά έτος"),
              "Pre-agreed annual amounts");
    EXPECT_FALSE(keys.contains("Υπό συντήρηση"));
    EXPECT_FALSE(keys.contains("Μη διαθέσιμο"));

    // Exactly these English texts belong to more than one Greek text; the later row wins.
    const QMap<QString, QStringList> shared_expected = {
        {"Other", {"Άλλο", "Λοιπά"}},
        {"All", {"Όλα", "Όλοι"}},
        {"Receipts", {"Εισπράξεις", "Αποδείξεις"}},
        {"Rent", {"Ενοίκιο", "Μίσθωμα"}},
        {"Rent for", {"Ενοίκιο για", "Μίσθωμα για"}},
        {"Select a contract.", {"Επίλεξε ένα συμφωνητικό.", "Επίλεξε συμφωνητικό."}},
        {"Paid", {"Καταβληθείσα", "Πληρωμένο"}},
        {"May", {"Μάιος", "Μάι"}},
        {"Partial", {"Μερική", "Μερικό"}},
        {"Dates must use DD/MM/YYYY format.",
         {"Οι ημερομηνίες πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ.",
          "Οι ημερομηνίες πρέπει να είναι στη μορφή ΗΗ/ΜΜ/ΕΕΕΕ."}},
        {"Database error", {"Σφάλμα βάσης", "Σφάλμα βάσης δεδομένων"}},
        {"Payment method", {"Τρόπος πληρωμής", "Μέθοδος πληρωμής"}},
    };
    QMap<QString, QStringList> shared;
    // Appending in table order keeps the later row last in each list, which both comparisons below
    // depend on.
    for (const auto& row : tables.EXACT)
        shared[row.english].append(row.greek);
    // erase returns the entry after the removed one, so the iterator is advanced by hand only when
    // an entry stays.
    for (auto it = shared.begin(); it != shared.end();) {
        if (it->size() < 2)
            it = shared.erase(it);
        else
            ++it;
    }
    EXPECT_EQ(shared, shared_expected);
    // The reverse table must hold the last Greek text of each group, as original_value can return
    // just one.
    for (auto it = shared_expected.begin(); it != shared_expected.end(); ++it)
        EXPECT_EQ(tables.REVERSE_EXACT.value(it.key()), it->last()) << it.key().toStdString();
}

TEST(Language, SetAndKeyedTexts) {
    // A language that is not supported falls back to Greek instead of being stored.
    core::set_language("de");
    EXPECT_EQ(core::get_language(), "el");
    // The language can be asked for in two places, and both must give the same answer after every
    // change.
    EXPECT_EQ(core::languages::get_language(), "el");
    EXPECT_EQ(core::tr("calendar"), "Ημερολόγιο Υπενθυμίσεων");
    EXPECT_EQ(core::tr("menu.contracts"), "Συμφωνητικά");
    // A key without a text comes back as the key itself, in Greek here and in English below.
    EXPECT_EQ(core::tr("menu.nothing"), "menu.nothing");

    // Declared halfway on purpose: the checks above run in Greek, and those from here to the end
    // of the test in English.
    LanguageGuard english("en");
    EXPECT_EQ(core::get_language(), "en");
    EXPECT_EQ(core::languages::get_language(), "en");
    EXPECT_EQ(core::tr("calendar"), "Reminder Calendar");
    EXPECT_EQ(core::tr("save"), "Save");
    EXPECT_EQ(core::tr("backup"), "Backup");
    EXPECT_EQ(core::tr("menu.nothing"), "menu.nothing");
}

// Work on another thread reads the language it took when it started, while the interface
// thread changes its own; once done, that thread reads the interface's again.
TEST(Language, AWorkerKeepsTheLanguageItTook) {
    LanguageGuard english("en");
    // The two promises fix the order: the worker takes its language, then the interface changes,
    // then the worker reads. Without them the worker could read before the change, and the test
    // would pass without showing anything.
    std::promise<void> taken;
    std::promise<void> changed;
    QStringList during;
    QString after;
    std::thread worker([&] {
        {
            // The language is asked for on the worker's own thread and held until the inner block
            // ends.
            const core::languages::ThreadLanguage fixed(core::get_language());
            taken.set_value();
            changed.get_future().wait();
            // Three different readers are tried, so that a month name or a keyed text cannot
            // follow the interface while the language code stays fixed.
            during << core::get_language() << core::shown_month_name(8) << core::tr("save");
        }
        // Read after the inner block, when the hold is gone, so it must give the Greek that was
        // set meanwhile.
        after = core::get_language();
    });
    taken.get_future().wait();
    core::set_language("el");
    changed.set_value();
    // The worker writes both results, so they may be read only after it has been joined.
    worker.join();
    EXPECT_EQ(during, QStringList({"en", "Aug", "Save"}));
    EXPECT_EQ(after, "el");
    EXPECT_EQ(core::get_language(), "el"); // the interface thread's own was never fixed
}

// Qt's own texts (standard buttons, file choosers, edit menus) follow the interface language.
TEST(QtTexts, StandardButtonsAndChoosersFollowTheLanguage) {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // locals that outlive it. The name is an array because argv needs writable characters.
    int argc = 1;
    char name[] = "test_i18n";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    core::set_language("el");
    // Comes after the application object, because QCoreApplication::translate looks through the
    // translators installed on it.
    core::install_widget_hooks();
    const auto qt = [](const char* context, const char* source) {
        return QCoreApplication::translate(context, source);
    };
    // The & marks the shortcut letter and may sit elsewhere in the Greek text: &No becomes Ό&χι.
    const struct {
        const char* context;
        const char* source;
        const char* greek;
    } cases[] = {{"QPlatformTheme", "Cancel", "Ακύρωση"},
                 {"QPlatformTheme", "&Yes", "&Ναι"},
                 {"QPlatformTheme", "&No", "Ό&χι"},
                 {"QFileDialog", "Look in:", "Αναζήτηση σε:"},
                 {"QFileDialog", "File &name:", "Ό&νομα αρχείου:"},
                 {"QFileSystemModel", "Name", "Όνομα"},
                 {"QAbstractFileIconProvider", "Folder", "Φάκελος"},
                 {"QLineEdit", "&Paste", "&Επικόλληση"}};
    for (const auto& c : cases)
        EXPECT_EQ(qt(c.context, c.source), QString::fromUtf8(c.greek)) << c.source;
    // The program's own texts still go through the program's table.
    EXPECT_EQ(qt("ui::ReportsPage", "Εκτύπωση"), "Εκτύπωση");
    // A text of another context is not taken for Qt's.
    EXPECT_EQ(qt("ui::ReportsPage", "Cancel"), "Cancel");
    {
        // The hooks are not installed again. The same calls must follow the change to English,
        // where Qt's source text is already the right answer, and follow it back to Greek after
        // the block.
        LanguageGuard english("en");
        for (const auto& c : cases)
            EXPECT_EQ(qt(c.context, c.source), QString::fromUtf8(c.source));
        EXPECT_EQ(qt("ui::ReportsPage", "Εκτύπωση"), "Print");
    }
    EXPECT_EQ(qt("QPlatformTheme", "Cancel"), "Ακύρωση");

    // Qt's catalogues are read from Qt's translations folder. Where the German one is
    // installed, it knows every source text the Greek renderings stand for, as Qt spells it.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QTranslator german;
    const bool has_german = QFile::exists(folder + "/qtbase_de.qm");
    // A catalogue that is not installed gives false and no error, so this test also runs where
    // Qt's translations are absent.
    EXPECT_EQ(core::load_qt_catalogue(german, "de"), has_german);
    if (has_german) {
        EXPECT_EQ(german.translate("QPlatformTheme", "Cancel"), "Abbrechen");
        // translate returns an empty text for a source it does not know, so a context or source
        // spelt differently from Qt's shows up here. Such a row would never match a text that Qt
        // asks for.
        for (int i = 0; i < core::languages::QT_TEXT_ROW_COUNT; ++i) {
            const core::languages::QtTextRow& row = core::languages::QT_TEXT_ROWS[i];
            // The kinds of entry carry Qt's note for the platform.
            EXPECT_FALSE(german.translate(row.context, row.source).isEmpty() &&
                         german.translate(row.context, row.source, "All other platforms")
                             .isEmpty())
                << row.context << " " << row.source;
        }
    }
}
