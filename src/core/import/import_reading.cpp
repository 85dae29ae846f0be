/*
 * Finds the heading row of a sheet and the column of each field in it. layout_of compares one row
 * with the fields of one kind; find_layout keeps the complete result with the most matches among
 * the first rows, and missing_headings goes over the same rows for one kind to name the required
 * headings that are absent. number_text serves RowReader, which turns number cells into text with
 * it.
 */
#include "core/import/import_stages.h"

namespace core::import {
namespace detail {

Layout layout_of(const SheetRow& row, int row_index, RecordKind kind) {
    Layout layout;
    layout.kind = kind;
    layout.heading_row = row_index;
    const QVector<Field>& fields = kind_fields(kind);
    layout.columns.fill(-1, fields.size());
    layout.headings.resize(fields.size());
    // Both the Greek and the English heading lead to the field, so a sheet in either language is
    // read.
    QHash<QString, int> wanted;
    for (int f = 0; f < fields.size(); ++f) {
        const QString greek = QString::fromUtf8(fields[f].greek);
        wanted.insert(heading_key(greek), f);
        wanted.insert(heading_key(english_text(greek)), f);
    }
    for (const Cell& cell : row.cells) {
        if (cell.kind != Cell::Kind::Text)
            continue;
        const int c = cell.column;
        const auto found = wanted.constFind(heading_key(cell.text));
        // The first cell with a heading keeps the field; a repeat is neither taken nor counted.
        if (found == wanted.constEnd() || layout.columns[*found] >= 0)
            continue;
        layout.columns[*found] = c;
        layout.headings[*found] = cell.text.trimmed();
        ++layout.matched;
    }
    layout.complete = layout.matched > 0;
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].required && layout.columns[f] < 0)
            layout.complete = false;
    return layout;
}

std::optional<Layout> find_layout(const Sheet& sheet, std::optional<RecordKind> only) {
    std::optional<Layout> best;
    for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS; ++r) {
        for (const RecordKind kind : RECORD_KINDS) {
            if (only && kind != *only)
                continue;
            Layout layout = layout_of(sheet.rows[r], r, kind);
            // Only strictly more matches replace the best, so a tie keeps the earlier row, then
            // the earlier kind in RECORD_KINDS.
            if (layout.complete && (!best || layout.matched > best->matched))
                best = std::move(layout);
        }
    }
    return best;
}

// The missing required headings of `kind` in the sheet's best heading row, for the message.
QStringList missing_headings(const Sheet& sheet, RecordKind kind) {
    // Incomplete rows compete here too; a sheet without rows leaves this unset and each required
    // heading is reported.
    std::optional<Layout> best;
    for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS; ++r) {
        Layout layout = layout_of(sheet.rows[r], r, kind);
        if (!best || layout.matched > best->matched)
            best = std::move(layout);
    }
    QStringList missing;
    const QVector<Field>& fields = kind_fields(kind);
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].required && (!best || best->columns[f] < 0))
            missing << tr_text(QString::fromUtf8(fields[f].greek));
    return missing;
}

QString number_text(double value) {
    // A whole number (a contract's number, an amount in euros) the short way.
    if (value == std::floor(value) && std::fabs(value) < 1e15 && !std::signbit(value))
        return QString::number(qint64(value));
    // Fifteen digits drop binary noise: 0.1 + 0.2 gives "0.3". Negative whole numbers come here
    // too, -5 giving "-5".
    return QString::number(value, 'g', 15);
}

} // namespace detail

} // namespace core::import
