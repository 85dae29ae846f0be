#pragma once

#include <QDate>
#include <QDateTime>

namespace core {

// The program's one source of "now". Tests fix it with set_now(); clear_now() returns to
// the local system clock.
QDateTime now();
QDate today();
void set_now(const QDateTime& fixed);
void clear_now();

} // namespace core
