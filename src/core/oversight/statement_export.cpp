/*
 * Turns a built ContractStatement into display text: labelled lines, one table, and a Document
 * that holds them all. statement_document calls the line builders and statement_table in page
 * order, so lines and rows made here reach the document unchanged. Nothing is read from the
 * database here, and apart from the paid total the figures are taken from the statement as they
 * stand. Empty details are handled by small helpers, which either drop a part or put a dash in its
 * place, so callers pass raw fields without checking them first.
 */
#include "core/oversight/statement_export.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/deposit_lines.h"
#include "database/rent.h"

namespace core {
namespace {

// The Greek literal is itself the key handed to tr_text, so rewording one here also changes what
// is looked up for the other languages.
QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

QString dash_if_empty(const QString& value) {
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// The non-empty parts joined by " · ".
QString joined(const QStringList& parts) {
    // Trimming only decides whether a part counts as empty; a kept part goes in with its own
    // spaces. For example {"A", " ", "B"} gives "A · B", and a list with nothing in it gives a
    // single dash.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept.isEmpty() ? QStringLiteral("—") : kept.join(QStringLiteral(" · "));
}

// An empty value gives an empty string rather than a bare label, which lets joined() drop the
// label together with the missing value.
QString labelled(const char* label, const QString& value) {
    return value.isEmpty() ? QString() : text(label) + QStringLiteral(" ") + value;
}

// A month as stored: the month when it reads as one, else the text as it is.
Cell stored_month(const QString& stored) {
    // Being readable by parse_month is not enough: the text must also be seven characters long and
    // pass valid_month. Anything else stays text, so an oddly stored month is shown as it was
    // entered instead of being tidied into a month cell.
    if (const std::optional<QDate> month = parse_month(stored);
        month && stored.size() == 7 && valid_month(stored))
        return Cell::month(*month);
    return Cell::text(stored);
}

// A date as stored: the date when it reads as one, else the text as it is.
Cell stored_date(const QString& stored) {
    if (const std::optional<QDate> date = parse_date_lenient(stored))
        return Cell::date(*date);
    return Cell::text(stored);
}

// The caller supplies the month cell because the three uses differ: blank under a month line, the
// stored month for an advance, and the raw text for an unmatched payment. The charge and balance
// columns keep their default cells, since those figures belong to month lines.
DocumentRow payment_row(const StatementPayment& payment, const Cell& month) {
    DocumentRow row(StatementColumnCount);
    row[StatementMonthColumn] = month;
    row[StatementDateColumn] = stored_date(payment.date);
    row[StatementPaidColumn] = Cell::money(payment.amount);
    QString method = payment.method.isEmpty() ? QString() : tr_text(payment.method);
    if (!payment.recognised_for_tax)
        method += QStringLiteral(" — ") + text(STATEMENT_NOT_RECOGNISED);
    row[StatementMethodColumn] = Cell::text(method);
    row[StatementReferenceColumn] = Cell::text(payment.reference);
    return row;
}

// The row has the full column count even though only its first cell is filled, so it can be
// indexed by StatementColumn like the other rows.
DocumentRow section_row(const char* title) {
    DocumentRow row(StatementColumnCount);
    row[StatementMonthColumn] = Cell::text(text(title));
    return row;
}

} // namespace

QVector<StatementLine> statement_header_lines(const ContractStatement& statement) {
    const StatementHeader& header = statement.header;
    // These eight lines are present whatever the statement holds; where all text details are
    // missing, the value is a dash. The header's money fields go through format_money, while the
    // cent totals elsewhere go through money_text, so the two must not be swapped.
    QVector<StatementLine> lines{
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
    // Either the number or the date is enough for the line to appear, and joined() leaves out the
    // one that is missing.
    if (!header.declaration_number.isEmpty() || header.declaration_date)
        lines.append({text("Δήλωση μίσθωσης"),
                      joined({labelled("Αριθμός", header.declaration_number),
                              header.declaration_date
                                  ? text("της %1").arg(date_text(*header.declaration_date))
                                  : QString()})});
    return lines;
}

QVector<StatementLine> statement_total_lines(const ContractStatement& statement) {
    QVector<StatementLine> lines{
        {text("Σύνολο οφειλής"), money_text(statement.due_cents)},
        {text("Πληρωμές στους μήνες"), money_text(statement.paid_months_cents)},
        {text(STATEMENT_ADVANCE), money_text(statement.advance_cents)},
        {text(STATEMENT_UNMATCHED), money_text(statement.unmatched_cents)},
        {text("Υπόλοιπο"), money_text(statement.balance_cents)},
    };
    // This is a remark on payments already counted above, not a further term of the balance, so it
    // must not be added to or taken from the other lines.
    if (statement.unrecognised_count > 0)
        lines.append({text("Πληρωμές που δεν αναγνωρίζονται φορολογικά (%1)")
                          .arg(statement.unrecognised_count),
                      money_text(statement.unrecognised_cents)});
    return lines;
}

// An empty result means there is no settlement, and statement_document relies on that to leave out
// the heading as well.
QVector<StatementLine> settlement_lines(const ContractStatement& statement) {
    if (!statement.settlement)
        return {};
    const Settlement& settlement = *statement.settlement;
    QVector<StatementLine> lines{
        {text("Εκκαθάριση στις"), date_text(settlement.date)},
        {text("Ληξιπρόθεσμη οφειλή"), money_text(settlement.arrears_cents)},
        {text("Εγγύηση που κρατείται"), money_text(settlement.deposit_held_cents)},
    };
    // Exactly one of the two results is written. When nothing is still owed, the line for the
    // returned deposit appears even if its amount is zero.
    if (settlement.still_owed_cents > 0)
        lines.append({text("Οφειλή μετά την εγγύηση"), money_text(settlement.still_owed_cents)});
    else
        lines.append({text("Επιστροφή εγγύησης"), money_text(settlement.to_return_cents)});
    QStringList owing;
    // The entries are positions in statement.months, not month numbers, so they are valid only for
    // this same statement and only while its months keep their order.
    for (int index : settlement.owing_months) {
        const StatementMonth& month = statement.months[size_t(index)];
        owing << month.month_text + QStringLiteral(" (") + money_text(month.balance_cents) +
                     QStringLiteral(")");
    }
    lines.append({text("Μήνες με οφειλή"),
                  owing.isEmpty() ? QStringLiteral("—") : owing.join(QStringLiteral(", "))});
    return lines;
}

// Builds the columns with their totals first, then the rows in reading order: each month followed
// by its payments, then the advance section, then the unmatched one.
DocumentTable statement_table(const ContractStatement& statement,
                              QVector<StatementRowKind>* kinds) {
    DocumentTable table;
    const auto column = [](const char* heading, ColumnKind kind, TotalRule total = TotalRule::None,
                           Cell given = Cell()) {
        return DocumentColumn{text(heading), kind, total, given};
    };
    // The paid total is every payment of the contract (on the month lines, in advance and
    // unmatched), so that due less paid is the balance under it.
    const qint64 paid = add_cents(add_cents(statement.paid_months_cents, statement.advance_cents),
                                  statement.unmatched_cents);
    // The order here must match StatementColumn, because the rows are filled by those indexes.
    // Due, paid and balance have given totals, so they agree with the statement's own: advance and
    // unmatched payments have no month balance, and summing that column would miss them. The
    // running balance is already cumulative and has no total.
    table.columns = {
        column("Μήνας", ColumnKind::Month),
        column("Ημερομηνία", ColumnKind::Date),
        column("Μίσθωμα", ColumnKind::Money, TotalRule::Sum),
        column("Ψηφιακό τέλος", ColumnKind::Money, TotalRule::Sum),
        column("Οφειλή μήνα", ColumnKind::Money, TotalRule::Given,
               Cell::money_cents(statement.due_cents)),
        column("Πληρωμή", ColumnKind::Money, TotalRule::Given, Cell::money_cents(paid)),
        column("Τρόπος", ColumnKind::Text),
        column("Αριθμός αναφοράς", ColumnKind::Text),
        column("Υπόλοιπο μήνα", ColumnKind::Money, TotalRule::Given,
               Cell::money_cents(statement.balance_cents)),
        column("Τρέχον υπόλοιπο", ColumnKind::Money),
    };
    table.totals_label = text("Σύνολο");
    // Row and kind are appended together, so kinds[i] describes rows[i]. The vector is not cleared
    // first, so the caller must pass an empty one for the positions to match.
    const auto add = [&](DocumentRow row, StatementRowKind kind) {
        table.rows.append(std::move(row));
        if (kinds)
            kinds->append(kind);
    };
    for (const StatementMonth& month : statement.months) {
        DocumentRow row(StatementColumnCount);
        row[StatementMonthColumn] = Cell::month(month.month);
        row[StatementRentColumn] = Cell::money(month.charge.rent);
        row[StatementDutyColumn] = Cell::money(month.charge.digital_duty);
        row[StatementDueColumn] = Cell::money(month.charge.total);
        row[StatementBalanceColumn] = Cell::money_cents(month.balance_cents);
        row[StatementRunningColumn] = Cell::money_cents(month.running_cents);
        add(std::move(row), StatementRowKind::Month);
        // The month cell is left blank because the month line directly above already names it. A
        // month without payments still has its own line.
        for (const StatementPayment& payment : month.payments)
            add(payment_row(payment, Cell()), payment.recognised_for_tax
                                                  ? StatementRowKind::Payment
                                                  : StatementRowKind::UnrecognisedPayment);
    }
    // The section title is written only when there are payments under it. Rows here have the kind
    // Advance even if not recognised for tax; in that case only the mark in the method cell tells
    // them apart.
    if (!statement.advance.empty()) {
        add(section_row(STATEMENT_ADVANCE), StatementRowKind::Section);
        for (const StatementPayment& payment : statement.advance)
            add(payment_row(payment, stored_month(payment.month_text)), StatementRowKind::Advance);
    }
    if (!statement.unmatched.empty()) {
        add(section_row(STATEMENT_UNMATCHED), StatementRowKind::Section);
        for (const StatementPayment& payment : statement.unmatched)
            // As stored, so that what kept it from its month can be seen.
            add(payment_row(payment, Cell::text(dash_if_empty(payment.month_text))),
                StatementRowKind::Unmatched);
    }
    return table;
}

// The contract number is not part of this title, so two contracts of one tenant give the same
// text; a caller that needs distinct names must add something.
QString statement_file_title(const ContractStatement& statement) {
    return text(STATEMENT_TITLE) + QStringLiteral(" - ") + statement.header.tenant_label();
}

Document statement_document(const ContractStatement& statement) {
    Document document;
    // arg() applies only to the last literal, not to the whole title, so a "%1" inside a tenant's
    // name is left alone.
    document.title = text(STATEMENT_TITLE) + QStringLiteral(" — ") +
                     statement.header.tenant_label() +
                     QStringLiteral(" (#%1)").arg(statement.contract_id);
    document.sheet_name = text(STATEMENT_TITLE);
    for (const StatementLine& line : statement_header_lines(statement))
        document.lines << line.text();
    // The row kinds serve the window's colours, so they are not asked for here.
    document.tables.append(statement_table(statement));
    for (const StatementLine& line : statement_total_lines(statement))
        document.notes << line.text();
    const QVector<StatementLine> settlement = settlement_lines(statement);
    if (!settlement.isEmpty()) {
        // The empty string makes a blank note that separates this block from the totals. The
        // heading is added only after the lines are known to exist.
        document.notes << QString() << text("Εκκαθάριση μίσθωσης");
        for (const StatementLine& line : settlement)
            document.notes << line.text();
    }
    const QVector<StatementLine> deposit = deposit_movement_lines(statement);
    if (!deposit.isEmpty()) {
        document.notes << QString() << text("Κινήσεις εγγύησης");
        for (const StatementLine& line : deposit)
            document.notes << line.text();
    }
    // The %1 is deliberately left unfilled, because the page number is not known until the
    // document is laid out.
    document.page_text = text("Σελίδα %1");
    return document;
}

} // namespace core
