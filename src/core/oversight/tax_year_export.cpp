/*
 * Turns a computed tax year, and optionally the tax return built on it, into typed cells, plain
 * cell text, warning lines, file names and whole documents. The value of a contract-table column
 * is decided in tax_year_typed_cell: tax_year_cell_text renders it as text, while contract_table
 * keeps it typed for export. The three document builders at the end assemble such tables with
 * titles, warnings and notes. Nothing here keeps state between calls; the wording follows the
 * program's current language, and column numbers, headings and cells must stay in the same order.
 */
#include "core/oversight/tax_year_export.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "database/owners.h"
#include "database/rent.h"

#include <QHash>

namespace core {
namespace {

// The Greek literal is itself the lookup key, so rewording one at a call site also changes which
// translation is found. Placeholders such as %1 are filled after the lookup, so a translation has
// to keep them.
QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// Every category of the year's expenses, in order of first appearance.
QStringList expense_categories(const TaxYear& year) {
    // Names are compared as stored, before translation. The order found here becomes the column
    // order of the expenses table, and each name is kept once however many properties use it.
    QStringList categories;
    for (const TaxYearExpenses& property : year.properties)
        for (const TaxYearExpenses::Category& category : property.categories)
            if (!categories.contains(category.category))
                categories << category.category;
    return categories;
}

} // namespace

// The position of a heading is its column number: contract_table reads headings[c] with the same
// number it passes to tax_year_typed_cell. Inserting or moving one here means doing the same in
// the column enumeration. The strings are returned in Greek and translated by the caller.
QStringList tax_year_headings() {
    return {"Κωδικός",
            "Διεύθυνση",
            "Κατηγορία",
            "Τ.μ.",
            "ΑΤΑΚ",
            "Ενοικιαστής",
            "ΑΦΜ",
            "Από",
            "Έως",
            "Μήνες μίσθωσης",
            "Μηνιαίο μίσθωμα",
            "Μίσθωμα έτους",
            "Ψηφιακό τέλος",
            "Εισπράχθηκαν",
            "Ανείσπρακτα",
            "Προσυμπληρωμένο",
            "Διαφορά",
            "Όροφος",
            "Αριθμός παροχής ρεύματος",
            "ΚΑΕΚ",
            "Ποσοστό συνιδιοκτησίας",
            "Αριθμός δήλωσης μίσθωσης",
            "Μήνες απαλλαγής",
            "Απαλλασσόμενο μίσθωμα",
            "Μη αναγνωριζόμενο",
            "Ανείσπρακτα αφορολόγητα",
            "Φορολογητέο μίσθωμα"};
}

// These headings fold all categories into one column, the form tax_year_category_list produces.
// The exported expenses_table does not use them, as it gives each category a column of its own.
QStringList tax_year_expense_headings() {
    return {"Κωδικός", "Διεύθυνση",          "Έξοδα ανά κατηγορία",
            "Έξοδα",   "Εισπράξεις ταμείου", "Ταμειακό αποτέλεσμα"};
}

// A Contract also ends in the vacant wording, so a caller has to rule contracts out first, as the
// tenant column does.
QString tax_year_kind_text(TaxYearRow::Kind kind) {
    switch (kind) {
    case TaxYearRow::Kind::OwnUse:
        return text("Ιδιοχρησιμοποίηση");
    case TaxYearRow::Kind::FreeConcession:
        return text("Δωρεάν παραχώρηση");
    case TaxYearRow::Kind::Vacant:
    case TaxYearRow::Kind::Contract:
        break;
    }
    return text("ΚΕΝΟ");
}

// Works in three stages: columns that a row of any kind can fill, then the return's figures, then
// the ledger's amounts, the last two for contracts only. An empty Cell means "no value" and is
// kept distinct from a zero amount. `tax` may be null, when there is no return or it has no row
// for the contract; the return's columns are then empty.
Cell tax_year_typed_cell(const TaxYearRow& row, int column, const TaxReturnRow* tax) {
    const bool contract = row.kind == TaxYearRow::Kind::Contract;
    switch (column) {
    case TaxCode:
        return Cell::text(row.property_code);
    case TaxAddress:
        return Cell::text(row.property_address);
    case TaxCategoryColumn:
        return Cell::text(tax_category_text(row.category, get_language()));
    case TaxArea:
        return row.area ? Cell::number(*row.area) : Cell();
    case TaxRegistry:
        return Cell::text(row.registry_code);
    case TaxTenant:
        // A span that is not let names its kind where a contract names its tenant, so the reader
        // can tell why there is no rent.
        return Cell::text(contract ? row.tenant : tax_year_kind_text(row.kind));
    case TaxTenantNumber:
        // The person given free use takes the tenant's place in this column. Vacant and own-use
        // spans have nobody to name and stay empty.
        if (row.kind == TaxYearRow::Kind::FreeConcession)
            return Cell::text(row.beneficiary_tax_number);
        return contract ? Cell::text(row.tenant_tax_number) : Cell();
    case TaxFrom:
        return Cell::date(row.from);
    case TaxTo:
        return Cell::date(row.to);
    case TaxMonths:
        return Cell::count(row.months);
    case TaxFloor:
        return Cell::text(row.floor);
    case TaxSupplyNumber:
        return Cell::text(row.electricity_supply_number);
    case TaxKaek:
        return Cell::text(row.kaek);
    case TaxShare:
        // The share is stored in hundredths of a percent, so 3333 becomes 33.33. Dividing by 100.0
        // rather than 100 keeps the decimals.
        return row.share ? Cell::rate(*row.share / 100.0) : Cell();
    default:
        break;
    }
    // From here on the row is a contract. Other kinds get an empty cell instead of 0, which would
    // read as rent that was due and came to nothing.
    if (!contract)
        return Cell();
    switch (column) {
    case TaxDeclaration:
        // The number carries the cell: a declaration date stored without a number is not shown.
        // With both, the date follows in brackets.
        if (row.declaration_number.isEmpty())
            return Cell();
        return Cell::text(row.declaration_date
                              ? QStringLiteral("%1 (%2)").arg(row.declaration_number,
                                                              date_text(*row.declaration_date))
                              : row.declaration_number);
    case TaxExemptMonths:
        // Months and rent of the exemption stay empty unless the contract claims it, so a zero
        // here means it was claimed but covered nothing. The three columns after them need only a
        // return row and do show zeros.
        return tax && tax->exemption ? Cell::count(tax->exempt_months) : Cell();
    case TaxExemptRent:
        return tax && tax->exemption ? Cell::money_cents(tax->exempt_cents) : Cell();
    case TaxUnrecognised:
        return tax ? Cell::money_cents(tax->unrecognised_cents) : Cell();
    case TaxUntaxedUncollected:
        return tax ? Cell::money_cents(tax->untaxed_uncollected_cents) : Cell();
    case TaxTaxable:
        return tax ? Cell::money_cents(taxable_rent_cents(*tax)) : Cell();
    default:
        break;
    }
    switch (column) {
    case TaxMonthlyRent:
        // Only the first rent of the year fits in one typed cell. The callers add rent_last
        // themselves: tax_year_cell_text after an arrow, contract_table as a second column.
        return Cell::money(row.rent_first);
    case TaxRentDue:
        return Cell::money_cents(row.rent_due_cents);
    case TaxDuty:
        return Cell::money_cents(row.duty_cents);
    case TaxReceived:
        return Cell::money_cents(row.received_cents);
    case TaxUncollected:
        return Cell::money_cents(row.uncollected_cents);
    case TaxPrefilled:
        return row.prefilled_cents ? Cell::money_cents(*row.prefilled_cents) : Cell();
    case TaxDifference:
        // The test is whether a difference exists, not whether it is nonzero: a pre-filled amount
        // that matches exactly gives 0, while one never entered gives an empty cell.
        if (const std::optional<qint64> difference = row.difference_cents())
            return Cell::money_cents(*difference);
        return Cell();
    default:
        return Cell();
    }
}

// Differs from the typed cell in two columns and otherwise only formats it. Any new column
// therefore needs handling in tax_year_typed_cell alone, unless its text must say more than its
// value.
QString tax_year_cell_text(const TaxYearRow& row, int column, const TaxReturnRow* tax) {
    // A rent raised from 500 to 550 during the year shows both amounts with an arrow between them;
    // an unchanged rent falls through and shows once.
    if (column == TaxMonthlyRent && row.kind == TaxYearRow::Kind::Contract && row.rent_changed())
        return cell_text(Cell::money(row.rent_first)) + QStringLiteral(" → ") +
               cell_text(Cell::money(row.rent_last));
    // Formatted from the stored whole number, not from the divided rate. Without a share the
    // generic path below yields the text of an empty cell.
    if (column == TaxShare && row.share)
        return share_text(*row.share);
    return cell_text(tax_year_typed_cell(row, column, tax));
}

// Gives an empty string for a property without expenses. Names are translated here, since the year
// holds them as stored.
QString tax_year_category_list(const TaxYearExpenses& expenses) {
    QStringList parts;
    for (const TaxYearExpenses::Category& category : expenses.categories)
        parts << tr_text(category.category) + QStringLiteral(": ") + money_text(category.cents);
    return parts.join(QStringLiteral("; "));
}

// Empty when every contract could be laid out, which callers use to leave the warning out. Dates
// are quoted as their stored text, because they could not be turned into dates.
QString tax_year_warning(const TaxYear& year) {
    if (year.unreadable.isEmpty())
        return QString();
    QStringList contracts;
    for (const TaxYearUnreadable& contract : year.unreadable)
        contracts << QStringLiteral("#%1 %2 %3 (%4 – %5)")
                         .arg(contract.contract_id)
                         .arg(contract.property_code, contract.tenant, contract.start_text,
                              contract.end_text);
    return text("Συμφωνητικά με ημερομηνία που δεν διαβάζεται: %1")
        .arg(contracts.join(QStringLiteral("; ")));
}

// Expects the extension without its dot. Only the stem goes through the file name clean-up; the
// dot and extension are added afterwards.
QString tax_year_file_name(int year, const QString& extension) {
    return _safe_report_filename(text("Φορολογικό έτος %1").arg(year)) + QStringLiteral(".") +
           extension;
}

namespace {

// A value of blanks alone counts as missing, and other values lose their outer spaces.
QString or_dash(const QString& value) {
    return value.trimmed().isEmpty() ? QStringLiteral("—") : value.trimmed();
}

// The contract table: the page's columns in their own order (the monthly rent as two, from and
// to); with a form, the return's columns after them (the co-ownership percentage only in an
// owner's year).
DocumentTable contract_table(const TaxYear& year, const TaxYearForm* form) {
    DocumentTable contracts;
    contracts.totals_label = text("Σύνολο έτους");
    const QStringList headings = tax_year_headings();
    const TaxYearTotals& totals = year.totals;
    // The amounts whose total is a card's figure.
    const QHash<int, qint64> cards{{TaxRentDue, totals.rent_due_cents},
                                   {TaxDuty, totals.duty_cents},
                                   {TaxReceived, totals.received_cents},
                                   {TaxUncollected, totals.uncollected_cents},
                                   {TaxPrefilled, totals.prefilled_cents}};
    QVector<int> shown;
    // The loop stops before this column, so without a form the table ends at the difference
    // column; with one it runs through the return's columns as well.
    const int last = form ? TaxColumnCount : TaxFloor;
    for (int c = 0; c < last; ++c)
        if (c != TaxShare || (form && form->owner_id))
            shown.append(c);
    // Both the headings here and the cells below walk `shown`, which keeps them aligned. A column
    // left out of that list disappears from both.
    for (const int c : shown) {
        // Text is the starting kind: a column that no branch below mentions, such as the address,
        // stays text.
        DocumentColumn column{tr_text(headings[c]), ColumnKind::Text};
        // The total is handed over from the year's totals instead of being summed by the table, so
        // the export repeats the page's own figure.
        if (cards.contains(c))
            column = {column.heading, ColumnKind::Money, TotalRule::Given,
                      Cell::money_cents(cards.value(c))};
        else if (c == TaxArea)
            column.kind = ColumnKind::Number;
        else if (c == TaxFrom || c == TaxTo)
            column.kind = ColumnKind::Date;
        else if (c == TaxMonths || c == TaxExemptMonths)
            column.kind = ColumnKind::Count;
        else if (c == TaxDifference)
            column.kind = ColumnKind::Money;
        else if (c == TaxShare)
            column.kind = ColumnKind::Rate;
        else if (c == TaxExemptRent || c == TaxUnrecognised || c == TaxUntaxedUncollected ||
                 c == TaxTaxable)
            column = {column.heading, ColumnKind::Money, TotalRule::Sum};
        // One column number yields two table columns. The "from" column is appended here, then the
        // same object is renamed to "to" and appended by the common line below.
        if (c == TaxMonthlyRent) {
            column.kind = ColumnKind::Money;
            column.heading = text("Μηνιαίο μίσθωμα από");
            contracts.columns.append(column);
            column.heading = text("Μηνιαίο μίσθωμα έως");
        }
        contracts.columns.append(column);
    }
    for (const TaxYearRow& row : year.rows) {
        // Null for spans that are not let and for the plain year; tax_year_typed_cell then leaves
        // the return's columns empty.
        const TaxReturnRow* tax =
            form && row.is_contract() ? form->return_row(row.contract_id) : nullptr;
        DocumentRow cells;
        for (const int c : shown) {
            cells << tax_year_typed_cell(row, c, tax);
            // Must directly follow the first rent cell to match the doubled heading. Without it,
            // every later value in the row would sit one column too far left.
            if (c == TaxMonthlyRent)
                cells << (row.is_contract() ? Cell::money(row.rent_last) : Cell());
        }
        contracts.rows.append(std::move(cells));
    }
    return contracts;
}

// The expenses by property, one column per category, with the money that came in within the
// year (by payment date) and the cash result.
DocumentTable expenses_table(const TaxYear& year) {
    DocumentTable expenses;
    expenses.title = text("Έξοδα και ταμειακό αποτέλεσμα ανά ακίνητο");
    expenses.totals_label = text("Σύνολο");
    // Collected over all properties before any row is built, so each row has the same number of
    // cells whichever categories its property uses.
    const QStringList categories = expense_categories(year);
    expenses.columns = {{text("Κωδικός"), ColumnKind::Text}, {text("Διεύθυνση"), ColumnKind::Text}};
    for (const QString& category : categories)
        expenses.columns.append({tr_text(category), ColumnKind::Money, TotalRule::Sum});
    expenses.columns.append({text("Έξοδα"), ColumnKind::Money, TotalRule::Given,
                             Cell::money_cents(year.totals.expenses_cents)});
    expenses.columns.append({text("Εισπράξεις ταμείου"), ColumnKind::Money, TotalRule::Sum});
    expenses.columns.append({text("Ταμειακό αποτέλεσμα"), ColumnKind::Money, TotalRule::Sum});
    for (const TaxYearExpenses& property : year.properties) {
        DocumentRow cells{Cell::text(property.property_code),
                          Cell::text(property.property_address)};
        for (const QString& category : categories) {
            // Entries of the same category are added together. `found` separates a property
            // without that expense, which gets an empty cell, from one whose expenses come to
            // zero.
            qint64 cents = 0;
            bool found = false;
            for (const TaxYearExpenses::Category& spent : property.categories)
                if (spent.category == category) {
                    cents = add_cents(cents, spent.cents);
                    found = true;
                }
            cells << (found ? Cell::money_cents(cents) : Cell());
        }
        // The middle amount is the money dated within the year, not received_cents, because the
        // result beside it is built from it: 6,000 paid in and 1,500 spent give 4,500.
        cells << Cell::money_cents(property.expenses_cents)
              << Cell::money_cents(property.paid_in_year_cents)
              << Cell::money_cents(property.cash_result_cents);
        expenses.rows.append(std::move(cells));
    }
    return expenses;
}

QString cash_note() {
    return text("Το ταμειακό αποτέλεσμα είναι οι πληρωμές με ημερομηνία μέσα στο έτος (για "
                "όποιον μήνα κι αν αφορούν) μείον τα έξοδα, όχι φορολογητέο εισόδημα.");
}

// Explains why two "received" figures can differ: December's rent paid in January belongs to the
// old year in the contract table, but to the new year's cash.
QString accrual_note() {
    return text("Τα «Εισπράχθηκαν» είναι ό,τι πληρώθηκε για τους μήνες μισθώματος του έτους, "
                "όπως δηλώνονται στο Ε2.");
}

// The limits are written into the sentences, so a change to the rule that raises a warning needs
// its sentence changed too. There is no default case, which lets a compiler point out a newly
// added reason; a value outside the enumeration gives an empty string.
QString exemption_warning_text(ExemptionWarning warning) {
    switch (warning) {
    case ExemptionWarning::NoArea:
        return text("δεν έχει καταχωρηθεί εμβαδόν (η απαλλαγή αφορά κατοικίες έως 120 τ.μ.)");
    case ExemptionWarning::AreaTooLarge:
        return text("το ακίνητο είναι πάνω από 120 τ.μ.");
    case ExemptionWarning::NotResidential:
        return text("το ακίνητο δεν είναι κατοικία");
    case ExemptionWarning::SignedOutside:
        return text("η μίσθωση δεν αρχίζει από 08/09/2024 έως 31/12/2026");
    case ExemptionWarning::ShorterThanRequired:
        return text("η μίσθωση διαρκεί λιγότερο από τρία έτη");
    case ExemptionWarning::LetBefore:
        return text("το ακίνητο δεν ήταν κενό τα τρία προηγούμενα έτη");
    }
    return QString();
}

} // namespace

// The year without the return: properties in full, with the owner's name and tax number supplied
// by the caller and dashes for whatever is blank.
Document tax_year_document(const TaxYear& year, const QString& owner_name,
                           const QString& owner_tax_number) {
    Document document;
    document.title = text("Φορολογικό έτος %1").arg(year.year);
    document.sheet_name = document.title;
    // The placeholder is deliberately left unfilled here; the page number is only known once the
    // document is laid out.
    document.page_text = text("Σελίδα %1");
    document.lines
        << text("Ιδιοκτήτης: %1 · ΑΦΜ: %2").arg(or_dash(owner_name), or_dash(owner_tax_number));
    document.warning = tax_year_warning(year);
    document.tables.append(contract_table(year, nullptr));
    document.tables.append(expenses_table(year));
    document.notes << cash_note();
    return document;
}

// One line per contract, in row order, with all its reasons joined. Contracts with no return row
// or no warnings add nothing, so the list can be empty.
QStringList tax_year_exemption_warnings(const TaxYearForm& form) {
    QStringList lines;
    for (const TaxYearRow& row : form.year.rows) {
        if (!row.is_contract())
            continue;
        const TaxReturnRow* tax = form.return_row(row.contract_id);
        if (!tax || tax->exemption_warnings.isEmpty())
            continue;
        QStringList reasons;
        for (const ExemptionWarning warning : tax->exemption_warnings)
            reasons << exemption_warning_text(warning);
        lines << text("Απαλλαγή 3 ετών στο %1 (%2): %3")
                     .arg(row.property_code, row.tenant, reasons.join(QStringLiteral("; ")));
    }
    return lines;
}

// Returns the name without an extension, unlike tax_year_file_name. The owner is added only when
// one is selected and has a name, so exports for different owners do not share a file name.
QString tax_year_form_file_stem(const TaxYearForm& form) {
    QString title = text("Φορολογικό έτος %1").arg(form.year.year);
    if (const Owner* owner = form.owner(); owner && !owner->name.trimmed().isEmpty())
        title += QStringLiteral(" ") + owner->name.trimmed();
    return _safe_report_filename(title);
}

// Built like the form's stem but with its own title, which keeps the two exports of one year and
// owner apart.
QString e411_file_stem(const TaxYearForm& form) {
    QString title = text("Ε411 %1").arg(form.year.year);
    if (const Owner* owner = form.owner(); owner && !owner->name.trimmed().isEmpty())
        title += QStringLiteral(" ") + owner->name.trimmed();
    return _safe_report_filename(title);
}

// Serves both one owner and all owners together: the amounts come from the form's own year as it
// stands, and the owner only changes the heading lines and whether the share column appears.
Document tax_year_form_document(const TaxYearForm& form) {
    const TaxYear& year = form.year;
    Document document;
    document.title = text("Φορολογικό έτος %1").arg(year.year);
    // Taken before the owner's name is added to the title, so the sheet name stays short.
    document.sheet_name = document.title;
    document.page_text = text("Σελίδα %1");
    if (const Owner* owner = form.owner()) {
        document.title += QStringLiteral(" · ") + or_dash(owner->name);
        document.lines << text("Ιδιοκτήτης: %1 · ΑΦΜ: %2")
                              .arg(or_dash(owner->name), or_dash(owner->tax_number));
        document.lines << text("Κάθε ποσό είναι το μερίδιο του ιδιοκτήτη.");
    } else {
        // With no owner selected the first one is named. value(0) on an empty list gives a default
        // Owner instead of failing, and its blank fields print as dashes.
        const Owner first = form.owners.value(0);
        document.lines
            << text("Ιδιοκτήτης: %1 · ΑΦΜ: %2").arg(or_dash(first.name), or_dash(first.tax_number));
        if (form.owner_returns.size() > 1)
            document.lines << text("Όλοι οι ιδιοκτήτες: τα ακίνητα ολόκληρα.");
    }
    // Unreadable contracts come first, then one line per exemption problem. With neither, the join
    // gives an empty string and so no warning.
    QStringList warnings;
    if (const QString unreadable = tax_year_warning(year); !unreadable.isEmpty())
        warnings << unreadable;
    warnings << tax_year_exemption_warnings(form);
    document.warning = warnings.join(QStringLiteral("\n"));
    document.tables.append(contract_table(year, &form));

    // Each uncollected month with what the tax law makes of it.
    QHash<qint64, const TaxYearRow*> rows;
    // Holds pointers into the form's rows rather than copies; they are used only within this
    // function, while the form is unchanged. Return rows carry just the contract id, so this
    // supplies property code and tenant.
    for (const TaxYearRow& row : year.rows)
        if (row.is_contract())
            rows.insert(row.contract_id, &row);
    DocumentTable uncollected;
    uncollected.title = text("Ανείσπρακτα μισθώματα του έτους");
    uncollected.totals_label = text("Σύνολο ανείσπρακτων");
    uncollected.columns = {{text("Κωδικός"), ColumnKind::Text},
                           {text("Ενοικιαστής"), ColumnKind::Text},
                           {text("Μήνας"), ColumnKind::Month},
                           {text("Ποσό"), ColumnKind::Money, TotalRule::Sum},
                           {text("Φορολογική μεταχείριση"), ColumnKind::Text}};
    for (const TaxReturnRow& tax : form.tax.rows) {
        const TaxYearRow* row = rows.value(tax.contract_id);
        // A month text that cannot be parsed becomes a null date and the line is kept, so its
        // amount still counts in the total. A contract missing from the lookup likewise leaves its
        // names blank.
        for (const UncollectedMonth& month : tax.uncollected)
            uncollected.rows.append({Cell::text(row ? row->property_code : QString()),
                                     Cell::text(row ? row->tenant : QString()),
                                     Cell::month(parse_month(month.month_text).value_or(QDate())),
                                     Cell::money_cents(month.cents),
                                     Cell::text(uncollected_status_text(month))});
    }
    // Left out altogether when no month is uncollected. The table is moved into the document and
    // must not be used after this.
    if (!uncollected.rows.isEmpty())
        document.tables.append(std::move(uncollected));

    // Rents of earlier years collected in this one: declared apart.
    DocumentTable earlier;
    earlier.title = text("Μισθώματα προηγούμενων ετών που εισπράχθηκαν το %1 (δηλώνονται "
                         "χωριστά)")
                        .arg(year.year);
    earlier.totals_label = text("Σύνολο προηγούμενων ετών");
    earlier.columns = {{text("Κωδικός"), ColumnKind::Text},
                       {text("Ενοικιαστής"), ColumnKind::Text},
                       {text("Μήνας"), ColumnKind::Month},
                       {text("Ημερομηνία πληρωμής"), ColumnKind::Date},
                       {text("Ποσό"), ColumnKind::Money, TotalRule::Sum}};
    // These amounts stay in a table of their own, outside the contract table's totals, and show
    // both the month owed and the day it was paid.
    for (const EarlierYearRent& rent : form.tax.earlier_years)
        earlier.rows.append({Cell::text(rent.property_code), Cell::text(rent.tenant),
                             Cell::month(parse_month(rent.month_text).value_or(QDate())),
                             Cell::date(rent.paid_on), Cell::money_cents(rent.cents)});
    if (!earlier.rows.isEmpty())
        document.tables.append(std::move(earlier));

    // The estimate of each owner concerned.
    DocumentTable estimate;
    estimate.title = text("Εκτίμηση φόρου εισοδήματος από ενοίκια %1").arg(year.year);
    // Each owner's tax is of their own taxable rent; the totals are the owners' added up.
    estimate.totals_label = text("Σύνολο ιδιοκτητών");
    estimate.columns = {{text("Ιδιοκτήτης"), ColumnKind::Text},
                        {text("Ακαθάριστο μίσθωμα"), ColumnKind::Money, TotalRule::Sum},
                        {text("Μείωση 5 %"), ColumnKind::Money, TotalRule::Sum},
                        {text("Απαλλασσόμενο μίσθωμα"), ColumnKind::Money, TotalRule::Sum},
                        {text("Φορολογητέο"), ColumnKind::Money, TotalRule::Sum},
                        {text("Φόρος (εκτίμηση)"), ColumnKind::Money, TotalRule::Sum}};
    // Reads each owner's own estimate, not one made on the combined rent: tax worked out per
    // person need not equal tax on the sum.
    for (const OwnerReturn& owned : form.owner_returns) {
        const TaxEstimate& figures = owned.tax.estimate;
        estimate.rows.append(
            {Cell::text(or_dash(owned.owner.name)), Cell::money_cents(figures.gross_cents),
             Cell::money_cents(figures.deduction_cents), Cell::money_cents(figures.exempt_cents),
             Cell::money_cents(figures.taxable_cents), Cell::money_cents(figures.tax_cents)});
    }
    if (!estimate.rows.isEmpty())
        document.tables.append(std::move(estimate));

    // Added even when no property has expenses, unlike the three optional tables before it.
    document.tables.append(expenses_table(year));
    document.notes << accrual_note() << cash_note()
                   << text("Εκτίμηση: η μείωση 5 % υπολογίζεται μόνο στο μίσθωμα που "
                           "αναγνωρίζεται φορολογικά· τον φόρο τον ορίζει η εκκαθάριση της "
                           "δήλωσης.");
    return document;
}

// Lists what e411_lines selects from the form, one line per entry, and adds up the amounts. It
// does no selection or sharing between owners itself.
Document e411_document(const TaxYearForm& form) {
    Document document;
    document.title =
        text("Ε411: ανείσπρακτα μισθώματα με δικαστικό έγγραφο %1").arg(form.year.year);
    document.sheet_name = text("Ε411 %1").arg(form.year.year);
    document.page_text = text("Σελίδα %1");
    // Without a selected owner there is no heading line; the table's first two columns name the
    // owner of each line in either case.
    if (const Owner* owner = form.owner())
        document.lines << text("Ιδιοκτήτης: %1 · ΑΦΜ: %2")
                              .arg(or_dash(owner->name), or_dash(owner->tax_number));
    DocumentTable lines;
    lines.totals_label = text("Σύνολο");
    // The year is a text column because it labels the line; it is not a quantity to be formatted
    // or added up.
    lines.columns = {{text("Ιδιοκτήτης"), ColumnKind::Text},
                     {text("ΑΦΜ ιδιοκτήτη"), ColumnKind::Text},
                     {text("ΑΦΜ μισθωτή"), ColumnKind::Text},
                     {text("Ενοικιαστής"), ColumnKind::Text},
                     {text("Κωδικός"), ColumnKind::Text},
                     {text("Διεύθυνση ακινήτου"), ColumnKind::Text},
                     {text("Έτος"), ColumnKind::Text},
                     {text("Δικαστικό έγγραφο"), ColumnKind::Date},
                     {text("Ποσό"), ColumnKind::Money, TotalRule::Sum}};
    for (const E411Line& line : e411_lines(form))
        lines.rows.append({Cell::text(line.owner_name), Cell::text(line.owner_tax_number),
                           Cell::text(line.tenant_tax_number), Cell::text(line.tenant),
                           Cell::text(line.property_code), Cell::text(line.property_address),
                           Cell::text(QString::number(line.year)), Cell::date(line.court_document),
                           Cell::money_cents(line.cents)});
    // Checked before the table is moved away below. The empty table is still appended, so the
    // document keeps its headings and the note explains why nothing follows.
    if (lines.rows.isEmpty())
        document.notes << text("Κανένα ανείσπρακτο μίσθωμα με δικαστικό έγγραφο.");
    document.tables.append(std::move(lines));
    return document;
}

} // namespace core
