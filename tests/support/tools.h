#pragma once

#include <QStandardPaths>
#include <QString>

namespace testing_support {

// Empty when `program` (one of poppler's tools, which read a PDF back) can be run here; else
// the reason its checks are skipped, for the test's output. Windows has none of them: there
// the document is checked as far as the program itself can, and its rendered text is not.
inline QString missing_tool(const QString& program) {
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    return program + QStringLiteral(" (poppler-utils) is not installed here: the PDF's rendered "
                                    "text is not read back");
}

} // namespace testing_support
