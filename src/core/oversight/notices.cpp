/*
 * Builds two letters to a tenant as documents ready for output: a notice of arrears and a notice
 * of a changed rent. The first works on a contract statement handed in by the caller. The second
 * needs rent_increase to run first, which reads the rents on both sides of the change and the
 * names from the database. Both share the owner's line and the optional bank account line, and
 * fill the same parts of a document: heading lines, one table, closing notes and the page text.
 */
#include "core/oversight/notices.h"

#include "core/locale/amount_words.h"
#include "core/documents/receipts.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/rent.h"

namespace core {
namespace {

// The Greek text is itself what the translation is looked up by, so rewording a literal here also
// means rewording it where its translation is kept.
QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// The tax number gets its label only when there is one, so a missing number leaves no bare label
// behind. With name, number and address all empty, a dash stands in their place.
QString owner_line(const OwnerReceiptInfo& owner) {
    QStringList parts;
    for (const QString& part :
         {owner.name, owner.tax_number.isEmpty() ? QString() : text("ΑΦΜ") + ' ' + owner.tax_number,
          owner.address})
        if (!part.isEmpty())
            parts << part;
    return text("Εκμισθωτής") + QStringLiteral(": ") +
           (parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · ")));
}

// Empty when no bank account is set for receipts; both notices then leave the line out.
QString iban_line() {
    const std::optional<OwnerBankAccount> account = receipt_bank_account();
    if (!account)
        return QString();
    return QStringLiteral("IBAN: ") + account->iban +
           (account->label.isEmpty() ? QString()
                                     : QStringLiteral(" (") + account->label + QStringLiteral(")"));
}

} // namespace

// Unlike the document's own title, this one carries the tenant, which tells the notices of
// different tenants apart.
QString arrears_notice_title(const ContractStatement& statement) {
    return text("Ειδοποίηση οφειλής") + QStringLiteral(" - ") + statement.header.tenant_label();
}

// The statement must already be computed: amounts are taken from it as they stand, and only the
// owner and the bank account are fetched here. With no month in arrears the document is still
// built, with an empty table and an asked sum of zero, so the caller decides whether a notice is
// due.
Document arrears_notice(const ContractStatement& statement, const QDate& issued,
                        int deadline_days) {
    const StatementHeader& header = statement.header;
    Document document;
    document.title = text("Ειδοποίηση οφειλής");
    document.sheet_name = document.title;
    document.scope = text("Ημερομηνία") + QStringLiteral(": ") + date_text(issued);
    document.lines << owner_line(get_owner_receipt_info())
                   << text("Ενοικιαστής") + QStringLiteral(": ") + header.tenant_label() +
                          (header.tenant_tax_number.isEmpty()
                               ? QString()
                               : QStringLiteral(" · ") + text("ΑΦΜ") + ' ' +
                                     header.tenant_tax_number)
                   << text("Ακίνητο") + QStringLiteral(": ") + header.property_label()
                   << text(
                          "Σας ενημερώνουμε ότι για τη μίσθωση του ακινήτου οφείλονται τα παρακάτω "
                          "μισθώματα.");
    qint64 total = 0;
    DocumentTable table;
    // Settled and overpaid months are left out. An overpaid month therefore does not lower the
    // total; its credit counts only through the balance of the whole statement.
    for (const StatementMonth& month : statement.months) {
        if (month.balance_cents <= 0)
            continue;
        table.rows.append({Cell::month(month.month), Cell::money(month.charge.total),
                           Cell::money(month.paid), Cell::money_cents(month.balance_cents)});
        total += month.balance_cents;
    }
    // What was paid beyond the months (in advance or unmatched) lowers what is asked.
    const qint64 asked = std::min(total, std::max<qint64>(statement.balance_cents, 0));
    // The columns must follow the order of the cells appended above: month, charge, paid, balance.
    table.columns = {{text("Μήνας"), ColumnKind::Month, TotalRule::None, {}},
                     {text("Οφειλή μήνα"), ColumnKind::Money, TotalRule::Sum, {}},
                     {text("Πληρωμή"), ColumnKind::Money, TotalRule::Sum, {}},
                     {text("Υπόλοιπο μήνα"), ColumnKind::Money, TotalRule::Sum, {}}};
    table.totals_label = text("Σύνολο");
    document.tables.append(std::move(table));
    // Calendar days are counted: 10 days from 25/02/2025 give 07/03/2025.
    const QDate deadline = issued.addDays(deadline_days);
    // Explains why the sum asked is lower than the table's total. Month balances of 300.00 and
    // 200.00 with a statement balance of 450.00 give a total of 500.00, 450.00 asked and 50.00 in
    // this note. A statement in credit asks for 0, and one owing more than the listed months asks
    // only for their total.
    if (asked != total)
        document.notes << text("Πληρωμές εκτός μηνών που αφαιρέθηκαν") + QStringLiteral(": ") +
                              greek_money(double(total - asked) / 100.0);
    document.notes << text("Σύνολο οφειλής") + QStringLiteral(": ") +
                          greek_money(double(asked) / 100.0)
                   << text("Παρακαλούμε να εξοφλήσετε την οφειλή έως %1.").arg(date_text(deadline));
    if (const QString iban = iban_line(); !iban.isEmpty())
        document.notes << iban;
    // The placeholder stays unfilled here, as no page number is known at this point.
    document.page_text = text("Σελίδα %1");
    return document;
}

// Compares the rent of the month of `date` with that of the month before; any day of the month
// gives the same result. It does not require the rents to differ: equal ones give a difference of
// zero, a reduction a negative one.
RentIncrease rent_increase(qint64 contract_id, const QDate& date) {
    Connection connection = get_connection();
    // An unknown contract stops here with an error, before any rent is asked for.
    const std::optional<StatementChoice> exists = contract_statement_choice(contract_id);
    if (!exists)
        throw StatementError(STATEMENT_NOT_FOUND);
    RentIncrease increase;
    increase.contract_id = contract_id;
    increase.month = month_start(date);
    // For 15/01/2025 this reads December 2024, and the call after it January 2025. Both take the
    // rent alone, not the month's total charge.
    increase.rent_before = _contract_rent_details_for_month(
                               contract_id, month_text(add_months(increase.month, -1)), &connection)
                               .rent;
    increase.rent_after =
        _contract_rent_details_for_month(contract_id, month_text(increase.month), &connection).rent;
    Statement row(connection, QStringLiteral("SELECT t.full_name, t.company_name, t.tax_number, "
                                             "p.code, p.address FROM contracts c "
                                             "LEFT JOIN tenants t ON t.id = c.tenant_id "
                                             "LEFT JOIN properties p ON p.id = c.property_id "
                                             "WHERE c.id = ?"));
    row.bind(1, contract_id);
    // The joins keep a contract whose tenant or property is gone; its columns then come back null
    // and are read as empty text.
    if (row.step()) {
        const QString name = row.is_null(0) ? QString() : row.text(0);
        const QString company = row.is_null(1) ? QString() : row.text(1);
        increase.tenant = company.isEmpty() ? name : name + QStringLiteral(" - ") + company;
        increase.tenant_tax_number = row.is_null(2) ? QString() : row.text(2);
        increase.property = (row.is_null(3) ? QString() : row.text(3)) + QStringLiteral(" - ") +
                            (row.is_null(4) ? QString() : row.text(4));
    }
    return increase;
}

QString rent_increase_notice_title(const RentIncrease& increase) {
    return text("Ειδοποίηση αναπροσαρμογής μισθώματος") + QStringLiteral(" - ") + increase.tenant;
}

// Works only from the values in `increase`, so the letter shows the rents as they were when
// rent_increase read them.
Document rent_increase_notice(const RentIncrease& increase, const QDate& issued) {
    Document document;
    document.title = text("Ειδοποίηση αναπροσαρμογής μισθώματος");
    document.sheet_name = document.title;
    document.scope = text("Ημερομηνία") + QStringLiteral(": ") + date_text(issued);
    document.lines << owner_line(get_owner_receipt_info())
                   << text("Ενοικιαστής") + QStringLiteral(": ") + increase.tenant +
                          (increase.tenant_tax_number.isEmpty()
                               ? QString()
                               : QStringLiteral(" · ") + text("ΑΦΜ") + ' ' +
                                     increase.tenant_tax_number)
                   << text("Ακίνητο") + QStringLiteral(": ") + increase.property
                   << text("Σύμφωνα με το μισθωτήριο, το μίσθωμα αναπροσαρμόζεται από τον μήνα %1.")
                          .arg(month_text(increase.month));
    DocumentTable table;
    // No column is totalled: the single row sets two rents side by side, and their sum would mean
    // nothing.
    table.columns = {{text("Μήνας"), ColumnKind::Month, TotalRule::None, {}},
                     {text("Μίσθωμα πριν"), ColumnKind::Money, TotalRule::None, {}},
                     {text("Μίσθωμα μετά"), ColumnKind::Money, TotalRule::None, {}},
                     {text("Διαφορά"), ColumnKind::Money, TotalRule::None, {}}};
    // The difference is taken between amounts in cents, which avoids the stray fractions of
    // subtracting doubles: 520.10 less 500.00 is 52010 - 50000 = 2010, shown as 20.10.
    table.rows.append(
        {Cell::month(increase.month), Cell::money(increase.rent_before),
         Cell::money(increase.rent_after),
         Cell::money_cents(to_cents(increase.rent_after) - to_cents(increase.rent_before))});
    document.tables.append(std::move(table));
    document.notes << text("Νέο μηνιαίο μίσθωμα") + QStringLiteral(": ") +
                          greek_money(increase.rent_after);
    if (const QString iban = iban_line(); !iban.isEmpty())
        document.notes << iban;
    document.page_text = text("Σελίδα %1");
    return document;
}

} // namespace core
