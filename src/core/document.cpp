/*
 * Builds typed cells, turns them into display text and computes the totals row of a table. The
 * factory functions set a cell's kind and emptiness and store its value in the member that suits
 * the kind: an integer for money and counts, a double for rates and numbers, a date for dates and
 * months. cell_text and totals_row later use the kind to pick the right member, so money is added
 * in whole cents and divided into euros for display.
 */
#include "core/document.h"

#include "core/formats.h"
#include "database/rent.h"

namespace core {

Cell::Cell(ColumnKind kind, bool empty) : m_empty(empty), m_kind(kind) {
}

Cell Cell::text(const QString& text) {
    Cell cell(ColumnKind::Text, text.isEmpty());
    cell.m_text = text;
    return cell;
}

Cell Cell::money_cents(qint64 cents) {
    Cell cell(ColumnKind::Money, false);
    cell.m_integer = cents;
    return cell;
}

Cell Cell::money(double euros) {
    return money_cents(to_cents(euros));
}

Cell Cell::rate(double percent) {
    Cell cell(ColumnKind::Rate, false);
    cell.m_number = percent;
    return cell;
}

Cell Cell::date(const QDate& date) {
    Cell cell(ColumnKind::Date, !date.isValid());
    cell.m_date = date;
    return cell;
}

Cell Cell::month(const QDate& month) {
    Cell cell(ColumnKind::Month, !month.isValid());
    // Stored as the first of the month, so cells made from 3 July and 20 July 2025 compare equal.
    if (month.isValid())
        cell.m_date = QDate(month.year(), month.month(), 1);
    return cell;
}

Cell Cell::count(qint64 count) {
    Cell cell(ColumnKind::Count, false);
    cell.m_integer = count;
    return cell;
}

Cell Cell::number(double value) {
    Cell cell(ColumnKind::Number, false);
    cell.m_number = value;
    return cell;
}

double Cell::number_value() const {
    switch (m_kind) {
    case ColumnKind::Money:
        // Cents to euros: 123450 gives 1234.5.
        return double(m_integer) / 100.0;
    case ColumnKind::Count:
        return double(m_integer);
    default:
        return m_number;
    }
}

bool Cell::operator==(const Cell& other) const {
    // Two empty cells are equal whatever their kinds; an empty one never equals a filled one.
    if (m_empty || other.m_empty)
        return m_empty == other.m_empty;
    return m_kind == other.m_kind && m_text == other.m_text && m_integer == other.m_integer &&
           m_number == other.m_number && m_date == other.m_date;
}

QString cell_text(const Cell& cell) {
    if (cell.empty())
        return QString();
    switch (cell.kind()) {
    case ColumnKind::Text:
        return cell.text_value();
    case ColumnKind::Money:
        return format_money(cell.number_value());
    case ColumnKind::Rate:
        return format_percent(cell.number_value());
    case ColumnKind::Date:
        return date_text(cell.date_value());
    case ColumnKind::Month:
        return month_text(cell.date_value());
    case ColumnKind::Count:
        return QString::number(cell.whole());
    case ColumnKind::Number:
        return format_amount(cell.number_value());
    }
    // Reached only by a kind outside the enumeration, since each listed one returns above.
    return QString();
}

QString money_text(qint64 cents) {
    return cell_text(Cell::money_cents(cents));
}

bool DocumentTable::has_totals() const {
    for (const DocumentColumn& column : columns)
        if (column.total != TotalRule::None)
            return true;
    return false;
}

DocumentRow DocumentTable::totals_row() const {
    if (!has_totals())
        return {};
    // Starts with one empty cell per column, so columns skipped below stay empty and the row keeps
    // its alignment.
    DocumentRow totals(columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        const DocumentColumn& column = columns[c];
        if (column.total == TotalRule::Given) {
            totals[c] = column.given;
            continue;
        }
        if (column.total != TotalRule::Sum)
            continue;
        // Two running sums: whole for money and counts, number for rates and measures. The cell's
        // kind picks which one it joins, while the column's kind picks which one is shown, so a
        // rate in a money column adds nothing to the total.
        qint64 whole = 0;
        double number = 0.0;
        for (const DocumentRow& row : rows) {
            // Rows may be shorter than the column list; absent and empty cells add nothing.
            if (c >= row.size() || row[c].empty())
                continue;
            const Cell& cell = row[c];
            if (cell.kind() == ColumnKind::Money || cell.kind() == ColumnKind::Count)
                whole = add_cents(whole, cell.whole());
            else if (cell.kind() != ColumnKind::Text && cell.kind() != ColumnKind::Date &&
                     cell.kind() != ColumnKind::Month)
                number += cell.number_value();
        }
        switch (column.kind) {
        case ColumnKind::Money:
            totals[c] = Cell::money_cents(whole);
            break;
        case ColumnKind::Count:
            totals[c] = Cell::count(whole);
            break;
        case ColumnKind::Rate:
            // Rounded once, after adding: 1.004 and 1.004 make 2.008, shown as 2.01, where
            // rounding each first would give 2.00.
            totals[c] = Cell::rate(round_cents(number));
            break;
        case ColumnKind::Number:
            totals[c] = Cell::number(round_cents(number));
            break;
        // Text, date and month columns have no sum, so their cell stays empty even under
        // TotalRule::Sum.
        default:
            break;
        }
    }
    // The label takes the first cell only when that column has no total of its own, so it cannot
    // overwrite a figure.
    if (!columns.isEmpty() && columns.first().total == TotalRule::None)
        totals[0] = Cell::text(totals_label);
    return totals;
}

} // namespace core
