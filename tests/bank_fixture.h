#pragma once

// A small portfolio and the same bank lines written in each statement layout, for the bank
// statement tests (logic and window).

#include "import_fixture.h"

#include "core/import/bank_statement.h"
#include "database/db.h"
#include "database/sqlite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace bank_fixture {

// Contracts of the portfolio by the case each one stands for.
struct Portfolio {
    qint64 papadopoulos = 0; // a person paying in Latin letters, and a relative paying for him
    qint64 konstantinou = 0; // two months in one credit, then the month after an increase
    qint64 alfa = 0;         // a company with a business lease and digital duty
    qint64 dimitriou = 0;    // same rent as ioannou: nothing tells them apart
    qint64 ioannou = 0;
    qint64 nikolaou = 0; // pays part of a month
};

inline qint64 add_contract(core::Connection& c, const QString& code, const QString& name,
                           const QString& company, const QString& start, double rent,
                           const QString& extra_columns = {}, const QString& extra_values = {}) {
    c.run("INSERT INTO properties (code, property_type, address) VALUES (?, 'apartment', ?)",
          {code, "Οδός " + code});
    const qint64 property = c.last_insert_id();
    c.run("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)", {name, company});
    const qint64 tenant = c.last_insert_id();
    c.run(QString("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                  "monthly_rent%1) VALUES (?, ?, ?, '31/12/2028', ?%2)")
              .arg(extra_columns, extra_values),
          {property, tenant, start, rent});
    return c.last_insert_id();
}

inline Portfolio make_portfolio() {
    core::Connection c = core::get_connection();
    core::Transaction transaction(c);
    Portfolio p;
    p.papadopoulos = add_contract(c, "Α1", "Γεώργιος Παπαδόπουλος", "", "01/01/2026", 500);
    // January is paid already.
    c.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
          "payment_method) VALUES (?, '05/01/2026', 500, '01/2026', 'cash')",
          {p.papadopoulos});
    // 3% from April 2026: 650.00 until March, 669.50 from April.
    p.konstantinou = add_contract(c, "Α2", "Μαρία Κωνσταντίνου", "", "01/02/2026", 650,
                                  ", increase_type, increase_value, first_increase_date",
                                  ", 'percentage', 3, '01/04/2026'");
    // 1000.00 with the digital duty of 3.6%: 1036.00 a month.
    p.alfa = add_contract(c, "Κ1", "Νίκος Αλεξίου", "Άλφα Εμπορική Α.Ε.", "01/03/2026", 1000,
                          ", digital_duty_enabled, digital_duty_rate", ", 1, 3.6");
    p.dimitriou = add_contract(c, "Α3", "Ελένη Δημητρίου", "", "01/03/2026", 400);
    p.ioannou = add_contract(c, "Α4", "Κώστας Ιωάννου", "", "01/03/2026", 400);
    p.nikolaou = add_contract(c, "Α5", "Σοφία Νικολάου", "", "01/03/2026", 300);
    transaction.commit();
    return p;
}

// One line of the fixture statement.
struct Line {
    QString date;       // "DD/MM/YYYY"
    QString value_date; // "" when the same
    QString amount;     // signed, decimal comma
    QString payer;
    QString iban;
    QString description;
    QString reference;
};

// The lines every layout carries: nine credits (in the order of `expected_kinds`), one fee
// debit and one transfer out.
inline QVector<Line> statement_lines() {
    return {
        {"03/03/2026", "04/03/2026", "500,00", "PAPADOPOULOS GEORGIOS",
         "GR1601101250000000012300695", "ΕΜΒΑΣΜΑ ΕΝΟΙΚΙΟ", "REF-0001"},
        {"02/03/2026", "", "1.036,00", "ALFA EMPORIKI AE", "", "RENT MARCH", "REF-0002"},
        {"03/03/2026", "", "-2,50", "", "", "ΠΡΟΜΗΘΕΙΑ ΕΜΒΑΣΜΑΤΟΣ", ""},
        {"04/03/2026", "", "400,00", "ΠΑΠΑΣ ΙΩΑΝΝΗΣ", "GR9801402060206002101012345", "ΚΑΤΑΘΕΣΗ",
         "REF-0003"},
        {"05/03/2026", "", "1.300,00", "", "", "ΚΑΤΑΘΕΣΗ ΚΩΝΣΤΑΝΤΙΝΟΥ ΜΑΡΙΑ ΜΙΣΘΩΜΑ", ""},
        {"06/03/2026", "", "150,00", "NIKOLAOU SOFIA", "", "ENOIKIO", "REF-0004"},
        {"07/03/2026", "", "777,00", "UNKNOWN PERSON", "", "TRANSFER", "REF-0005"},
        {"08/03/2026", "", "500,00", "PAPADOPOULOU ELENI", "",
         "ENOIKIO PAPADOPOULOS GEORGIOS MARTIOS", "REF-0006"},
        {"09/03/2026", "", "-120,00", "ΔΕΗ", "", "ΠΛΗΡΩΜΗ ΛΟΓΑΡΙΑΣΜΟΥ", ""},
        {"09/04/2026", "", "2.100,00", "ALFA EMPORIKI AE", "", "RENT APRIL MAY", "REF-0007"},
        {"10/04/2026", "", "669,50", "", "", "Μαρία Κωνσταντίνου ενοίκιο Απριλίου", ""},
    };
}

enum class Layout { Nbg, PiraeusXlsx, PiraeusCsv, Mapped };

inline bool has_value_date(Layout layout) {
    return layout != Layout::PiraeusXlsx;
}

inline QString dashed(const QString& date) {
    QString text = date;
    return text.replace('/', '-');
}

inline QString iso(const QString& date) {
    const QStringList parts = date.split('/');
    return parts.value(2) + "-" + parts.value(1) + "-" + parts.value(0);
}

// Windows-1253 bytes of Greek and ASCII text (what a Greek bank's CSV holds).
inline QByteArray windows_1253(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += char(u);
        else if (u == 0x0386)
            bytes += char(0xA2);
        else if (u >= 0x0384 && u <= 0x03CE)
            bytes += char(u - 0x2D0);
        else
            bytes += '?';
    }
    return bytes;
}

inline QString without_minus(const QString& amount) {
    return amount.startsWith('-') ? amount.mid(1) : amount;
}

// Writes the lines in `layout` to `path` (an .xlsx or .csv name).
inline bool write_statement(Layout layout, const QString& path,
                            const QVector<Line>& lines = statement_lines()) {
    using import_fixture::Rows;
    switch (layout) {
    case Layout::Nbg: {
        Rows rows = {{"Κίνηση λογαριασμού"},
                     {"Λογαριασμός", "GR0000000000000000000000000"},
                     {},
                     {"Ημερομηνία", "Valeur", "Περιγραφή", "Ποσό συναλλαγής", "Χρέωση / Πίστωση",
                      "Ονοματεπώνυμο αντισυμβαλλόμενου", "Λογαριασμός αντισυμβαλλόμενου",
                      "Αριθμός αναφοράς"}};
        for (const Line& l : lines)
            rows.append({l.date, l.value_date.isEmpty() ? l.date : l.value_date, l.description,
                         // Amounts stored as text with a decimal comma, and one as a number.
                         l.amount == "150,00" ? "#150" : l.amount,
                         l.amount.startsWith('-') ? "Χρέωση" : "Πίστωση", l.payer, l.iban,
                         l.reference});
        return import_fixture::write_workbook(path, {{"Sheet1", rows}});
    }
    case Layout::PiraeusXlsx: {
        Rows rows = {{"Piraeus Bank"},
                     {"Κινήσεις λογαριασμού"},
                     {"IBAN", "GR00"},
                     {},
                     {},
                     {"Κατηγορία", "", "Ημερομηνία", "Περιγραφή", "Ποσό"}};
        rows.append({"ΥΠΟΛΟΙΠΟ ΕΝΑΡΞΗΣ", "", "", "", ""});
        for (const Line& l : lines) {
            const QString details = (l.payer + " " + l.description).trimmed();
            // A long description goes on over the next row.
            const int cut = details.size() > 20 ? details.lastIndexOf(' ', 20) : -1;
            rows.append({l.amount.startsWith('-') ? "ΧΡΕΩΣΗ" : "ΠΙΣΤΩΣΗ", "", l.date,
                         cut > 0 ? details.left(cut) : details, l.amount});
            if (cut > 0)
                rows.append({"", "", "", details.mid(cut + 1), ""});
        }
        rows.append({"ΥΠΟΛΟΙΠΟ ΛΗΞΗΣ", "", "", "", ""});
        return import_fixture::write_workbook(path, {{"Κινήσεις", rows}});
    }
    case Layout::PiraeusCsv: {
        QString text = "Τράπεζα Πειραιώς;Κινήσεις λογαριασμού\r\n"
                       "Ημ/νία;Αιτιολογία;Valeur;Πίστωση;Χρέωση;Υπόλοιπο\r\n"
                       ";Υπόλοιπο έναρξης;;;;1.000,00\r\n";
        for (const Line& l : lines) {
            const bool debit = l.amount.startsWith('-');
            text += iso(l.date) + ";" + (debit ? "ΧΡΕΩΣΗ" : "ΜΕΤΑΦΟΡΑ ΑΠΟ ΛΟΓΑΡΙΑΣΜΟ") + ";" +
                    iso(l.value_date.isEmpty() ? l.date : l.value_date) + ";" +
                    (debit ? "" : l.amount) + ";" + (debit ? without_minus(l.amount) : "") +
                    ";1.000,00\r\n";
            for (const QString& detail : {l.payer, l.description})
                if (!detail.isEmpty())
                    text += ";=\"" + detail + "\";;;;\r\n";
            if (!l.iban.isEmpty())
                text += ";=\"" + l.iban + "\";;;;\r\n";
            if (!l.reference.isEmpty())
                text += ";=\"Αρ. αναφοράς: " + l.reference + "\";;;;\r\n";
        }
        text += ";Υπόλοιπο λήξης;;;;1.000,00\r\n";
        return import_fixture::write_bytes(path, windows_1253(text));
    }
    case Layout::Mapped: {
        QString text = "Booking date,Value date,Amount,Counterparty,Counterparty IBAN,Details,"
                       "Ref\n";
        for (const Line& l : lines) {
            QString amount = l.amount;
            amount.remove('.').replace(',', '.');
            text += dashed(l.date) + "," + dashed(l.value_date.isEmpty() ? l.date : l.value_date) +
                    "," + amount + ",\"" + l.payer + "\"," + l.iban + ",\"" + l.description +
                    "\"," + l.reference + "\n";
        }
        return import_fixture::write_bytes(path, text.toUtf8());
    }
    }
    return false;
}

// The mapping of the generic CSV above.
inline core::import::ColumnMapping generic_mapping() {
    using core::import::BankField;
    core::import::ColumnMapping mapping;
    mapping[BankField::Date] = 0;
    mapping[BankField::ValueDate] = 1;
    mapping[BankField::Amount] = 2;
    mapping[BankField::PayerName] = 3;
    mapping[BankField::PayerIban] = 4;
    mapping[BankField::Description] = 5;
    mapping[BankField::Reference] = 6;
    return mapping;
}

} // namespace bank_fixture
