#pragma once

#include "core/documents/report_export.h"
#include "core/oversight/statement.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace core {

// The tenant statement as it is shown and written: labelled lines and table rows in the
// current interface language, made from a built ContractStatement. The window and both file
// writers take their texts from here, so what is seen and what is printed are the same.

struct StatementLine {
    QString label;
    QString value;
    QString text() const { return label + QStringLiteral(": ") + value; }
};

// Owner, tenant, property, lease dates, current rent, deposit required and paid, and the day
// the statement is taken at. Empty details are left out of their line.
QVector<StatementLine> statement_header_lines(const ContractStatement& statement);
// Due, paid on the month lines, paid in advance, unmatched, balance.
QVector<StatementLine> statement_total_lines(const ContractStatement& statement);
// The settlement: its day, arrears, deposit held and the result (deposit to return, or still
// owed after the deposit), then the months that still owe something. Empty without one.
QVector<StatementLine> settlement_lines(const ContractStatement& statement);

// Columns of the statement table.
enum StatementColumn {
    StatementMonthColumn,
    StatementDateColumn,
    StatementRentColumn,
    StatementDutyColumn,
    StatementDueColumn,
    StatementPaidColumn,
    StatementMethodColumn,
    StatementReferenceColumn,
    StatementBalanceColumn,
    StatementRunningColumn,
    StatementColumnCount
};
QStringList statement_columns();

// What kind of line a table row is, for the window's colours.
enum class StatementRowKind { Month, Payment, Section, Advance, Unmatched };

// The table rows: per month a line (rent, duty, due, month balance, running balance) and a
// line per payment under it (date, amount, method, reference); then a section line and a
// line per payment for "Προπληρωμή" and for "Χωρίς αντιστοίχιση", each payment with the
// month text it is stored under. Amounts are doubles (rounded to cents), everything else
// text. `kinds`, when given, receives the kind of each row.
QVector<QVariantList> statement_rows(const ContractStatement& statement,
                                     QVector<StatementRowKind>* kinds = nullptr);

// The whole statement as a document for the file writers (core/report_export).
TableDocument statement_document(const ContractStatement& statement);

// The file title: "Καρτέλα μισθωτή - {tenant}" in the current language.
QString statement_file_title(const ContractStatement& statement);

} // namespace core
