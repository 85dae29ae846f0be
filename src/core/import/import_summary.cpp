#include "core/import/spreadsheet_import.h"

#include "core/i18n.h"

namespace core::import {

int ImportPlan::count(RecordKind kind, Outcome outcome) const {
    int found = 0;
    for (const RowOutcome& row : rows)
        found += row.kind == kind && row.outcome == outcome;
    return found;
}

int ImportPlan::count(Outcome outcome) const {
    int found = 0;
    for (const RowOutcome& row : rows)
        found += row.outcome == outcome;
    return found;
}

QString summary_text(const ImportSummary& summary) {
    QStringList lines;
    for (const RecordKind kind : RECORD_KINDS) {
        const int k = int(kind);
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
