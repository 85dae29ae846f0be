// Full-size exports of the largest report, "Οφειλές" from 01/2010 to the portfolio's today,
// made through the reports page as the user makes them: the page builds the report, then the
// Excel or PDF button writes it behind the progress window, off the interface thread. Each
// export runs in a process of its own, so the peak resident size (VmHWM) printed is that of
// the page with the report plus one export:
//   bench_exports --build <folder> [contracts]   writes the portfolio (default 1,000 contracts)
//   bench_exports <folder> xlsx|pdf|none         builds the report on the page and exports it
// "none" only builds and shows the report: the page's own share of the peak. Before the export
// the page is left 3 s to finish what it put off (delayed layouts, column fitting), so that the
// longest pause of the interface thread printed is that of the export itself.
#include "portfolio.h"
#include "silent_dialogs.h"
#include "timing.h"

#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/oversight/reports.h"
#include "screens/common/date_entry.h"
#include "screens/page.h"
#include "screens/reports/reports_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace {

QByteArray peak_resident() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    return "unknown";
}

// Saves where the benchmark says; any error box counts as a failure.
class ExportDialogs : public bench::SilentDialogs {
public:
    QString target;
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override {
        return target;
    }
    void information(QWidget*, const QString&, const QString&) override {}
    // The PDF is not handed to a viewer.
    bool open_url(const QUrl&) override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--build") == 0) {
        const int contracts = argc >= 4 ? std::atoi(argv[3]) : 1000;
        const bench::PortfolioCounts counts =
            bench::build_portfolio(QString::fromLocal8Bit(argv[2]), contracts / 2);
        std::printf("Portfolio written: %d contracts, %d payments\n", counts.contracts,
                    counts.payments);
        return 0;
    }
    if (argc < 3 || (std::strcmp(argv[2], "xlsx") != 0 && std::strcmp(argv[2], "pdf") != 0 &&
                     std::strcmp(argv[2], "none") != 0)) {
        std::fprintf(stderr, "usage: %s --build <folder> [contracts] | <folder> xlsx|pdf|none\n",
                     argv[0]);
        return 2;
    }
    const QByteArray format = argv[2];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::apply_theme(app);
    ui::install_table_behaviours(app);
    core::install_widget_hooks();
    core::set_language("el");
    core::set_app_root(QString::fromLocal8Bit(argv[1]));
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));

    ExportDialogs dialogs;
    QTemporaryDir out;
    dialogs.target = out.filePath(QStringLiteral("report.") + QString::fromLatin1(format));
    QWidget area;
    area.resize(1400, 850);
    area.show();
    const ui::PageContext context{dialogs, [](const QString&) {}, [] {}};
    auto* page = qobject_cast<ui::ReportsPage*>(ui::show_reports(&area, context));
    QCoreApplication::processEvents();

    auto* kinds = page->findChild<QComboBox*>("kind_combo");
    kinds->setCurrentIndex(kinds->findData(QString::fromUtf8(core::REPORT_OUTSTANDING)));
    page->findChild<ui::DateEntry*>("from_entry")->setText(QStringLiteral("01/01/2010"));
    page->findChild<ui::DateEntry*>("to_entry")->setText(core::date_text(bench::PORTFOLIO_TODAY));
    const bench::Times built = bench::time_once([&] {
        page->findChild<QPushButton*>("generate_button")->click();
        QCoreApplication::processEvents();
        area.grab();
    });
    const qsizetype rows = page->report().rows.size();
    // What the page left for later (delayed layouts, column fitting) is done before the
    // export starts, so that the pause measured below is the export's own.
    {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    bench::Times exported;
    qint64 pause_ms = 0;
    if (format != "none") {
        const char* button = format == "xlsx" ? "excel_button" : "pdf_button";
        // The interface thread's longest pause while the export runs: a timer that should
        // fire every 20 ms.
        QElapsedTimer since_tick;
        qint64 longest_pause = 0;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longest_pause = std::max(longest_pause, since_tick.restart()); });
        since_tick.start();
        tick.start();
        exported = bench::time_once([&] { page->findChild<QPushButton*>(button)->click(); });
        tick.stop();
        pause_ms = std::max(longest_pause, since_tick.elapsed());
        if (dialogs.shown > 0 || !QFileInfo::exists(dialogs.target)) {
            std::fprintf(stderr, "the export failed\n");
            return 1;
        }
    }
    std::printf("%s, %lld rows: built and shown in %.0f ms; %s export %.0f ms wall "
                "(%.0f ms CPU), interface thread's longest pause %lld ms, file %.1f MB; "
                "peak resident %s\n",
                core::REPORT_OUTSTANDING, static_cast<long long>(rows), built.wall_ms,
                format.constData(), exported.wall_ms, exported.cpu_ms,
                static_cast<long long>(pause_ms), QFileInfo(dialogs.target).size() / 1e6,
                peak_resident().constData());
    return 0;
}
