#pragma once

#include "core/documents/report_export.h"
#include "core/oversight/statement.h"
#include "core/documents/document.h"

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
// the statement is taken at, then the lease declaration when one is recorded. Empty details
// are left out of their line.
QVector<StatementLine> statement_header_lines(const ContractStatement& statement);
// Due, paid on the month lines, paid in advance, unmatched, balance; then, when there are any,
// the payments not recognised for tax (their count and sum).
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

// What kind of line a table row is, for the window's colours.
// A payment on a month line that is not recognised for tax is `UnrecognisedPayment`.
enum class StatementRowKind { Month, Payment, Section, Advance, Unmatched, UnrecognisedPayment };

// The statement table in the current interface language: per month a line (the month, rent,
// duty, due, month balance, running balance) and a line per payment under it (date, amount,
// method, reference; the method of a payment not recognised for tax carries the mark
// "Δεν αναγνωρίζεται φορολογικά"); then a section line and a line per payment for
// "Προπληρωμή" and for "Χωρίς αντιστοίχιση", each payment with the month it is stored under
// (a text that is no month as it is). Its totals row "Σύνολο" adds up the rent and the duty,
// and gives the amount due, every payment of the contract and the balance, as the total lines
// say. `kinds`, when given, receives the kind of each row. The window shows this table, the files write it.
DocumentTable statement_table(const ContractStatement& statement,
                              QVector<StatementRowKind>* kinds = nullptr);

// The whole statement as a document for the file writers (core/document_files.h): the title,
// the header lines, the table, then the total lines and the settlement as notes.
Document statement_document(const ContractStatement& statement);

// The file title: "Καρτέλα μισθωτή - {tenant}" in the current language.
QString statement_file_title(const ContractStatement& statement);

} // namespace core
