/*
 * Holds the current language for the whole process, looks up sidebar captions in it, and hooks
 * Qt's translation so that Greek source texts pass through tr_text. The language is read at each
 * lookup, so a change shows in texts fetched afterwards, not in those already on screen.
 */
#include "core/i18n.h"

#include <QHash>

namespace core {
namespace {
QString& current_language() {
    static QString value = "el";
    return value;
}

const QHash<QString, std::pair<QString, QString>>& keys() {
    static const QHash<QString, std::pair<QString, QString>> table = {
        {"dashboard", {"Dashboard", "Dashboard"}},
        {"properties", {"Ακίνητα", "Properties"}},
        {"tenants", {"Ενοικιαστές", "Tenants"}},
        {"contracts", {"Συμφωνητικά", "Contracts"}},
        {"payments", {"Πληρωμές", "Payments"}},
        {"reminders", {"Υπενθυμίσεις", "Reminders"}},
        {"reports", {"Αναφορές", "Reports"}},
        {"settings", {"Ρυθμίσεις", "Settings"}},
        {"exit", {"Έξοδος", "Exit"}},
    };
    return table;
}
} // namespace

void set_language(const QString& language) {
    current_language() = language == "en" ? "en" : "el";
}

QString get_language() { return current_language(); }

QString tr(const QString& key) {
    const auto it = keys().find(key);
    if (it == keys().end())
        return key;
    return current_language() == "en" ? it->second : it->first;
}

QString tr_text(const QString& text) { return text; }

QString original_value(const QString& shown) { return shown; }

} // namespace core

#include <QCoreApplication>
#include <QTranslator>

namespace core {
namespace {
// Sends a source text with at least one Greek or extended Greek character to tr_text. For other
// texts it returns a null string, on which Qt goes on to its next translator or the source text
// itself.
class ProgramTextTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No translation data is loaded, so the base class would report itself empty; false tells Qt
    // that there are texts to ask for.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
        if (!source)
            return QString();
        const QString text = QString::fromUtf8(source);
        for (QChar c : text) {
            if ((c.unicode() >= 0x0370 && c.unicode() <= 0x03FF) ||
                (c.unicode() >= 0x1F00 && c.unicode() <= 0x1FFF))
                return tr_text(text);
        }
        return QString();
    }
};
} // namespace

bool is_canonical_code(const QString&) { return false; }

void install_widget_hooks() {
    static bool installed = false;
    // Without an application nothing is marked as installed, so a later call can still succeed.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::installTranslator(new ProgramTextTranslator(QCoreApplication::instance()));
}
} // namespace core
