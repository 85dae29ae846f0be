/*
 * Saves a table document as a PDF in the reports folder without asking for a name, then opens it.
 * The path is reserved first, the writing runs as a task with progress, and a cancelled or failed
 * run has its file removed. The result is the path, or an empty string when nothing was kept.
 */
#include "screens/common/notice_export.h"

#include "app/desktop.h"
#include "app/dialogs.h"
#include "app/progress.h"
#include "core/clock.h"
#include "core/i18n.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <exception>

namespace ui {
namespace {

QString export_text(const char* text) {
    return QCoreApplication::translate("Export", text);
}

QString failure_text(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const core::ReportExportError*>(&error))
        return core::tr_text(failure->sentence()) + QStringLiteral("\n") + failure->detail();
    return QString::fromUtf8(error.what());
}

} // namespace

QString export_document_pdf(QWidget* parent, Dialogs& dialogs,
                            std::shared_ptr<const core::TableDocument> document,
                            const QString& file_title, const QString& action) {
    // Fonts are registered on the interface thread, before the work needs them.
    core::report_pdf_font_family();
    QString path;
    try {
        path = core::reserve_report_file(core::get_reports_folder(), file_title, core::now(),
                                         QStringLiteral("pdf"));
    } catch (const std::exception& error) {
        dialogs.error(parent, action, failure_text(error));
        return QString();
    }
    // Stays false after an exception, so a failure and a cancel share the removal below.
    bool written = false;
    try {
        // The work holds its own pointer to the document and its own copy of the path.
        written = run_with_progress(dialogs, parent, action, export_text("Δημιουργία PDF…"),
                                    [document, path](core::TaskProgress& progress) {
                                        core::write_table_document_pdf(*document, path, &progress);
                                    }) == TaskOutcome::Completed;
    } catch (const std::exception& error) {
        dialogs.error(parent, action, failure_text(error));
    }
    if (!written) {
        QFile::remove(path);
        return QString();
    }
    // Failing to open the PDF only brings up a box; the file stays and its path is returned.
    if (!open_document(dialogs, path))
        dialogs.error(parent, action,
                      export_text("Δεν ήταν δυνατό να ανοίξει το αρχείο:") + "\n" +
                          QDir::toNativeSeparators(path));
    return path;
}

} // namespace ui
