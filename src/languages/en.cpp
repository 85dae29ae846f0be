/*
 * Holds the English key table, used while the language is "en"; a key left out here falls back to
 * its Greek text, so both tables should share their keys.
 */
#include "languages/en.h"

namespace core::languages::en {

const QHash<QString, QString> LANG = {
    {"menu.dashboard", "Dashboard"},
    {"menu.properties", "Properties"},
    {"menu.tenants", "Tenants"},
    {"menu.contracts", "Contracts"},
    {"menu.payments", "Payments"},
    {"menu.reminders", "Reminders"},
    {"menu.reports", "Reports"},
    {"menu.calendar", "Reminder Calendar"},
    {"menu.settings", "Settings"},
    {"menu.exit", "Exit"},
    {"settings.language", "Language"},
    {"settings.backup", "Backup"},
    {"settings.about", "About"},
    {"common.save", "Save"},
};

} // namespace core::languages::en
