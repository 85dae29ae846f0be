// Peak memory of the program with the payments page open on the large portfolio. Run it
// under /usr/bin/time -v:
//   bench_payments_memory --build <folder>     writes the portfolio into <folder> once
//   bench_payments_memory --baseline <folder>  the same program without the page
//   bench_payments_memory <folder>             opens the page on it and searches once
// It prints its own peak resident size (VmHWM) too.
#include "portfolio.h"
#include "silent_dialogs.h"

#include "app/dialogs.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>

namespace {

using bench::SilentDialogs;

QByteArray peak_resident() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--build|--baseline] <folder>\n", argv[0]);
        return 2;
    }
    const bool build = std::strcmp(argv[1], "--build") == 0;
    const bool baseline = std::strcmp(argv[1], "--baseline") == 0;
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (build) {
        const bench::PortfolioCounts counts = bench::build_portfolio(folder);
        std::printf("Portfolio written: %d contracts, %d payments\n", counts.contracts,
                    counts.payments);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::apply_theme(app);
    ui::install_table_behaviours(app);
    core::install_widget_hooks();
    core::set_language("el");
    core::set_app_root(folder);

    SilentDialogs dialogs;
    QWidget area;
    area.resize(1400, 850);
    area.show();
    int rows = 0;
    if (!baseline) {
        const ui::PageContext context{dialogs, [](const QString&) {}, [] {}};
        auto* page = qobject_cast<ui::PaymentsPage*>(ui::show_payments(&area, context));
        QCoreApplication::processEvents();
        area.grab();
        auto* search = page->findChild<QLineEdit*>("search_edit");
        search->setText(QStringLiteral("ένοικος 1"));
        QCoreApplication::processEvents();
        search->clear();
        QCoreApplication::processEvents();
        area.grab();
        rows = page->history_model()->rowCount();
    } else {
        QCoreApplication::processEvents();
        area.grab();
    }
    std::printf("%s: %d history rows, peak resident %s\n", baseline ? "baseline" : "page open",
                rows, peak_resident().constData());
    return 0;
}
