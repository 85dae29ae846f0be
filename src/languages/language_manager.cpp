/*
 * Keeps the current language and looks up the text of a key in it. A language fixed for the
 * calling thread wins over the shared interface language, which is atomic so that other threads
 * can read it. Both are held as number codes and become "el" or "en" again when read.
 */
#include "languages/language_manager.h"

#include "languages/el.h"
#include "languages/en.h"

#include <atomic>

namespace core::languages {
namespace {

constexpr int GREEK = 0;
constexpr int ENGLISH = 1;
constexpr int NOT_FIXED = -1;

// The interface's language, set by the interface thread and read by any.
std::atomic<int>& interface_language() {
    static std::atomic<int> language{GREEK};
    return language;
}

// The language a thread took for its work (ThreadLanguage), else NOT_FIXED.
thread_local int fixed_language = NOT_FIXED;

int code_of(const QString& language) {
    return language == QLatin1String("en") ? ENGLISH : GREEK;
}

QString current() {
    const int language = fixed_language != NOT_FIXED
                             ? fixed_language
                             : interface_language().load(std::memory_order_acquire);
    return language == ENGLISH ? QStringLiteral("en") : QStringLiteral("el");
}

const QHash<QString, QString>& table(const QString& language) {
    return language == QLatin1String("en") ? en::LANG : el::LANG;
}
} // namespace

void set_language(const QString& language) {
    interface_language().store(code_of(language), std::memory_order_release);
}

// Keeping the earlier value, which may itself be a fixed language, lets an inner object give the
// outer one's language back when it ends.
ThreadLanguage::ThreadLanguage(const QString& language) : m_previous(fixed_language) {
    fixed_language = code_of(language);
}

ThreadLanguage::~ThreadLanguage() {
    fixed_language = m_previous;
}

QString get_language() { return current(); }

QString translate(const QString& key) {
    const auto& texts = table(current());
    if (const auto it = texts.constFind(key); it != texts.constEnd())
        return *it;
    // With Greek current this repeats the search that has just failed, and the key is returned.
    if (const auto it = el::LANG.constFind(key); it != el::LANG.constEnd())
        return *it;
    return key;
}

} // namespace core::languages
