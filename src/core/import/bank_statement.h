#pragma once

#include "core/import/workbook_reader.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace core {
class Connection;
class TaskProgress;
} // namespace core

namespace core::import {

// Reading a bank account's statement. One statement is the lines of one exported file, read
// through the spreadsheet import's readers (and so under their limits), in one of the known
// layouts (each one small table below, taken from the banks' public descriptions of their
// exports) or through a column mapping the user set once for files with those headings. A
// statement is only read: it decides nothing about rents and writes nothing.

// What a column of a statement may hold.
enum class BankField {
    Date,
    ValueDate,
    Amount,    // signed: a credit positive, a debit negative
    Credit,    // credit amount alone
    Debit,     // debit amount alone
    Direction, // a word saying credit or debit ("Πίστωση" / "Χρέωση")
    Description,
    PayerName,
    PayerIban,
    Reference,
    Count
};
inline constexpr int BANK_FIELD_COUNT = int(BankField::Count);
// The field's name as a Greek program text ("Ημερομηνία"); pages translate it.
QString bank_field_name(BankField field);

// Columns of each field, from 0; -1 where the file has none.
struct ColumnMapping {
    std::array<int, BANK_FIELD_COUNT> columns;
    ColumnMapping() { columns.fill(-1); }
    int& operator[](BankField field) { return columns[size_t(field)]; }
    int operator[](BankField field) const { return columns[size_t(field)]; }
    // A date and an amount (signed, or credit and/or debit) are needed to read lines.
    bool usable() const;
    QString to_text() const;
    static std::optional<ColumnMapping> from_text(const QString& text);
    bool operator==(const ColumnMapping& other) const = default;
};

struct BankLine {
    enum class Kind { Credit, Debit, Balance };
    int row = 0; // the line's row in the file, from 1
    Kind kind = Kind::Credit;
    QDate date;
    QDate value_date; // invalid when the file gives none
    qint64 cents = 0; // the amount in whole cents, positive for a credit
    QString description;
    QString payer_name;
    QString payer_iban; // upper case, without blanks
    QString reference;
    // The day the money counts from: the value date, else the date.
    QDate effective_date() const { return value_date.isValid() ? value_date : date; }
};

enum class StatementLayout { NbgXlsx, PiraeusXlsx, PiraeusCsv, Mapped };
// The layout's name as a Greek program text.
QString layout_name(StatementLayout layout);

struct BankStatement {
    StatementLayout layout = StatementLayout::Mapped;
    QString file_name;
    // Every credit, in the file's order, and the number of lines left out by kind.
    QVector<BankLine> credits;
    int debits = 0;
    int balances = 0;
    // Rows that carried neither a readable date nor a readable amount (and continued no line).
    int unreadable = 0;
};

// A file whose headings fit no known layout and no remembered mapping: the window offers the
// mapping. `headings` are those of the row taken as the heading row.
class MappingNeeded : public ImportError {
public:
    MappingNeeded(const QString& message, QStringList headings, int heading_row);
    const QStringList& headings() const { return m_headings; }
    int heading_row() const { return m_heading_row; } // index among the file's rows
private:
    QStringList m_headings;
    int m_heading_row = 0;
};

// The text of a cell as the file shows it: a number cell gives its number text. Every read
// of a row's cells in the statement code goes through this one function.
QString cell_text(const SheetRow& row, int column);

// An amount as banks write it ("1.234,56", "-500,00", "1,234.56", "=\"850,00\"", "850 €") in
// whole cents; none for a text that is no amount or beyond the largest stored amount.
std::optional<qint64> parse_bank_amount(const QString& text);
// A date as banks write it: "DD/MM/YYYY", "DD.MM.YYYY", "DD-MM-YYYY", "YYYY-MM-DD" (a time
// after it ignored), or a spreadsheet serial day.
std::optional<QDate> parse_bank_date(const QString& text);

// Reads `path` (XLSX, else CSV): a known layout, else the mapping remembered for its headings
// (from the database). Throws MappingNeeded for a file that fits none, ImportError for one
// that cannot be read or is refused by the readers' limits.
BankStatement read_bank_statement(const QString& path, TaskProgress* progress = nullptr);
// Reads `path` with `mapping`, the heading row being `heading_row` (index among the rows).
BankStatement read_bank_statement_mapped(const QString& path, const ColumnMapping& mapping,
                                         int heading_row, TaskProgress* progress = nullptr);

// The key of a heading set: the same headings in any case, accents or blanks give one key.
QString heading_key(const QStringList& headings);
// The mapping remembered for the headings, if any; and remembering one (replacing an older).
std::optional<ColumnMapping> remembered_mapping(Connection& connection,
                                                const QStringList& headings);
void remember_mapping(const QStringList& headings, const ColumnMapping& mapping);

} // namespace core::import
