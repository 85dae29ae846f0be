/*
 * Takes an export from the choice of a file to the offer to open it, one at a time in the whole
 * program. run_export gets a path from the chooser, completes its extension and passes the request
 * to write, which runs the request's work as a task with progress and shows a failure.
 * write_export_at runs the same step at a given path. Both refuse to start while the shared flag
 * is set and hold it until they return. document_export fills a request for a document.
 */
#include "screens/common/export_flow.h"

#include "app/platform/desktop.h"
#include "app/dialogs.h"
#include "app/progress.h"
#include "core/documents/document_files.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/report_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <new>

namespace ui {
namespace {

QString flow_text(const char* greek) {
    return QCoreApplication::translate("Export", greek);
}

// One export at a time in the whole program: the interface thread sets and clears it.
bool running = false;

// Clears the flag on every way out, exceptions included. Copying is barred because the copy's end
// would clear it too early.
class RunningGuard {
public:
    RunningGuard() { running = true; }
    ~RunningGuard() { running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

// The suggested file in `Reports`, under a name no file has yet. When the folder cannot be
// made the name is still offered there, so that writing it names the folder and the reason
// (never a file in whatever folder the program runs in).
QString suggested_path(const QString& file_name) {
    // Kept outside the try so the catch can tell what failed: if still empty, only the bare file
    // name is offered.
    QString folder;
    try {
        folder = QDir(core::get_casovelone_folder()).filePath(QStringLiteral("Reports"));
        return core::unique_file_path(core::get_reports_folder(), file_name);
    } catch (const std::exception&) {
        return folder.isEmpty() ? file_name : QDir(folder).filePath(file_name);
    }
}

// The chosen name with the suggested extension when it has none of its own.
QString with_extension(const QString& chosen, const QString& file_name) {
    const QString extension = QFileInfo(file_name).suffix();
    // Only the suggested extension counts, in upper or lower case: for a PDF "a.PDF" stays,
    // "a.txt" becomes "a.txt.pdf".
    if (extension.isEmpty() || chosen.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1Char('.') + extension;
}

// Writes the file as a task; true when it was written, false when cancelled or failed (the
// failure shown).
bool write(QWidget* parent, Dialogs& dialogs, const ExportRequest& request, const QString& path) {
    // Fonts are registered here, on the interface thread, before the work needs them.
    core::report_pdf_font_family();
    try {
        // The work gets its own copies of the writer and the path. An outcome other than Completed
        // returns false without a box; an exception ends in the box below.
        const TaskOutcome outcome = run_with_progress(
            dialogs, parent, request.action, request.progress_label,
            [write = request.write, path](core::TaskProgress& progress) { write(path, progress); });
        return outcome == TaskOutcome::Completed;
    } catch (const std::exception& error) {
        dialogs.error(parent, request.action, export_failure_text(error, path));
        return false;
    }
}

} // namespace

ExportRequest document_export(const QString& action, const QString& file_stem,
                              std::shared_ptr<const core::Document> document, bool pdf) {
    ExportRequest request;
    request.action = action;
    request.progress_label = pdf ? flow_text("Δημιουργία PDF…") : flow_text("Εξαγωγή σε Excel…");
    request.file_name = core::_safe_report_filename(file_stem) +
                        (pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx"));
    request.filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)");
    request.saved_text =
        pdf ? flow_text("Το PDF αποθηκεύτηκε:\n%1") : flow_text("Το Excel αποθηκεύτηκε:\n%1");
    // The shared pointer keeps the document alive for as long as a copy of this function exists.
    // It must not be null, as the work dereferences it.
    request.write = [document = std::move(document), pdf](const QString& path,
                                                          core::TaskProgress& progress) {
        if (pdf)
            core::write_document_pdf(*document, path, &progress);
        else
            core::write_document_workbook(*document, path, &progress);
    };
    return request;
}

bool export_running() {
    return running;
}

QString export_failure_text(const std::exception& error, const QString& path) {
    const QString sentence =
        core::tr_text(QString::fromUtf8(core::ReportExportError::REPORT_SAVE_FAILED));
    const QString shown_path = QDir::toNativeSeparators(path);
    if (const auto* failure = dynamic_cast<const core::ReportExportError*>(&error)) {
        const QString detail = failure->detail();
        // A detail that already names the file is not given the path again. The comparison uses
        // native separators, the form shown to the user.
        if (detail.contains(shown_path) || path.isEmpty())
            return sentence + QStringLiteral("\n") + detail;
        return sentence + QStringLiteral("\n") + shown_path + QStringLiteral("\n") + detail;
    }
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return sentence + QStringLiteral("\n") + shown_path + QStringLiteral("\n") +
               core::tr_text(QStringLiteral("Δεν υπήρχε αρκετή μνήμη."));
    return sentence + QStringLiteral("\n") + shown_path + QStringLiteral("\n") +
           QString::fromUtf8(error.what());
}

std::optional<QString> run_export(QWidget* parent, Dialogs& dialogs, const ExportRequest& request) {
    // Tested before the guard is made: a second guard would clear the flag on its return while the
    // first export still runs.
    if (running)
        return std::nullopt;
    const RunningGuard guard;
    const QString suggested = suggested_path(request.file_name);
    QString path = dialogs.save_file(parent, request.action, suggested, request.filter);
    if (path.isEmpty())
        return std::nullopt;
    path = with_extension(path, request.file_name);
    if (!write(parent, dialogs, request, path))
        return std::nullopt;
    const QString shown = QDir::toNativeSeparators(path);
    const QString saved = request.saved_text.isEmpty() ? flow_text("Το αρχείο αποθηκεύτηκε:\n%1")
                                                       : request.saved_text;
    // 0 is the file and 1 the folder, by their place in the list; any other answer opens nothing.
    // The flag stays set until the box is answered.
    const int chosen = dialogs.choose(parent, request.action, saved.arg(shown),
                                      {flow_text("Άνοιγμα αρχείου"), flow_text("Άνοιγμα φακέλου")});
    if (chosen == 0 && !open_document(dialogs, path))
        dialogs.error(parent, request.action,
                      flow_text("Δεν ήταν δυνατό να ανοίξει το αρχείο:\n%1").arg(shown));
    if (chosen == 1) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!dialogs.open_url(QUrl::fromLocalFile(folder)))
            dialogs.error(parent, request.action,
                          flow_text("Δεν ήταν δυνατό να ανοίξει ο φάκελος:\n%1")
                              .arg(QDir::toNativeSeparators(folder)));
    }
    // The file is written by now, so its path is returned even when opening failed.
    return path;
}

// Takes the path as it stands: no extension is added and no free name is sought.
std::optional<QString> write_export_at(QWidget* parent, Dialogs& dialogs,
                                       const ExportRequest& request, const QString& path) {
    if (running)
        return std::nullopt;
    const RunningGuard guard;
    if (!write(parent, dialogs, request, path))
        return std::nullopt;
    return path;
}

} // namespace ui
