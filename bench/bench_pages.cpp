// Every page as the landlord meets it: opened from the sidebar of a shown main window on the
// generated portfolio (payments in date order unless told) and painted once, in the three
// ways a switch meets it: shown again with nothing changed (the window keeps every page it
// built), shown again after a write made elsewhere (the page reads the file again in place,
// the figures computed afresh), and built on its first showing in a new window. A switch in
// use is a return visit or a refresh: those two are judged against the budget (every page
// 100 ms on the 4,000-contract file, 60 ms up to 1,000 contracts, 30 ms for a page whose
// data costs under 5 ms) and said met or not; the first build is printed beside them,
// unjudged. Also start-up beyond the splash (the database step, the
// language, the main window and the dashboard painted; the splash's own wait left out) and
// search keystrokes in the payments history. Runs are interleaved and medians reported, as
// the machine may be busy with other work; CPU time is printed beside wall time.
//
//   build/bench/bench_pages [properties=500] [repetitions=5] [--order=date|contract]
//                           [--history=long|recent]
//   build/bench/bench_pages [properties] [times] --profile=KEY
//
// The second form opens the one page KEY ("payments", "dashboard", ...) that many times
// from the expenses page, after a write made there each time (so that it reads the file
// again), and measures nothing, for running under a profiler.
//
// 500 properties give 1,000 contracts; 2000 give 4,000. bench/measure_pages.sh runs it at
// 250, 1,000 and 4,000 contracts and prints the runs as Markdown tables.

#include "portfolio.h"
#include "silent_dialogs.h"
#include "timing.h"

#include "app/application.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every page within 100 ms on the 4,000-contract file and within 60 ms up to 1,000 contracts;
// a page whose data costs under 5 ms (its own read of the file) within 30 ms.
constexpr double PAGE_BUDGET_MS = 100.0;
constexpr double SMALL_FILE_PAGE_BUDGET_MS = 60.0;
constexpr int SMALL_FILE_CONTRACTS = 1000;
constexpr double LIGHT_PAGE_BUDGET_MS = 30.0;
constexpr double KEYSTROKE_BUDGET_MS = 50.0;
constexpr double STARTUP_BUDGET_MS = 300.0;
const QSize WINDOW_SIZE(1600, 900);

// Every page of the sidebar, in its order.
const char* const PAGE_KEYS[] = {"dashboard", "properties", "tenants",  "contracts",
                                 "payments",  "reminders",  "reports",  "tax_year",
                                 "expenses",  "receipts",   "settings"};

// The pages whose own data costs under 5 ms at 4,000 contracts.
const char* const LIGHT_PAGE_KEYS[] = {"properties", "tenants",  "contracts",
                                       "expenses",   "receipts", "settings"};

double page_budget(const char* key, int contracts) {
    const double budget =
        contracts <= SMALL_FILE_CONTRACTS ? SMALL_FILE_PAGE_BUDGET_MS : PAGE_BUDGET_MS;
    for (const char* light : LIGHT_PAGE_KEYS)
        if (std::strcmp(light, key) == 0)
            return std::min(budget, LIGHT_PAGE_BUDGET_MS);
    return budget;
}

// Everything a switch left behind is done before the next is measured: deferred deletes,
// and the work pages hand to other threads (the figures of the pages opened next, computed
// once the dashboard is built; a payments history's search index, read after it is loaded).
// In use that work runs on another core beside the interface; pinned to one core it would
// be counted into whichever switch it happened to run beside.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        bool reading = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (ui::PaymentsPage* page : top->findChildren<ui::PaymentsPage*>())
                reading = reading || !page->history_model()->search_index_ready();
        if (!reading || waited.elapsed() > 5000)
            break;
        QThread::msleep(1);
    }
}

// What a start costs after the splash: the database step, the language, the main window
// shown with the dashboard painted. The window is closed outside the measure. The database
// step writes to the file, so the dashboard computes its figures afresh, and the figures of
// the pages opened next are then computed on a worker thread, which on the one core the
// benchmark is pinned to shares the time measured here.
bench::Times start_once(bench::SilentDialogs& dialogs) {
    std::unique_ptr<ui::MainWindow> window;
    const bench::Times times = bench::time_once([&] {
        if (!ui::prepare_data_store().isEmpty())
            std::abort();
        core::set_language(core::get_all_settings().value("language", "el"));
        window = std::make_unique<ui::MainWindow>(dialogs);
        window->resize(WINDOW_SIZE);
        window->show();
        window->open_page_by_key("dashboard");
        QCoreApplication::processEvents();
    });
    window.reset();
    settle();
    return times;
}

struct Keystroke {
    const char* name;
    const char* before;
    const char* after;
};

// The first letter of a name, a word completed, a blank that makes the search reach across
// the columns, a month typed out, an identifier, and the search emptied again.
const Keystroke KEYSTROKES[] = {{"first letter", "", "έ"},
                                {"name completed", "ένοικο", "ένοικος"},
                                {"blank then digit", "ένοικος ", "ένοικος 1"},
                                {"month", "06/202", "06/2026"},
                                {"identifier", "1234", "12345"},
                                {"search emptied", "ε", ""}};

void print_row(const char* figure, double budget, const bench::Times& times) {
    std::printf("| %s | %.0f | %.1f | %.1f | %s |\n", figure, budget, times.wall_ms, times.cpu_ms,
                times.wall_ms <= budget ? "met" : "NOT met");
}

// A figure printed without a budget: not judged.
void print_unjudged_row(const char* figure, const bench::Times& times) {
    std::printf("| %s | - | %.1f | %.1f | first build, not judged |\n", figure, times.wall_ms,
                times.cpu_ms);
}

// A write as another page or window makes one: a euro paid on the first lease for this
// month, which changes the figures of every page that counts money (the dashboard, the
// reminders, the payments), so that each of them shows them anew.
void write_elsewhere() {
    core::Connection connection = core::get_connection();
    connection.run(QStringLiteral("INSERT INTO payments (contract_id, payment_date, amount, "
                                  "payment_month, payment_method) "
                                  "SELECT MIN(id), ?, 1, ?, 'cash' FROM contracts"),
                   {core::date_text(core::today()), core::month_text(core::today())});
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<bench::PaymentOrder> order = bench::take_order_argument(argc, argv);
    const std::optional<bench::PortfolioHistory> history =
        bench::take_history_argument(argc, argv);
    QString profiled_page;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!argument.startsWith("--profile="))
            continue;
        profiled_page = QString::fromUtf8(argument.mid(10));
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    const int properties = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!order) {
        std::fprintf(stderr, "--order= takes date or contract\n");
        return 1;
    }
    if (!history) {
        std::fprintf(stderr, "--history= takes long or recent\n");
        return 1;
    }
    int qt_argc = 1;
    ui::Application app(qt_argc, argv); // the program's own, as a page switch depends on it
    ui::install_table_behaviours(app);
    core::install_widget_hooks();
    ui::apply_theme(app);

    QTemporaryDir folder;
    const bench::PortfolioCounts counts =
        bench::build_portfolio(folder.path(), properties, *order, *history);
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    std::printf("Portfolio: %d contracts (%s), %d payments stored in %s, %d owed "
                "contract-months; window %d x %d; %d repetitions\n\n",
                counts.contracts, bench::history_name(*history), counts.payments,
                bench::order_name(*order), counts.owed_months, WINDOW_SIZE.width(),
                WINDOW_SIZE.height(), repetitions);

    bench::SilentDialogs dialogs;
    start_once(dialogs); // warms the file cache and the fonts
    std::vector<bench::Times> starts;

    ui::MainWindow window(dialogs);
    window.resize(WINDOW_SIZE);
    window.show();
    settle();
    if (!profiled_page.isEmpty()) {
        for (int i = 0; i < repetitions; ++i) {
            window.open_page_by_key(QStringLiteral("expenses"));
            settle();
            write_elsewhere();
            window.open_page_by_key(profiled_page);
            settle();
        }
        return 0;
    }
    constexpr int page_count = int(std::size(PAGE_KEYS));
    constexpr int keystroke_count = int(std::size(KEYSTROKES));
    // Return visits with nothing changed, return visits after a write elsewhere, first builds.
    std::vector<std::vector<bench::Times>> pages(page_count);
    std::vector<std::vector<bench::Times>> refreshes(page_count);
    std::vector<std::vector<bench::Times>> builds(page_count);
    std::vector<std::vector<bench::Times>> keystrokes(keystroke_count);
    std::vector<double> index_waits;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // Every page shown once, unmeasured, so that each has read the file as it is now
        // (the writes below and each start leave the pages behind) before its return visits
        // are measured.
        for (const char* key : PAGE_KEYS) {
            window.open_page_by_key(QString::fromUtf8(key));
            settle();
        }
        for (int i = 0; i < page_count; ++i) {
            settle();
            pages[i].push_back(bench::time_once([&] {
                window.open_page_by_key(QString::fromUtf8(PAGE_KEYS[i]));
                QCoreApplication::processEvents();
            }));
        }
        for (int i = 0; i < page_count; ++i) {
            // From the page before it in the sidebar, the write made while there.
            window.open_page_by_key(QString::fromUtf8(PAGE_KEYS[(i + page_count - 1) % page_count]));
            settle();
            write_elsewhere();
            settle();
            refreshes[i].push_back(bench::time_once([&] {
                window.open_page_by_key(QString::fromUtf8(PAGE_KEYS[i]));
                QCoreApplication::processEvents();
            }));
        }
        // Every page read again, unmeasured, after the last write: the first builds below
        // then find the figures kept for the file as it is, as they did before pages were
        // kept (what computing them afresh costs shows above, after a write).
        for (const char* key : PAGE_KEYS) {
            window.open_page_by_key(QString::fromUtf8(key));
            settle();
        }
        {
            // A window of its own, shown and laid out, in which every page is built once.
            ui::MainWindow fresh(dialogs);
            fresh.resize(WINDOW_SIZE);
            fresh.show();
            settle();
            for (int i = 0; i < page_count; ++i) {
                settle();
                builds[i].push_back(bench::time_once([&] {
                    fresh.open_page_by_key(QString::fromUtf8(PAGE_KEYS[i]));
                    QCoreApplication::processEvents();
                }));
            }
        }
        settle();
        window.open_page_by_key(QStringLiteral("payments"));
        settle();
        auto* payments = qobject_cast<ui::PaymentsPage*>(window.current_page());
        auto* search = payments ? payments->findChild<QLineEdit*>("search_edit") : nullptr;
        if (!search || !payments) {
            std::fprintf(stderr, "the payments page has no search box\n");
            return 1;
        }
        // The landlord reaches the search box after the page has read its search index on a
        // thread of its own; how long that took after the page was shown is printed apart.
        QElapsedTimer index_wait;
        index_wait.start();
        while (!payments->history_model()->search_index_ready() && index_wait.elapsed() < 5000) {
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
        index_waits.push_back(double(index_wait.nsecsElapsed()) / 1e6);
        for (int i = 0; i < keystroke_count; ++i) {
            search->setText(QString::fromUtf8(KEYSTROKES[i].before));
            settle();
            keystrokes[i].push_back(bench::time_once([&] {
                search->setText(QString::fromUtf8(KEYSTROKES[i].after));
                QCoreApplication::processEvents();
            }));
        }
        starts.push_back(start_once(dialogs));
    }
    if (dialogs.shown != 0) {
        std::fprintf(stderr, "the pages showed %d message boxes\n", dialogs.shown);
        return 1;
    }

    std::printf("| figure | budget (ms) | wall (ms) | CPU (ms) | |\n|---|---|---|---|---|\n");
    bool met = true;
    for (int i = 0; i < page_count; ++i) {
        const double budget = page_budget(PAGE_KEYS[i], counts.contracts);
        const bench::Times shown = bench::median(pages[i]);
        const bench::Times refreshed = bench::median(refreshes[i]);
        met = met && shown.wall_ms <= budget && refreshed.wall_ms <= budget;
        const std::string key(PAGE_KEYS[i]);
        print_row((key + ": shown again").c_str(), budget, shown);
        print_row((key + ": after a write elsewhere").c_str(), budget, refreshed);
        print_unjudged_row((key + ": first build").c_str(), bench::median(builds[i]));
    }
    for (int i = 0; i < keystroke_count; ++i) {
        const bench::Times times = bench::median(keystrokes[i]);
        met = met && times.wall_ms <= KEYSTROKE_BUDGET_MS;
        const std::string name = std::string("keystroke: ") + KEYSTROKES[i].name;
        print_row(name.c_str(), KEYSTROKE_BUDGET_MS, times);
    }
    const bench::Times start = bench::median(starts);
    met = met && start.wall_ms <= STARTUP_BUDGET_MS;
    print_row("start-up beyond the splash", STARTUP_BUDGET_MS, start);
    std::sort(index_waits.begin(), index_waits.end());
    std::printf("\nThe payments page's search index was read %.1f ms (median) after the "
                "page was shown; the keystrokes above are timed from then on.\n",
                index_waits.empty() ? 0.0 : index_waits[index_waits.size() / 2]);
    std::printf("\nEvery figure within its budget: %s\n", met ? "yes" : "NO");
    return 0;
}
