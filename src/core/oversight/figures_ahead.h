#pragma once

#include <QDate>
#include <QString>

namespace core {

// What the pages that walk the contract-months show at their first opening (the dashboard,
// the reminders with the lease declarations due, the reports page's first report: income by
// month from the first of the year to today, the tax year page's previous year for every
// owner), computed on a worker thread of Qt's global
// pool for the database file `file` as it is when the work runs, so that those openings find
// the figures kept (core/oversight/kept_figures.h) and only the building of their widgets
// remains. Returns at once; nothing is written, and a failure is dropped: a page then
// computes for itself as it always can. A request made while one is still running is left
// out, since that one keeps what the file then holds. The work reads `today` and `language`
// as given, never the interface's clock or language, which the interface thread may change
// meanwhile. The application's end waits for the
// work (Qt's global pool is waited for when the application object goes).
void compute_figures_ahead(const QString& file, const QDate& today, const QString& language);

// Waits until every computation asked for has ended.
void wait_for_figures_ahead();

} // namespace core
