/*
 * Holds the Greek texts by key, as in "menu.exit" to "Έξοδος". translate() also falls back to this
 * table when the current language lacks a key, so a text missing in English still appears in
 * Greek.
 */
#include "languages/el.h"

namespace core::languages::el {

const QHash<QString, QString> LANG = {
    {"menu.dashboard", "Πίνακας Ελέγχου"},
    {"menu.properties", "Ακίνητα"},
    {"menu.tenants", "Ενοικιαστές"},
    {"menu.contracts", "Συμφωνητικά"},
    {"menu.payments", "Πληρωμές"},
    {"menu.reminders", "Υπενθυμίσεις"},
    {"menu.reports", "Αναφορές"},
    {"menu.calendar", "Ημερολόγιο Υπενθυμίσεων"},
    {"menu.settings", "Ρυθμίσεις"},
    {"menu.exit", "Έξοδος"},
    {"settings.language", "Γλώσσα"},
    {"settings.backup", "Backup"},
    {"settings.about", "Σχετικά"},
    {"common.save", "Αποθήκευση"},
};

} // namespace core::languages::el
