#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The font files documents (receipts, reports, statements) are written with, in the order
// they are tried: Arial and Calibri from the Windows fonts folder, then DejaVu Sans (on
// Windows the copy installed beside the program, elsewhere the system's).
QStringList document_font_files();

} // namespace core
