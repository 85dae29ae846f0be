#include "core/oversight/tax_year_export.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "database/rent.h"

#include <QHash>

namespace core {
namespace {

QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// Every category of the year's expenses, in order of first appearance.
QStringList expense_categories(const TaxYear& year) {
    QStringList categories;
    for (const TaxYearExpenses& property : year.properties)
        for (const TaxYearExpenses::Category& category : property.categories)
            if (!categories.contains(category.category))
                categories << category.category;
    return categories;
}

} // namespace

QStringList tax_year_headings() {
    return {
        "Κωδικός",         "Διεύθυνση",     "Κατηγορία",     "Τ.μ.",         "Κωδικός Ιδιοκτησίας",
        "Ενοικιαστής",     "ΑΦΜ",           "Από",           "Έως",          "Μήνες μίσθωσης",
        "Μηνιαίο μίσθωμα", "Μίσθωμα έτους", "Ψηφιακό τέλος", "Εισπράχθηκαν", "Ανείσπρακτα",
        "Προσυμπληρωμένο", "Διαφορά"};
}

QStringList tax_year_expense_headings() {
    return {"Κωδικός", "Διεύθυνση",    "Έξοδα ανά κατηγορία",
            "Έξοδα",   "Εισπράχθηκαν", "Ταμειακό αποτέλεσμα"};
}

Cell tax_year_typed_cell(const TaxYearRow& row, int column) {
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
        return Cell::text(contract ? row.tenant : text("ΚΕΝΟ"));
    case TaxTenantNumber:
        return contract ? Cell::text(row.tenant_tax_number) : Cell();
    case TaxFrom:
        return Cell::date(row.from);
    case TaxTo:
        return Cell::date(row.to);
    case TaxMonths:
        return Cell::count(row.months);
    default:
        break;
    }
    if (!contract)
        return Cell();
    switch (column) {
    case TaxMonthlyRent:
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
        if (const std::optional<qint64> difference = row.difference_cents())
            return Cell::money_cents(*difference);
        return Cell();
    default:
        return Cell();
    }
}

QString tax_year_cell_text(const TaxYearRow& row, int column) {
    if (column == TaxMonthlyRent && row.kind == TaxYearRow::Kind::Contract && row.rent_changed())
        return cell_text(Cell::money(row.rent_first)) + QStringLiteral(" → ") +
               cell_text(Cell::money(row.rent_last));
    return cell_text(tax_year_typed_cell(row, column));
}

QString tax_year_category_list(const TaxYearExpenses& expenses) {
    QStringList parts;
    for (const TaxYearExpenses::Category& category : expenses.categories)
        parts << tr_text(category.category) + QStringLiteral(": ") + money_text(category.cents);
    return parts.join(QStringLiteral("; "));
}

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

QString tax_year_file_name(int year, const QString& extension) {
    return _safe_report_filename(text("Φορολογικό έτος %1").arg(year)) + QStringLiteral(".") +
           extension;
}

Document tax_year_document(const TaxYear& year, const QString& owner_name,
                           const QString& owner_tax_number) {
    Document document;
    document.title = text("Φορολογικό έτος %1").arg(year.year);
    document.sheet_name = document.title;
    document.page_text = text("Σελίδα %1");
    document.lines << text("Ιδιοκτήτης: %1 · ΑΦΜ: %2")
                          .arg(owner_name.trimmed().isEmpty() ? QStringLiteral("—")
                                                              : owner_name.trimmed(),
                               owner_tax_number.trimmed().isEmpty() ? QStringLiteral("—")
                                                                    : owner_tax_number.trimmed());
    document.warning = tax_year_warning(year);
    const TaxYearTotals& totals = year.totals;

    // The contracts: the page's columns, the monthly rent as two.
    DocumentTable contracts;
    contracts.totals_label = text("Σύνολο έτους");
    const QStringList headings = tax_year_headings();
    // The amounts whose total is a card's figure.
    const QHash<int, qint64> cards{{TaxRentDue, totals.rent_due_cents},
                                   {TaxDuty, totals.duty_cents},
                                   {TaxReceived, totals.received_cents},
                                   {TaxUncollected, totals.uncollected_cents},
                                   {TaxPrefilled, totals.prefilled_cents}};
    for (int c = 0; c < TaxColumnCount; ++c) {
        DocumentColumn column{tr_text(headings[c]), ColumnKind::Text};
        if (cards.contains(c))
            column = {column.heading, ColumnKind::Money, TotalRule::Given,
                      Cell::money_cents(cards.value(c))};
        else if (c == TaxArea)
            column.kind = ColumnKind::Number;
        else if (c == TaxFrom || c == TaxTo)
            column.kind = ColumnKind::Date;
        else if (c == TaxMonths)
            column.kind = ColumnKind::Count;
        else if (c == TaxDifference)
            column.kind = ColumnKind::Money;
        if (c == TaxMonthlyRent) {
            column.kind = ColumnKind::Money;
            column.heading = text("Μηνιαίο μίσθωμα από");
            contracts.columns.append(column);
            column.heading = text("Μηνιαίο μίσθωμα έως");
        }
        contracts.columns.append(column);
    }
    for (const TaxYearRow& row : year.rows) {
        DocumentRow cells;
        for (int c = 0; c < TaxColumnCount; ++c) {
            cells << tax_year_typed_cell(row, c);
            if (c == TaxMonthlyRent)
                cells << (row.kind == TaxYearRow::Kind::Contract ? Cell::money(row.rent_last)
                                                                 : Cell());
        }
        contracts.rows.append(std::move(cells));
    }
    document.tables.append(std::move(contracts));

    // The expenses: one column per category.
    DocumentTable expenses;
    expenses.title = text("Έξοδα και ταμειακό αποτέλεσμα ανά ακίνητο");
    expenses.totals_label = text("Σύνολο");
    const QStringList categories = expense_categories(year);
    expenses.columns = {{text("Κωδικός"), ColumnKind::Text}, {text("Διεύθυνση"), ColumnKind::Text}};
    for (const QString& category : categories)
        expenses.columns.append({tr_text(category), ColumnKind::Money, TotalRule::Sum});
    expenses.columns.append({text("Έξοδα"), ColumnKind::Money, TotalRule::Given,
                             Cell::money_cents(totals.expenses_cents)});
    expenses.columns.append({text("Εισπράχθηκαν"), ColumnKind::Money, TotalRule::Sum});
    expenses.columns.append({text("Ταμειακό αποτέλεσμα"), ColumnKind::Money, TotalRule::Sum});
    for (const TaxYearExpenses& property : year.properties) {
        DocumentRow cells{Cell::text(property.property_code),
                          Cell::text(property.property_address)};
        for (const QString& category : categories) {
            qint64 cents = 0;
            bool found = false;
            for (const TaxYearExpenses::Category& spent : property.categories)
                if (spent.category == category) {
                    cents = add_cents(cents, spent.cents);
                    found = true;
                }
            cells << (found ? Cell::money_cents(cents) : Cell());
        }
        cells << Cell::money_cents(property.expenses_cents)
              << Cell::money_cents(property.received_cents)
              << Cell::money_cents(property.cash_result_cents);
        expenses.rows.append(std::move(cells));
    }
    document.tables.append(std::move(expenses));
    document.notes << text("Το ταμειακό αποτέλεσμα είναι εισπράξεις μείον έξοδα, όχι "
                           "φορολογητέο εισόδημα.");
    return document;
}

} // namespace core
