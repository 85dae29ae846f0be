#pragma once

#include "core/report_export.h"

#include <QString>

#include <memory>

class QWidget;

namespace ui {

class Dialogs;

// Writes a document as a PDF into the Reports folder under a new name (its title and the
// time), as a task with progress, and opens it. A failure or a cancel is shown (or not) and
// leaves no file. Returns the file's path; empty when nothing was written.
QString export_document_pdf(QWidget* parent, Dialogs& dialogs,
                            std::shared_ptr<const core::TableDocument> document,
                            const QString& file_title, const QString& action);

} // namespace ui
