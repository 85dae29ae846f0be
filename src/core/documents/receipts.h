#pragma once

#include "core/documents/document.h"
#include "database/settings.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>
#include <stdexcept>
#include <vector>

namespace core {

class Connection;

// The receipts the program issues, each built as a document (core/documents/document.h) and
// written by the one PDF writer, upright on A4: the numbered receipt of a recorded payment and
// the simple receipt of any other amount. Both are in the current interface language
// (`get_language`); their fixed texts are their own Greek and English wordings. The payment
// receipt writes amounts in the Greek form ("1.234,50 €"); the simple receipt "1,234.50 €"
// whatever the language or currency setting.

// One payment read with its contract, property and tenant. Missing texts are empty.
struct PaymentReceiptData {
    qint64 id = 0;
    QString payment_date; // as stored
    double amount = 0.0;
    QString payment_month;
    QString payment_method; // stored code
    QString reference_number;
    QString notes;
    QString property_code;
    QString property_address;
    QString tenant_name;
    QString company_name;
    QString tenant_email;
    qint64 contract_id = 0;
    QString tenant_tax_number;
    qint64 tenant_id = 0;
    QString declaration_number; // the lease's declaration to the tax authority, when recorded
};

// The owner's details printed on the receipts; accounts in the order they were added.
struct OwnerReceiptInfo {
    QString name;
    QString tax_number;
    QString address;
    QVector<OwnerBankAccount> bank_accounts;
};

// What the user typed for a simple receipt. `receipt_date` is printed as given;
// `property_label` and `notes` may be empty.
// build_simple_receipt_pdf({.description = "Ρεύμα", .amount = 42.5, ...}).
struct SimpleReceipt {
    QString description;
    double amount = 0.0;
    QString receipt_date;
    QString tenant_name;
    QString property_label;
    QString notes;
};

// The PDF could not be produced at all (the writer would not start). Its message asks the
// user to install the PDF library; the receipts page shows it in an error box.
class PdfWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "RC-20260725143005" from the local date and time `made`.
QString simple_receipt_number(const QDateTime& made);
// The simple receipt's money form: "1,234.50 €".
QString receipt_money(double amount);

// Reads one payment with its contract, property and tenant. Throws std::runtime_error
// "Payment not found." when there is no such payment; database errors (DbError) pass through.
PaymentReceiptData get_payment_receipt_data(qint64 payment_id);

// The owner's name, tax number and address settings (empty when missing) and bank accounts.
OwnerReceiptInfo get_owner_receipt_info();

// The owner line under the name: the tax number after its label ("ΑΦΜ: 123456789" /
// "Tax no.: 123456789") and the address, the empty ones left out, joined by " — "; empty
// when both are empty (the line is then left out).
QString owner_subtitle(const OwnerReceiptInfo& owner);

// The simple receipt as a document, made at `made` under `number`: the owner's name (or
// "—") and the owner line above the title, the time it was made, the fields in print order
// (number, date, received from, property only when given, description, one row per owner
// account, notes; empty values "—"), the amount box and the line to sign on.
Document simple_receipt_document(const SimpleReceipt& receipt, const OwnerReceiptInfo& owner,
                                 const QString& number, const QDateTime& made);

// Writes the simple receipt as an A4 PDF and returns its path. Without `destination` the
// file is "receipt_RC-{date and time}.pdf" in the Receipts folder; missing folders are
// created. An earlier file is never replaced: a taken name gets "-2", "-3", ... before
// ".pdf", and the receipt number printed on it gets the same ending. The file appears
// complete or not at all. Throws PdfWriterError when the PDF writer cannot start and
// std::runtime_error when the file cannot be created. Needs a running QGuiApplication (fonts).
QString build_simple_receipt_pdf(const SimpleReceipt& receipt,
                                 const QString& destination = QString());

// The payment receipt as a stored A4 PDF in the Receipts folder, in the interface language.
// Its number is given at the first issue, one sequence per calendar year of issue
// ("ΑΠ-2026-0001"), and kept with the payment: a reprint gives the same number, and the same
// file while it is still there (a new file under a new name when it was removed). A number
// is never given twice, not even after its payment was deleted. The receipt carries the
// owner (name, tax number, address and the IBAN chosen in the settings), the tenant (name or
// company, tax number), the property, the lease declaration number when recorded, the month
// paid, the payment's date, method and reference, the amount in Greek figures and in words,
// and what remains due for that month after this payment (the payments of the month up to
// this one).
inline constexpr const char* RECEIPT_ACCOUNT_KEY = "receipt_bank_account_id";

struct IssuedReceipt {
    qint64 payment_id = 0; // 0 when the payment was deleted since
    QString number;
    QString file_name; // in the Receipts folder
    QString issued_at; // "DD/MM/YYYY HH:MM"
    QString tenant;
    QString month;
    double amount = 0.0;
};

// "ΑΠ-2026-0001".
QString payment_receipt_pdf_number(int year, int sequence);
// The payment receipt of `payment` as a document under `number`, made at `made`: the owner
// above the title, then the fields (number, landlord, IBAN when there is an account, tenant,
// property, lease declaration when recorded, month paid, payment date, method, reference,
// still due for the month, notes when any), the amount received in its box with its words.
// Reads the owner, the chosen account and what the month still owed through `connection`.
Document payment_receipt_document(Connection& connection, const PaymentReceiptData& payment,
                                  const QString& number, const QDateTime& made);
// Issues (or reprints) the receipt of a payment and returns the file's path. Throws what
// get_payment_receipt_data throws, PdfWriterError, and std::runtime_error when the file
// cannot be written (no number is then given). Needs a running QGuiApplication (fonts).
QString build_payment_receipt_pdf(qint64 payment_id);
// Every receipt issued, newest first.
std::vector<IssuedReceipt> issued_payment_receipts();
// The owner account printed on payment receipts: the one chosen in the settings, else the
// first added; none without accounts.
std::optional<OwnerBankAccount> receipt_bank_account();

} // namespace core
