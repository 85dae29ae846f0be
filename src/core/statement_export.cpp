/*
 * Turns a computed ContractStatement into what a reader sees: label and value lines for the
 * header, totals and settlement, and table rows that list payments under their months.
 * statement_document calls the other builders and joins their results into one TableDocument, with
 * lines before the table, the table itself and lines after it. The sums arrive ready in the
 * statement; here they are only converted from cents, rounded and formatted. Labels are translated
 * at each call and nothing is kept between calls.
 */
#include "core/statement_export.h"

#include "core/deposit_lines.h"
#include "core/formats.h"
#include "core/i18n.h"

namespace core {
namespace {

QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// The cents become units just before formatting: 123450 reaches format_money as 1234.5.
QString money_of_cents(qint64 cents) {
    return format_money(double(cents) / 100.0);
}

QString dash_if_empty(const QString& value) {
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// The non-empty parts joined by " · ".
QString joined(const QStringList& parts) {
    QStringList kept;
    // Blankness is judged on the trimmed text, but a kept part goes in untrimmed. Dropping blank
    // parts first means a missing middle part leaves no doubled separator.
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept.isEmpty() ? QStringLiteral("—") : kept.join(QStringLiteral(" · "));
}

// An empty value gives an empty string without its label, which joined() then drops, so no label
// stands there alone.
QString labelled(const char* label, const QString& value) {
    return value.isEmpty() ? QString() : text(label) + QStringLiteral(" ") + value;
}

// Cells not set here stay empty strings, so the rent, due and balance columns show nothing beside
// a payment. The caller chooses the month text, which is empty for a payment listed under its
// month's own row.
QVariantList payment_row(const StatementPayment& payment, const QString& month) {
    QVariantList row(StatementColumnCount, QString());
    row[StatementMonthColumn] = month;
    row[StatementDateColumn] = payment.date;
    row[StatementPaidColumn] = round_cents(payment.amount);
    row[StatementMethodColumn] = payment.method.isEmpty() ? QString() : tr_text(payment.method);
    row[StatementReferenceColumn] = payment.reference;
    return row;
}

// The title sits in the month column, and the row keeps the full column count so that it fits the
// same table as the others.
QVariantList section_row(const char* title) {
    QVariantList row(StatementColumnCount, QString());
    row[StatementMonthColumn] = text(title);
    return row;
}

} // namespace

// The rent and deposit figures go to format_money undivided, unlike the fields of the totals,
// which are in cents.
QVector<StatementLine> statement_header_lines(const ContractStatement& statement) {
    const StatementHeader& header = statement.header;
    return {
        {text("Ιδιοκτήτης"), joined({header.owner_name, labelled("ΑΦΜ", header.owner_tax_number),
                                     header.owner_address})},
        {text("Ενοικιαστής"),
         joined({header.tenant_label(), labelled("ΑΦΜ", header.tenant_tax_number),
                 labelled("Τηλέφωνο", header.tenant_phone), header.tenant_email})},
        {text("Ακίνητο"), joined({header.property_code, header.property_address})},
        {text("Διάρκεια μίσθωσης"),
         dash_if_empty(header.start_text) + QStringLiteral(" – ") + dash_if_empty(header.end_text)},
        {text("Τρέχον μίσθωμα"), format_money(header.current_rent)},
        {text("Απαιτούμενη εγγύηση"), format_money(header.deposit_required)},
        {text("Καταβληθείσα εγγύηση"), format_money(header.deposit_paid)},
        {text("Κατάσταση στις"), date_text(statement.as_of)},
    };
}

QVector<StatementLine> statement_total_lines(const ContractStatement& statement) {
    return {
        {text("Σύνολο οφειλής"), money_of_cents(statement.due_cents)},
        {text("Πληρωμές στους μήνες"), money_of_cents(statement.paid_months_cents)},
        {text(STATEMENT_ADVANCE), money_of_cents(statement.advance_cents)},
        {text(STATEMENT_UNMATCHED), money_of_cents(statement.unmatched_cents)},
        {text("Υπόλοιπο"), money_of_cents(statement.balance_cents)},
    };
}

// An empty result means there is no settlement, and statement_document then leaves out the
// section's heading too.
QVector<StatementLine> settlement_lines(const ContractStatement& statement) {
    if (!statement.settlement)
        return {};
    const Settlement& settlement = *statement.settlement;
    QVector<StatementLine> lines{
        {text("Εκκαθάριση στις"), date_text(settlement.date)},
        {text("Ληξιπρόθεσμη οφειλή"), money_of_cents(settlement.arrears_cents)},
        {text("Εγγύηση που κρατείται"), money_of_cents(settlement.deposit_held_cents)},
    };
    // Exactly one of the two lines appears. When nothing is still owed the return line is shown
    // even for 0 cents, so a lease that comes out even still states its result.
    if (settlement.still_owed_cents > 0)
        lines.append(
            {text("Οφειλή μετά την εγγύηση"), money_of_cents(settlement.still_owed_cents)});
    else
        lines.append({text("Επιστροφή εγγύησης"), money_of_cents(settlement.to_return_cents)});
    QStringList owing;
    // The indexes are positions in statement.months and are not range-checked here, so they must
    // have been made from this same month list.
    for (int index : settlement.owing_months) {
        const StatementMonth& month = statement.months[size_t(index)];
        owing << month.month_text + QStringLiteral(" (") + money_of_cents(month.balance_cents) +
                     QStringLiteral(")");
    }
    lines.append({text("Μήνες με οφειλή"),
                  owing.isEmpty() ? QStringLiteral("—") : owing.join(QStringLiteral(", "))});
    return lines;
}

// Headings and cells meet by position alone, so this order must match the column indexes that
// statement_rows and its helpers fill.
QStringList statement_columns() {
    return {text("Μήνας"),          text("Ημερομηνία"),       text("Μίσθωμα"),
            text("Ψηφιακό τέλος"),  text("Οφειλή μήνα"),      text("Πληρωμή"),
            text("Τρόπος"),         text("Αριθμός αναφοράς"), text("Υπόλοιπο μήνα"),
            text("Τρέχον υπόλοιπο")};
}

// Months come first, each followed by its payments, then the advance and the unmatched payments,
// each group behind a section row that appears only when the group has any. When given, kinds gets
// one entry per row; it is appended to, not cleared, so it must arrive empty for the indexes to
// agree.
QVector<QVariantList> statement_rows(const ContractStatement& statement,
                                     QVector<StatementRowKind>* kinds) {
    QVector<QVariantList> rows;
    const auto add = [&](QVariantList row, StatementRowKind kind) {
        rows.append(std::move(row));
        if (kinds)
            kinds->append(kind);
    };
    for (const StatementMonth& month : statement.months) {
        QVariantList row(StatementColumnCount, QString());
        row[StatementMonthColumn] = month.month_text;
        row[StatementRentColumn] = month.charge.rent;
        row[StatementDutyColumn] = month.charge.digital_duty;
        row[StatementDueColumn] = month.charge.total;
        // Balances are converted from cents but stay numbers, not formatted text: 12550 becomes
        // 125.5.
        row[StatementBalanceColumn] = double(month.balance_cents) / 100.0;
        row[StatementRunningColumn] = double(month.running_cents) / 100.0;
        add(std::move(row), StatementRowKind::Month);
        for (const StatementPayment& payment : month.payments)
            add(payment_row(payment, QString()), StatementRowKind::Payment);
    }
    if (!statement.advance.empty()) {
        add(section_row(STATEMENT_ADVANCE), StatementRowKind::Section);
        for (const StatementPayment& payment : statement.advance)
            add(payment_row(payment, payment.month_text), StatementRowKind::Advance);
    }
    if (!statement.unmatched.empty()) {
        add(section_row(STATEMENT_UNMATCHED), StatementRowKind::Section);
        // An unmatched payment may have no month text; the dash keeps its month cell from looking
        // like that of a payment listed under a month.
        for (const StatementPayment& payment : statement.unmatched)
            add(payment_row(payment, dash_if_empty(payment.month_text)),
                StatementRowKind::Unmatched);
    }
    return rows;
}

// The contract number is not part of this title, so two contracts with the same tenant label get
// the same one.
QString statement_file_title(const ContractStatement& statement) {
    return text(STATEMENT_TITLE) + QStringLiteral(" - ") + statement.header.tenant_label();
}

TableDocument statement_document(const ContractStatement& statement) {
    TableDocument document;
    // The arg() call applies to the last literal alone, so a "%1" inside a tenant's name is left
    // as it is.
    document.title = text(STATEMENT_TITLE) + QStringLiteral(" — ") +
                     statement.header.tenant_label() +
                     QStringLiteral(" (#%1)").arg(statement.contract_id);
    document.sheet_name = text(STATEMENT_TITLE);
    for (const StatementLine& line : statement_header_lines(statement))
        document.lines_before << line.text();
    document.columns = statement_columns();
    document.rows = statement_rows(statement);
    for (const StatementLine& line : statement_total_lines(statement))
        document.lines_after << line.text();
    const QVector<StatementLine> settlement = settlement_lines(statement);
    if (!settlement.isEmpty()) {
        // The empty string puts a blank line between the totals and this heading.
        document.lines_after << QString() << text("Εκκαθάριση μίσθωσης");
        for (const StatementLine& line : settlement)
            document.lines_after << line.text();
    }
    const QVector<StatementLine> deposit = deposit_movement_lines(statement);
    if (!deposit.isEmpty()) {
        document.lines_after << QString() << text("Κινήσεις εγγύησης");
        for (const StatementLine& line : deposit)
            document.lines_after << line.text();
    }
    // The %1 stays unfilled here, as the place for the page number.
    document.page_text = text("Σελίδα %1");
    return document;
}

} // namespace core
