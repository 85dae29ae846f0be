#pragma once

#include "core/task.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace core {
struct Document;
}

class QWidget;

namespace ui {

class Dialogs;

// One file the program exports: what the boxes are titled, the file name it suggests and the
// work that writes the file at a path. Texts arrive in the interface language.
struct ExportRequest {
    // The title of the chooser, the progress window and the boxes ("Εξαγωγή PDF").
    QString action;
    // The line above the progress bar ("Δημιουργία PDF…").
    QString progress_label;
    // The file name suggested in `Reports`, its extension included ("Οφειλές.pdf").
    QString file_name;
    // The chooser's filter ("PDF (*.pdf)").
    QString filter;
    // The success sentence, "%1" standing for the file; by default "Το αρχείο αποθηκεύτηκε:".
    QString saved_text;
    // Writes the whole file at the path; runs off the interface thread as a core::Task, so it
    // reads only what it holds (its own copy of the document). Throws on failure.
    std::function<void(const QString& path, core::TaskProgress& progress)> write;
};

// The export of a document (core/document.h) as a PDF or a workbook: titled `action`, the
// progress line and the success sentence of its kind, the file name `file_stem` made safe
// with ".pdf" or ".xlsx". The document is made before, in the interface language, and
// only read by the work.
ExportRequest document_export(const QString& action, const QString& file_stem,
                              std::shared_ptr<const core::Document> document, bool pdf);

// The one way every page and window exports a file:
// - the file chooser (through the dialog service) opens in `Reports` with the suggested name,
//   made unique ("-2", "-3", ...) so that no earlier document is offered for replacing;
// - the chosen name gets the suggested extension when it has none;
// - the work runs as the shared task with progress and cancel; a cancel leaves no file;
// - success offers to open the file or its folder (through the desktop-open service);
// - a failure names the path and the reason in the interface language;
// - a second press while an export runs (anywhere in the program) does nothing.
// Returns the path written, or none when nothing was written.
std::optional<QString> run_export(QWidget* parent, Dialogs& dialogs, const ExportRequest& request);

// The same work written at `path` without a chooser or the offer afterwards (the print copy):
// progress and cancel, the failure box, and the guard against a second press.
std::optional<QString> write_export_at(QWidget* parent, Dialogs& dialogs,
                                       const ExportRequest& request, const QString& path);

// True while an export runs.
bool export_running();

// The text of an export failure at `path` in the interface language: the program's sentence,
// the file and the reason.
QString export_failure_text(const std::exception& error, const QString& path);

} // namespace ui
