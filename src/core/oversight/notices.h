#pragma once

#include "core/documents/document.h"
#include "core/oversight/statement.h"

#include <QDate>
#include <QString>

namespace core {

// The notices a landlord sends a tenant, as documents of the one document model for the file
// writers (core/document_files.h), in the current interface language: the arrears notice taken from
// a tenant statement (each month that still owes, its amount, the total, a payment deadline and the
// owner's IBAN) and the rent-increase notice of a coming increase (the month, the rent before and
// after it).

inline constexpr int NOTICE_DEADLINE_DAYS = 15;

// The arrears notice of a statement, dated `issued`, with the payment deadline `deadline_days`
// after it. Its table lists the months whose balance is above zero, oldest first.
Document arrears_notice(const ContractStatement& statement, const QDate& issued,
                        int deadline_days = NOTICE_DEADLINE_DAYS);
// "Ειδοποίηση οφειλής - {tenant}" in the current language, for the file name.
QString arrears_notice_title(const ContractStatement& statement);

// A coming increase of a contract's rent: the month it applies from, the rent in force the
// month before and in that month.
struct RentIncrease {
    qint64 contract_id = 0;
    QDate month; // first day
    double rent_before = 0.0;
    double rent_after = 0.0;
    QString tenant;
    QString property;
    QString tenant_tax_number;
};

// The increase of `contract_id` that applies from the month of `date`. Throws StatementError
// for a missing contract; database errors reach the caller.
RentIncrease rent_increase(qint64 contract_id, const QDate& date);
// The rent-increase notice, dated `issued`.
Document rent_increase_notice(const RentIncrease& increase, const QDate& issued);
QString rent_increase_notice_title(const RentIncrease& increase);

} // namespace core
