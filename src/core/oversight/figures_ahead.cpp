#include "core/oversight/figures_ahead.h"

#include "base/formats.h"
#include "core/oversight/dashboard_data.h"
#include "core/oversight/lease_declarations.h"
#include "core/oversight/reminders_data.h"
#include "core/oversight/reports.h"
#include "core/oversight/tax_year_form.h"
#include "languages/language_manager.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace core {
namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    bool busy = false;
};

Running& running() {
    static Running value;
    return value;
}

void compute(const QString& file, const QDate& today, const QString& language) {
    // A file that is not there is never made here.
    if (!QFileInfo(file).isFile())
        return;
    // Every text made here (month names, amounts) is in the language taken when the work was
    // asked for, whatever the interface thread sets meanwhile.
    const languages::ThreadLanguage fixed(language);
    Connection connection(file);
    load_dashboard_data(connection, today, language);
    reminders::load_data(connection, today, language);
    lease_declarations_due(connection, today);
    ReportFilter filter;
    filter.kind = QString::fromUtf8(REPORT_INCOME_BY_MONTH);
    filter.from_text = date_text(QDate(today.year(), 1, 1));
    filter.to_text = date_text(today);
    build_report(connection, filter, today);
    // The tax year page opens on the previous year, for every owner ("Όλοι").
    build_tax_year_form(connection, today.year() - 1, std::nullopt);
}

} // namespace

void compute_figures_ahead(const QString& file, const QDate& today, const QString& language) {
    Running& state = running();
    {
        const std::lock_guard lock(state.mutex);
        if (state.busy)
            return;
        state.busy = true;
    }
    QThreadPool::globalInstance()->start([file, today, language] {
        // Behind the interface thread and every page it builds meanwhile; the pool's thread
        // gets its own priority back for its next work.
        QThread* const thread = QThread::currentThread();
        const QThread::Priority priority = thread->priority();
        thread->setPriority(QThread::IdlePriority);
        try {
            compute(file, today, language);
        } catch (...) {
            // The page that needs the figures computes them itself and shows its failure.
        }
        thread->setPriority(priority == QThread::InheritPriority ? QThread::NormalPriority
                                                                 : priority);
        Running& state = running();
        const std::lock_guard lock(state.mutex);
        state.busy = false;
        state.ended.notify_all();
    });
}

void wait_for_figures_ahead() {
    Running& state = running();
    std::unique_lock lock(state.mutex);
    state.ended.wait(lock, [&] { return !state.busy; });
}

} // namespace core
