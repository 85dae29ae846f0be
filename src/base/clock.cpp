/*
 * Keeps one optional fixed time in a function-local static; now() returns it while set, else the
 * system clock, and today() follows now().
 */
#include "base/clock.h"

#include <optional>

namespace core {
namespace {
std::optional<QDateTime>& fixed_now() {
    static std::optional<QDateTime> value;
    return value;
}
} // namespace

QDateTime now() { return fixed_now() ? *fixed_now() : QDateTime::currentDateTime(); }

QDate today() { return now().date(); }

void set_now(const QDateTime& fixed) { fixed_now() = fixed; }

void clear_now() { fixed_now().reset(); }

} // namespace core
