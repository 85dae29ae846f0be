/*
 * Lets a benchmark run unattended: an error becomes one line on stderr, and saving behaves like a
 * cancelled file chooser.
 */
#include "silent_dialogs.h"

#include <cstdio>

namespace bench {

void SilentDialogs::error(QWidget*, const QString& title, const QString& text) {
    ++shown;
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

QString SilentDialogs::save_file(QWidget*, const QString&, const QString&, const QString&) {
    return {};
}

} // namespace bench
