/*
 * Holds the fixed vocabulary of the spreadsheet import: the lists of codes, the columns of each
 * kind of record, and the folding that lets headings and codes match whatever their case or
 * accents. The tables are built on first use and handed out by reference. Their texts are Greek;
 * field_heading gives a heading in the interface language, and english_text gives any program text
 * in English.
 */
#include "core/import/import_stages.h"

#include "base/i18n.h"

namespace core::import {
namespace detail {

const CodeList& property_types() {
    static const CodeList list(PROPERTY_TYPES);
    return list;
}
const CodeList& property_statuses() {
    static const CodeList list(PROPERTY_STATUSES);
    return list;
}
const CodeList& payment_methods() {
    static const CodeList list(PAYMENT_METHODS);
    return list;
}
const CodeList& increase_kinds() {
    // plan_contract tests for the right-hand names "fixed_amount" and "scheduled", and writes the
    // first into the plan as "fixed". A change of these names has to be made there too.
    static const CodeList list(INCREASE_KINDS,
                               {{"fixed", "fixed_amount"}, {"fixed_schedule", "scheduled"}});
    return list;
}

// Case, accents and final sigma do not count when a heading or a code is compared.
QString folded(const QString& text) {
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // A text of ASCII alone has neither accents nor a sigma, so this short way gives the same
    // result as the decomposition below.
    if (ascii)
        return text.toLower().simplified();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        result += c;
    }
    // Besides case and the final sigma, this trims the ends and makes each run of blanks one
    // blank.
    result = result.toCaseFolded().replace(QChar(0x03C2), QChar(0x03C3)).simplified();
    return result;
}

// A heading as compared: folded, without the required-field star and a unit in brackets.
QString heading_key(QString heading) {
    // The star goes first because it stands after the unit: "Ποσό πληρωμής (€)*" loses "*", then
    // "(€)", and the blank left at the end goes in folded, giving "ποσο πληρωμησ".
    heading = heading.trimmed();
    if (heading.endsWith('*'))
        heading.chop(1);
    for (const char* unit : {"(€)", "(%)"})
        heading.replace(QString::fromUtf8(unit), QString());
    return folded(heading);
}

// The English of a program text whatever the interface language.
QString english_text(const QString& greek) {
    return translated_text(greek, QStringLiteral("en"));
}

} // namespace detail

using namespace detail;

// The names are Greek program texts, not yet translated; a caller that shows one passes it through
// tr_text.
QString kind_name(RecordKind kind) {
    switch (kind) {
    case RecordKind::Properties:
        return QStringLiteral("Ακίνητα");
    case RecordKind::Tenants:
        return QStringLiteral("Ενοικιαστές");
    case RecordKind::Contracts:
        return QStringLiteral("Συμφωνητικά");
    case RecordKind::Payments:
        return QStringLiteral("Πληρωμές");
    case RecordKind::OwnerShares:
        return QStringLiteral("Ποσοστά ιδιοκτητών");
    }
    return QString();
}

// A field's number is its place in these tables: the planner looks up the heading of a refused
// field with kind_fields(kind)[field]. A field added or moved here therefore needs the same change
// in the field constants (P_CODE, C_START and the like).
const QVector<Field>& kind_fields(RecordKind kind) {
    static const QVector<Field> properties = {
        {"Κωδικός", true}, {"Τύπος ακινήτου", true}, {"Κωδικός Ιδιοκτησίας"}, {"Διεύθυνση", true},
        {"Όροφος"},        {"Τετραγωνικά μέτρα"},    {"Κατάσταση"},           {"Παρατηρήσεις"},
        {"Αριθμός παροχής ρεύματος"}, {"ΚΑΕΚ"},
    };
    static const QVector<Field> tenants = {
        {"Ονοματεπώνυμο", true}, {"Επωνυμία εταιρείας"}, {"ΑΦΜ"}, {"Τηλέφωνο"}, {"Email"},
        {"Διεύθυνση"},           {"Παρατηρήσεις"},
    };
    static const QVector<Field> contracts = {
        {"Αριθμός συμφωνητικού"},
        {"Κωδικός ακινήτου", true},
        {"ΑΦΜ ενοικιαστή"},
        {"Ενοικιαστής"},
        {"Ημερομηνία έναρξης", true},
        {"Ημερομηνία λήξης", true},
        {"Αρχικό μηνιαίο ενοίκιο", true},
        {"Μήνες εγγύησης"},
        {"Καταβληθείσα εγγύηση"},
        {"Η εγγύηση αναπροσαρμόζεται μαζί με το μίσθωμα"},
        {"Ψηφιακό Τέλος Συναλλαγής"},
        {"Ποσοστό τέλους (%)"},
        {"Τύπος αναπροσαρμογής"},
        {"Τιμή αύξησης"},
        {"Κάθε πόσους μήνες"},
        {"Ημερομηνία πρώτης αύξησης"},
        {"Παρατηρήσεις"},
        {"Αριθμός δήλωσης μίσθωσης"},
        {"Ημερομηνία δήλωσης"},
    };
    static const QVector<Field> payments = {
        {"Αριθμός συμφωνητικού"},
        {"Κωδικός ακινήτου"},
        {"ΑΦΜ ενοικιαστή"},
        {"Ενοικιαστής"},
        {"Έναρξη συμφωνητικού"},
        {"Μήνας πληρωμής", true},
        {"Ημερομηνία πληρωμής", true},
        {"Ποσό πληρωμής (€)", true},
        {"Τρόπος πληρωμής"},
        {"Αριθμός αναφοράς"},
        {"Παρατηρήσεις"},
    };
    static const QVector<Field> shares = {
        {"Κωδικός ακινήτου", true},
        {"ΑΦΜ ιδιοκτήτη"},
        {"Ιδιοκτήτης"},
        {"Ποσοστό ιδιοκτησίας (%)", true},
    };
    // Payments leave the switch for the return below, which also answers for a value outside the
    // enum.
    switch (kind) {
    case RecordKind::Properties:
        return properties;
    case RecordKind::OwnerShares:
        return shares;
    case RecordKind::Tenants:
        return tenants;
    case RecordKind::Contracts:
        return contracts;
    case RecordKind::Payments:
        break;
    }
    return payments;
}

QString field_heading(const Field& field) {
    return tr_text(QString::fromUtf8(field.greek));
}

} // namespace core::import
