/*
 * Turns the deposit ledger of a contract statement into label and text pairs. Movements keep the
 * order the ledger holds them in, and the kind of each one picks its label and the details beside
 * it. A last line gives the balance held, so it stands only under at least one movement.
 */
#include "core/oversight/deposit_lines.h"

#include "base/formats.h"
#include "base/i18n.h"

namespace core {
namespace {

QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// Movement amounts go to format_money as they are, while the held balance comes in cents and is
// divided first: 12345 becomes 123.45.
QString money_of_cents(qint64 cents) {
    return format_money(double(cents) / 100.0);
}

// The non-empty parts joined by " · ".
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

} // namespace

QVector<StatementLine> deposit_movement_lines(const ContractStatement& statement) {
    const DepositLedger& deposit = statement.deposit;
    if (deposit.movements.empty())
        return {};
    QVector<StatementLine> lines;
    for (const DepositMovement& movement : deposit.movements) {
        const QString amount = format_money(movement.amount);
        // A received deposit is told by its contract number, with no date.
        if (movement.kind == QLatin1String("received")) {
            lines.append({text("Εγγύηση που καταβλήθηκε"),
                          joined({QStringLiteral("#%1").arg(movement.contract_id), amount})});
        } else if (movement.kind == QLatin1String("applied")) {
            lines.append(
                {text("Συμψηφισμός με οφειλή"), joined({movement.date, movement.month, amount})});
        } else if (movement.kind == QLatin1String(DEPOSIT_KEPT)) {
            lines.append({text("Παρακράτηση εγγύησης"), joined({movement.date, amount})});
        } else {
            // The fallback: a kind that matches none of the above also lands here and reads as a
            // return to the tenant. An empty method stays out of the text.
            lines.append({text("Επιστροφή στον μισθωτή"),
                          joined({movement.date,
                                  movement.method.isEmpty() ? QString() : tr_text(movement.method),
                                  amount})});
        }
    }
    lines.append({text("Υπόλοιπο εγγύησης"), money_of_cents(deposit.held_cents())});
    return lines;
}

} // namespace core
