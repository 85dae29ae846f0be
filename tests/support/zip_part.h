#pragma once

#include <QString>

// One part of a ZIP archive (a workbook's XML, say) as UTF-8 text, read with libzip on every
// platform; empty when the archive or the part is missing.
QString zip_part(const QString& archive, const QString& part);
