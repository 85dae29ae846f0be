#pragma once

#include <QHash>
#include <QString>

namespace core::languages::en {

// Keyed texts in English ("menu.contracts" -> "Contracts").
extern const QHash<QString, QString> LANG;

} // namespace core::languages::en
