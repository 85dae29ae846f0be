#pragma once

#include <QString>

namespace core::languages {

// The language of the key tables: "el" or "en"; anything else becomes "el". Safe from any
// thread: a thread reads either the language before a change or the one after it.
void set_language(const QString& language);
QString get_language();

// For as long as it lives, the thread that made it reads `language` as the current language
// ("el" unless "en"), whatever another thread sets meanwhile: work on a worker thread takes the
// interface language once, when it starts, and every text it makes is in that one language.
// Made and ended on the same thread; they nest.
class ThreadLanguage {
public:
    explicit ThreadLanguage(const QString& language);
    ~ThreadLanguage();
    ThreadLanguage(const ThreadLanguage&) = delete;
    ThreadLanguage& operator=(const ThreadLanguage&) = delete;

private:
    int m_previous;
};
// The text of a full key in the current language, else in Greek, else the key itself.
QString translate(const QString& key);

} // namespace core::languages
