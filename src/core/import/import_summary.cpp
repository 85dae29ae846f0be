/*
 * Packs the outcomes of rows into compact shared storage, reads them back and counts them, and
 * words an import's totals for the user. A row's three texts are joined onto one common string and
 * the row keeps only their start and lengths; its sheet is kept as an index into a list of
 * distinct names. Reading a row back depends on the order in which its texts were joined.
 */
#include "core/import/spreadsheet_import.h"

#include "base/i18n.h"

namespace core::import {

RowOutcome RowOutcomes::at(qsizetype index) const {
    const Packed& packed = m_rows.at(index);
    RowOutcome row;
    row.kind = packed.kind;
    row.outcome = packed.outcome;
    row.sheet = m_sheets.at(packed.sheet);
    row.row = packed.row;
    const QStringView texts(m_texts);
    // Each text starts where the one before it ends; toString() copies it, so the result does not
    // point into m_texts.
    row.record = texts.sliced(packed.text, packed.record).toString();
    row.column = texts.sliced(packed.text + packed.record, packed.column).toString();
    row.reason =
        texts.sliced(packed.text + packed.record + packed.column, packed.reason).toString();
    return row;
}

void RowOutcomes::append(const RowOutcome& row) {
    // Rows come sheet by sheet, so the last sheet named is nearly always the one.
    qsizetype sheet = m_sheets.isEmpty() || m_sheets.last() != row.sheet ? -1 : m_sheets.size() - 1;
    if (sheet < 0) {
        // Rows that return to an earlier sheet find its name here, so a name is stored once.
        sheet = m_sheets.indexOf(row.sheet);
        if (sheet < 0) {
            sheet = m_sheets.size();
            m_sheets.append(row.sheet);
        }
    }
    // Taken before the texts are added, as it is where the record begins. With 100 characters
    // stored, a record of 5 and a column of 4 put the reason at 109.
    const qint64 text = m_texts.size();
    m_texts += row.record;
    m_texts += row.column;
    m_texts += row.reason;
    m_rows.append(Packed{row.kind, row.outcome, qint32(sheet), qint32(row.row), text,
                         qint32(row.record.size()), qint32(row.column.size()),
                         qint32(row.reason.size())});
}

int RowOutcomes::count(RecordKind kind, Outcome outcome) const {
    int found = 0;
    for (const Packed& row : m_rows)
        found += row.kind == kind && row.outcome == outcome;
    return found;
}

int RowOutcomes::count(Outcome outcome) const {
    int found = 0;
    for (const Packed& row : m_rows)
        found += row.outcome == outcome;
    return found;
}

int ImportPlan::count(RecordKind kind, Outcome outcome) const {
    return rows.count(kind, outcome);
}

int ImportPlan::count(Outcome outcome) const {
    return rows.count(outcome);
}

QString summary_text(const ImportSummary& summary) {
    QStringList lines;
    for (const RecordKind kind : RECORD_KINDS) {
        // The kind's value is the index into the totals, so those need an entry for each of
        // RECORD_KINDS.
        const int k = int(kind);
        // Owners' shares are told only by a file that has them.
        if (kind == RecordKind::OwnerShares && summary.added[k] == 0 && summary.skipped[k] == 0 &&
            summary.refused[k] == 0)
            continue;
        QString line = tr_text("%1: προστέθηκαν %2, παραλείφθηκαν %3")
                           .arg(tr_text(kind_name(kind)))
                           .arg(summary.added[k])
                           .arg(summary.skipped[k]);
        if (summary.refused[k] > 0)
            line += tr_text(", απορρίφθηκαν %1").arg(summary.refused[k]);
        lines << line;
    }
    return lines.join('\n');
}

} // namespace core::import
