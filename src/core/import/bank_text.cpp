/*
 * Turns names in Greek or Latin letters into one comparable Latin spelling. A text passes through
 * fold_accents and transliterate_elot743, is cut into words, and common_form then evens out the
 * spelling of words without digits. tenant_name_words and payer_name_key both build on name_words,
 * but only the first leaves out legal forms. The order of the steps matters: the letter table
 * knows lower-case Greek without accents, and the replacements know lower-case Latin.
 */
#include "core/import/bank_text.h"

#include <QSet>

#include <algorithm>

namespace core::import {

namespace {

// Legal forms and joining words that say nothing about who a company is, in the common form.
const char* const LEGAL_FORM_WORDS[] = {"ae",  "epe", "ike", "oe", "ee", "ltd",  "sa",
                                        "inc", "kai", "and", "co", "ko", "mike", "ieke"};

// Decides whether αυ, ευ and ηυ end in f (true) or v. The end of the text, passed as a null QChar,
// and a non-letter count as voiceless.
bool voiceless_after(QChar next) {
    static const QString voiceless = QStringLiteral("θκξπστφχψ");
    return next.isNull() || !next.isLetter() || voiceless.contains(next);
}

// The spellings in which transliterations of one Greek name differ, made one.
QString common_form(const QString& latin) {
    // The pairs run in this order and see the results of earlier ones: "ch" must become "h" before
    // a lone "c" becomes "k", and "ay" must become "av" before "y" becomes "i". "eftychia" goes
    // through "eftyhia" and "eftihia" to "evtihia", the same as a payer's "eftihia".
    static const std::pair<const char*, const char*> replacements[] = {
        {"ay", "av"}, {"ey", "ev"}, {"ph", "f"}, {"th", "8"},  {"ch", "h"},  {"kh", "h"},
        {"ks", "x"},  {"ck", "k"},  {"ou", "u"}, {"y", "i"},   {"w", "o"},   {"b", "v"},
        {"c", "k"},   {"q", "k"},   {"j", "i"},  {"af", "av"}, {"ef", "ev"}, {"ng", "g"},
        {"gk", "g"},  {"ei", "i"},  {"oi", "i"}, {"ai", "e"},
    };
    QString text = latin;
    // Most words hold few of the spellings: a search costs nothing, a replacement allocates.
    for (const auto& [from, to] : replacements)
        if (text.contains(QLatin1String(from)))
            text.replace(QLatin1String(from), QLatin1String(to));
    QString collapsed;
    // Merging comes after the replacements, so doubles that they create are merged too: "ioannis"
    // gives "ioanis".
    for (const QChar c : text)
        if (collapsed.isEmpty() || collapsed.back() != c)
            collapsed += c;
    return collapsed;
}

} // namespace

QString fold_accents(const QString& text) {
    // Form D splits "ά" into "α" and a combining mark, so dropping the marks below leaves the bare
    // letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        QChar lower = c.toLower();
        if (lower == QChar(0x03C2)) // final sigma
            lower = QChar(0x03C3);
        folded += lower;
    }
    return folded;
}

QString transliterate_elot743(const QString& folded) {
    static const std::pair<char16_t, const char*> letters[] = {
        {u'α', "a"}, {u'β', "v"},  {u'γ', "g"}, {u'δ', "d"},  {u'ε', "e"},  {u'ζ', "z"},
        {u'η', "i"}, {u'θ', "th"}, {u'ι', "i"}, {u'κ', "k"},  {u'λ', "l"},  {u'μ', "m"},
        {u'ν', "n"}, {u'ξ', "x"},  {u'ο', "o"}, {u'π', "p"},  {u'ρ', "r"},  {u'σ', "s"},
        {u'τ', "t"}, {u'υ', "y"},  {u'φ', "f"}, {u'χ', "ch"}, {u'ψ', "ps"}, {u'ω', "o"},
    };
    QString latin;
    latin.reserve(folded.size() + 8);
    const qsizetype size = folded.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = folded.at(i);
        const QChar next = i + 1 < size ? folded.at(i + 1) : QChar();
        const QChar after = i + 2 < size ? folded.at(i + 2) : QChar();
        // Pairs first: ου, αυ/ευ/ηυ, γγ/γκ/γξ/γχ.
        if (c == u'ο' && next == u'υ') {
            latin += QLatin1String("ou");
            ++i;
            continue;
        }
        // The letter after the pair decides the sound: "ευαγγελος" starts with "ev" because α
        // follows, "ευτυχια" with "ef" because τ follows.
        if ((c == u'α' || c == u'ε' || c == u'η') && next == u'υ') {
            latin += c == u'α'   ? QLatin1String("a")
                     : c == u'ε' ? QLatin1String("e")
                                 : QLatin1String("i");
            latin += voiceless_after(after) ? QLatin1Char('f') : QLatin1Char('v');
            ++i;
            continue;
        }
        // Only the first γ is written here, and the next round writes the second letter, so γγ
        // gives "ng". The pair γκ falls through to the table as "gk"; common_form later reduces
        // both to "g".
        if (c == u'γ' && (next == u'γ' || next == u'ξ' || next == u'χ')) {
            latin += QLatin1Char('n');
            continue;
        }
        bool found = false;
        for (const auto& [greek, roman] : letters) {
            if (c.unicode() == greek) {
                latin += QLatin1String(roman);
                found = true;
                break;
            }
        }
        // Latin letters, digits, blanks and signs pass unchanged, so name_words can still cut at
        // them.
        if (!found)
            latin += c;
    }
    return latin;
}

QStringList name_words(const QString& text) {
    const QString latin = transliterate_elot743(fold_accents(text));
    QStringList words;
    QString word;
    const auto end_word = [&] {
        // Numbers (a company's, a flat's) are kept as they are written.
        const bool number =
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        // Numbers skip common_form, whose merging of repeats would turn "1100" into "10". A legal
        // form with dots, such as "Α.Ε.", falls apart into single letters and is dropped here.
        if (word.size() > 1 || (number && !word.isEmpty()))
            words << (number ? word : common_form(word));
        word.clear();
    };
    for (const QChar c : latin) {
        if (c.isLetter() && c.unicode() < 128)
            word += c;
        else if (c.isLetter() || c.isDigit())
            word += c;
        else
            end_word();
    }
    end_word();
    return words;
}

QStringList tenant_name_words(const QString& name) {
    // The legal forms go through common_form like the words they are compared with: "ee" is held
    // as "e", "co" as "ko".
    static const QSet<QString> legal = [] {
        QSet<QString> set;
        for (const char* word : LEGAL_FORM_WORDS)
            set.insert(common_form(QString::fromLatin1(word)));
        return set;
    }();
    QStringList words;
    for (const QString& word : name_words(name))
        if (!legal.contains(word) && !words.contains(word))
            words << word;
    std::sort(words.begin(), words.end());
    return words;
}

QString payer_name_key(const QString& name) {
    QStringList words = name_words(name);
    std::sort(words.begin(), words.end());
    // std::unique removes only neighbours that are equal, so the sort has to come first.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words.join(QLatin1Char(' '));
}

} // namespace core::import
