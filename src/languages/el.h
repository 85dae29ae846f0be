#pragma once

#include <QHash>
#include <QString>

namespace core::languages::el {

// Keyed texts in Greek ("menu.contracts" -> "Συμφωνητικά").
extern const QHash<QString, QString> LANG;

} // namespace core::languages::el
