#pragma once

#include "database/settings.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <stdexcept>

namespace core {

// The receipts the program issues: the HTML receipt of one recorded payment and the simple
// A4 PDF receipt of any other amount. Both are written in the current interface language
// (`get_language`); their fixed texts are their own Greek and English wordings. Amounts are
// written "1,234.56 €" whatever the language or currency setting.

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
};

// The owner's details printed on the simple receipt; accounts in the order they were added.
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

// One label/value row of a receipt's detail table.
struct ReceiptRow {
    QString label;
    QString value;
};

// A named paragraph style of the simple receipt (sizes in points).
struct ParagraphStyle {
    QString name;
    QString font_family;
    double font_size = 10.0;
    QColor color;
    double space_after = 0.0;
};

// The PDF could not be produced at all (the writer would not start). Its message asks the
// user to install the PDF library; the receipts page shows it in an error box.
class PdfWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "PM-000042": the payment identifier padded to six digits (longer identifiers in full).
QString payment_receipt_number(qint64 payment_id);
// "RC-20260725143005" from the local date and time `made`.
QString simple_receipt_number(const QDateTime& made);
// The receipts' money form: "1,234.50 €".
QString receipt_money(double amount);
// Text made safe inside HTML: & < > " ' become entities.
QString escape_html(const QString& text);

// Reads one payment with its contract, property and tenant. Throws std::runtime_error
// "Payment not found." when there is no such payment; database errors (DbError) pass through.
PaymentReceiptData get_payment_receipt_data(qint64 payment_id);

// Writes the HTML receipt of a payment as UTF-8 and returns its path. Under the brand it
// names the owner (name, then the owner line) when the settings hold any owner details. Without
// `destination` the file is "receipt_PM-000042.html" in this user's private folder of the system's
// temporary folder ("CasovelOne-<user id>" with owner-only rights; "CasovelOne" on Windows),
// replacing the earlier receipt of the same payment. The file is never written through a
// link: a link at its path is replaced, its target left alone. Throws what
// get_payment_receipt_data throws, and std::runtime_error when the folder is not this user's
// own or the file cannot be written.
QString build_receipt_html(qint64 payment_id, const QString& destination = QString());

// The owner's name, tax number and address settings (empty when missing) and bank accounts.
OwnerReceiptInfo get_owner_receipt_info();

// The owner line under the name: the tax number after its label ("ΑΦΜ: 123456789" /
// "Tax no.: 123456789") and the address, the empty ones left out, joined by " — "; empty
// when both are empty (the line is then left out).
QString owner_subtitle(const OwnerReceiptInfo& owner);

// The detail rows of a simple receipt in print order: number, date, received from, property
// (only when given), description, one row per owner account, notes. Empty values show "—".
QVector<ReceiptRow> simple_receipt_rows(const SimpleReceipt& receipt, const OwnerReceiptInfo& owner,
                                        const QString& number);

// Writes the simple receipt as an A4 PDF and returns its path. Without `destination` the
// file is "receipt_RC-{date and time}.pdf" in the Receipts folder; missing folders are
// created. An earlier file is never replaced: a taken name gets "-2", "-3", ... before
// ".pdf", and the receipt number printed on it gets the same ending. Throws PdfWriterError
// when the PDF writer cannot start and std::runtime_error when the file cannot be created.
// Needs a running QGuiApplication (fonts).
QString build_simple_receipt_pdf(const SimpleReceipt& receipt,
                                 const QString& destination = QString());

// Makes a font with Greek letters known to the PDF writer and returns the family name to
// use: the first of Arial, Calibri (Windows fonts) and DejaVu Sans that loads, under the
// name "CasovelOneGreekFont"; "Helvetica" (no Greek letters) when none loads. Registers
// once per run.
QString register_pdf_font();

// The style "Brand" of the owner's name: the font at 11 pt, #2563EB, 4 pt after.
ParagraphStyle brand_paragraph_style(const QString& font_family);

} // namespace core
