#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <optional>

namespace core {

// One document the program writes as a PDF or a workbook: a title, a scope line, lines of
// details, tables and notes. The core code that owns the figures builds it, in the language it
// is to be written in; the file writers (core/document_files.h) take nothing else.
//
// Each column says what it holds and how the totals row fills it; no writer reads meaning from
// a heading's words. Cells hold typed values (whole cents for money, a date for a date), never
// the text that shows them: each writer shows them in its own way (the PDF "1.234,50 €", the
// workbook a number in a € format).

// What a column holds. Number is a measure with two decimals and no symbol (an area in m²).
enum class ColumnKind { Text, Money, Rate, Date, Month, Count, Number };

// How the totals row fills a column: nothing, the column's cells added up (money in whole
// cents), or a figure the builder gives (the one its page shows on a card).
enum class TotalRule { None, Sum, Given };

// One typed value. An empty cell is a cell without a value, whatever its column.
class Cell {
public:
    Cell() = default;
    static Cell text(const QString& text);
    static Cell money_cents(qint64 cents);
    // Rounded to whole cents.
    static Cell money(double euros);
    // In per cent: 3.6 is 3,6 %.
    static Cell rate(double percent);
    // An invalid date makes an empty cell.
    static Cell date(const QDate& date);
    // Any day of the month names the month; an invalid date makes an empty cell.
    static Cell month(const QDate& month);
    static Cell count(qint64 count);
    static Cell number(double value);

    bool empty() const { return m_empty; }
    ColumnKind kind() const { return m_kind; }
    const QString& text_value() const { return m_text; }
    qint64 cents() const { return m_integer; }         // Money
    qint64 whole() const { return m_integer; }         // Count
    double number_value() const;                       // Money in euros, Rate, Count, Number
    const QDate& date_value() const { return m_date; } // Date; the first day for Month

    bool operator==(const Cell& other) const;

private:
    Cell(ColumnKind kind, bool empty);

    bool m_empty = true;
    ColumnKind m_kind = ColumnKind::Text;
    QString m_text;
    qint64 m_integer = 0;
    double m_number = 0.0;
    QDate m_date;
};

// The cell as the PDF and the page show it: money "1.234,50 €", a rate "3.60%", a date
// "03/07/2025", a month "07/2025", a count its digits, a number "85.50", a text as it is.
QString cell_text(const Cell& cell);
// Whole cents as money text: "1.234,50 €".
QString money_text(qint64 cents);

struct DocumentColumn {
    QString heading;
    ColumnKind kind = ColumnKind::Text;
    TotalRule total = TotalRule::None;
    // The figure of TotalRule::Given.
    Cell given;
};

using DocumentRow = QVector<Cell>;

struct DocumentTable {
    // A heading above the table; may be empty.
    QString title;
    QVector<DocumentColumn> columns;
    QVector<DocumentRow> rows;
    // The first column's text in the totals row ("Σύνολο" in the written language).
    QString totals_label;

    // A table with a column whose total rule is not None has a totals row.
    bool has_totals() const;
    // The totals row aligned with the columns: the label in the first column (unless that
    // column carries a total itself), each Sum column its cells added (money in whole cents,
    // counts as whole numbers, rates and numbers rounded to cents once), each Given column its
    // figure, every other cell empty. Empty without totals.
    DocumentRow totals_row() const;
};

// The page a PDF is painted on: A4 across (tables of many columns) or upright (a receipt, a
// letter).
enum class PageOrientation { Landscape, Portrait };

// One line of a label and its value ("Μισθωτής" / "Κ. Ιατρική ΙΚΕ"), as a receipt lists what
// it states; the value is typed like a table's cell and shown the same way.
struct DocumentField {
    QString label;
    Cell value;
};

// A sum that stands out in a box of its own: "{label}: {value}", and the sum in words under
// it when `words` is given, after `words_label` ("Ολογράφως: χίλια ευρώ").
struct DocumentAmount {
    QString label;
    Cell value;
    QString words_label;
    QString words;
};

struct Document {
    PageOrientation orientation = PageOrientation::Landscape;
    // Who issues the document, above the title: a name and a line of details (the landlord's
    // tax number and address). Either may be empty; nothing is shown for an empty one.
    QString issuer;
    QString issuer_details;
    QString title;
    // What the document covers ("Περίοδος: … · Ακίνητο: … · Ενοικιαστής: …"); may be empty.
    QString scope;
    // Lines of details under the scope (the owner, the tenant, the lease).
    QStringList lines;
    // A line shown in red under the details; may be empty.
    QString warning;
    // Labelled lines under the details, in a grid of two columns.
    QVector<DocumentField> fields;
    // The sum that stands out, under the fields.
    std::optional<DocumentAmount> amount;
    QVector<DocumentTable> tables;
    // Lines after the tables.
    QStringList notes;
    // A line to sign on at the very end, with this label under it, both on one page; none when
    // empty.
    QString signature;
    // The workbook's sheet name (the title when empty).
    QString sheet_name;
    // The page number at the foot of every PDF page, "%1" standing for the number; no number
    // when empty.
    QString page_text = QStringLiteral("%1");
};

} // namespace core
