#pragma once

#include "core/oversight/statement_export.h"

#include <QVector>

namespace core {

// The deposit's movements as the statement shows and prints them, in the current language:
// one line per movement (received, applied to a month, returned, kept) and the deposit held
// after them. Empty when the lease never had a deposit.
QVector<StatementLine> deposit_movement_lines(const ContractStatement& statement);

} // namespace core
