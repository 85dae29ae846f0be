/*
 * Keeps the chosen language in one static that set_language writes and translate reads on every
 * call, so a change affects only texts fetched afterwards.
 */
#include "languages/language_manager.h"

#include "languages/el.h"
#include "languages/en.h"

namespace core::languages {
namespace {
// Being local to the function, the text is built on first use and starts as Greek.
QString& current() {
    static QString language = QStringLiteral("el");
    return language;
}

const QHash<QString, QString>& table(const QString& language) {
    return language == QLatin1String("en") ? en::LANG : el::LANG;
}
} // namespace

void set_language(const QString& language) {
    current() = language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("el");
}

QString get_language() { return current(); }

QString translate(const QString& key) {
    const auto& texts = table(current());
    if (const auto it = texts.constFind(key); it != texts.constEnd())
        return *it;
    if (const auto it = el::LANG.constFind(key); it != el::LANG.constEnd())
        return *it;
    return key;
}

} // namespace core::languages
