/*
 * Turns a payment or a hand-typed amount into a one-column set of labelled fields in a Document,
 * then has write_document_pdf write it to the receipts folder or a given path. Both kinds go the
 * same way: check that a PDF can be made, gather the data, reserve a file name, write over the
 * reserved file and forget the pending note. The simple receipt takes its number from the clock
 * and stores nothing in the database. The payment receipt takes its number from payment_receipts,
 * inside a transaction that is committed only after the PDF exists.
 */
#include "core/documents/receipts.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/document_files.h"
#include "core/documents/report_export.h"
#include "core/files/files.h"
#include "core/locale/amount_words.h"
#include "database/db.h"
#include "database/rent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace core {

namespace {

const QString kDash = QStringLiteral("—");

// Asked afresh on each call, so a receipt follows the language in force when it is built. Any
// language other than "en" gets the Greek wording.
bool english() {
    return get_language() == QLatin1String("en");
}

// The fixed wording of a receipt: English or Greek, by the interface language.
QString pick(const char* en, const char* el) {
    return english() ? QString::fromUtf8(en) : QString::fromUtf8(el);
}

// Seconds are dropped: 14:30:05 on 25 July 2026 gives "25/07/2026 14:30". The same form is printed
// on the receipt and stored in issued_at, so a change here also changes what new rows hold.
QString stamp_text(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Only a truly empty text becomes the dash; a text of spaces is printed as it is.
QString or_dash(const QString& text) {
    return text.isEmpty() ? kDash : text;
}

// A receipt that could not be written: the sentence in the interface language, the file and
// the system's reason when there is one.
std::runtime_error write_failure(const QString& sentence, const QString& path,
                                 const QString& reason = QString()) {
    QString text = sentence + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return std::runtime_error(text.toStdString());
}

// Shared by reserve_name and write_receipt, so a failure to take the name and a failure to write
// the PDF open with the same sentence.
QString receipt_write_sentence() {
    return pick("The receipt could not be written:", "Δεν ήταν δυνατή η εγγραφή της απόδειξης:");
}

// mkpath creates missing parent folders too and succeeds when the folder is already there, so only
// a real failure throws. A path without a folder part resolves to the current directory.
void make_parent_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw write_failure(
            pick("The folder could not be created:", "Δεν ήταν δυνατή η δημιουργία του φακέλου:"),
            folder);
}

QString pdf_writer_message() {
    return pick("The PDF could not be created. Please install the PDF library.",
                "Δεν ήταν δυνατή η δημιουργία του PDF. Εγκαταστήστε τη βιβλιοθήκη PDF.");
}

// The cast gives null both when no application object exists and when it is a plain
// QCoreApplication, which has no fonts to paint with. Both builders call this first, before a name
// is reserved or a number is given.
void require_pdf_writer() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw PdfWriterError(pdf_writer_message().toStdString());
}

// A name taken for a receipt before it is written: the first free one of `wanted` and its
// "-2", "-3", ... variants, held by an empty file that no other document can take.
struct ReservedName {
    QString path;  // absolute
    // Kept apart from `path` because forget_pending_file gets the name exactly as the opened file
    // reported it, not the absolute form.
    QString noted; // as the pending-file note has it
    // From 2 on, this is the ending added to the file name; below 2 the wanted name was free.
    int number = 0;
};

// The folder has to exist before a file can be opened in it. The returned name may differ from
// `wanted`, so callers use the result from here on.
ReservedName reserve_name(const QString& wanted) {
    make_parent_folder(wanted);
    QFile file;
    const int number = open_reserved_numbered_file(file, wanted);
    // Zero means no name could be taken; the reason is read from `file`, which the call was given
    // to open.
    if (number == 0)
        throw write_failure(receipt_write_sentence(), wanted, file.errorString());
    // The handle is let go before the PDF writer moves its finished file onto this name; some
    // systems refuse to replace a file that is open.
    file.close();
    return {QFileInfo(file.fileName()).absoluteFilePath(), file.fileName(), number};
}

// Gives a reserved name up: its empty file goes.
void release_name(const ReservedName& name) {
    // The file goes before its note, so if the program stops between the two steps the note still
    // tells of the file.
    QFile::remove(name.path);
    forget_pending_file(name.noted, PendingFile::Reserved);
}

// Writes the receipt over its reserved name, complete or not at all: on a failure the name
// is given up again.
void write_receipt(const Document& document, const ReservedName& name) {
    try {
        // The writer works beside this path and moves the complete PDF over the empty placeholder,
        // so the name stays taken throughout.
        write_document_pdf(document, name.path);
    } catch (const ReportExportError& failure) {
        // The writer's error is rephrased as a receipt error, keeping only its detail under the
        // receipt sentence. Callers therefore see std::runtime_error rather than
        // ReportExportError.
        release_name(name);
        throw std::runtime_error(
            (receipt_write_sentence() + QLatin1Char('\n') + failure.detail()).toStdString());
    } catch (...) {
        // Other exceptions pass on unchanged, but the name is given up first; otherwise an empty
        // PDF would stay behind under it.
        release_name(name);
        throw;
    }
    // Reached only once the PDF is in place: from here the file is a finished receipt and no
    // longer a placeholder.
    forget_pending_file(name.noted, PendingFile::Reserved);
}

// The frame both receipts share: upright, the owner above the title, the time it was made,
// the line to sign on at the end.
Document receipt_frame(const OwnerReceiptInfo& owner, const QString& title, const QDateTime& made) {
    // Leaves fields, amount and sheet_name to the caller. `made` is passed in rather than read
    // from the clock, so the printed time can match a number derived from it.
    Document document;
    document.orientation = PageOrientation::Portrait;
    document.issuer = or_dash(owner.name);
    document.issuer_details = owner_subtitle(owner);
    document.title = title;
    document.lines = {stamp_text(made)};
    document.signature = pick("Signature", "Υπογραφή");
    document.page_text = pick("Page %1", "Σελίδα %1");
    return document;
}

// A stored "DD/MM/YYYY" as a date, anything else as the text it is.
Cell date_or_text(const QString& stored) {
    // The parse also rejects impossible dates: "31/02/2026" is printed as that text, and an empty
    // value as the dash.
    const QDate date = QDate::fromString(stored, QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? Cell::date(date) : Cell::text(or_dash(stored));
}

// A stored "MM/YYYY" as a month, anything else as the text it is.
Cell month_or_text(const QString& stored) {
    // With no day in the format, QDate takes the first of the month: "07/2026" becomes 1 July
    // 2026. "13/2026" does not parse and stays text.
    const QDate month = QDate::fromString(stored, QStringLiteral("MM/yyyy"));
    return month.isValid() ? Cell::month(month) : Cell::text(or_dash(stored));
}

// What the month still owed after this payment: its charge less the contract's payments
// under the same month up to this one (a reprint says what the first print said).
qint64 remaining_after(Connection& connection, const PaymentReceiptData& data) {
    // Without a month there is no charge to compare with, so nothing is reported as due.
    if (data.payment_month.isEmpty())
        return 0;
    const MonthlyCharge charge =
        get_contract_charge_for_month(data.contract_id, data.payment_month, &connection);
    // "Up to this one" goes by id, the order of recording, not by payment date. This payment is
    // included in the sum.
    const QVariant paid = connection.scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE contract_id = ? AND "
                       "payment_month = ? AND id <= ?"),
        {data.contract_id, data.payment_month, data.id});
    // Each side is rounded to cents before subtracting, which keeps floating-point remainders out
    // of the result. With a charge of 500.00 and payments of 200.00 (id 3), 150.00 (id 7) and
    // 100.00 (id 9), the receipt for id 7 gets 50000 - 35000 = 15000 cents. Overpayment gives a
    // negative value, which the caller has to handle.
    return to_cents(charge.total) - to_cents(paid.toDouble());
}

} // namespace

// Exact only to the second, so two receipts can get the same result; build_simple_receipt_pdf
// tells them apart by the ending of the reserved file name.
QString simple_receipt_number(const QDateTime& made) {
    return QStringLiteral("RC-") + made.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString receipt_money(double amount) {
    return format_money_english(amount);
}

// The inner joins need the contract, property and tenant rows as well: a payment lacking one of
// them is also reported as not found.
PaymentReceiptData get_payment_receipt_data(qint64 payment_id) {
    Connection connection = get_connection();
    Statement statement(connection,
                        "SELECT p.id, p.payment_date, p.amount, p.payment_month, "
                        "p.payment_method, p.reference_number, p.notes, pr.code, pr.address, "
                        "t.full_name, t.company_name, t.email, c.id, t.tax_number, t.id, "
                        "c.declaration_number "
                        "FROM payments p "
                        "JOIN contracts c ON c.id = p.contract_id "
                        "JOIN properties pr ON pr.id = c.property_id "
                        "JOIN tenants t ON t.id = c.tenant_id "
                        "WHERE p.id = ?");
    statement.bind(1, payment_id);
    if (!statement.step())
        throw std::runtime_error(
            pick("Payment not found.", "Η πληρωμή δεν βρέθηκε.").toStdString());
    // Columns are read by position, counted from 0 in the order of the SELECT, while bind counts
    // from 1. A column added in the middle of the query shifts the indexes after it.
    PaymentReceiptData data;
    data.id = statement.integer(0);
    data.payment_date = statement.text(1);
    data.amount = statement.is_null(2) ? 0.0 : statement.real(2);
    data.payment_month = statement.text(3);
    data.payment_method = statement.text(4);
    data.reference_number = statement.text(5);
    data.notes = statement.text(6);
    data.property_code = statement.text(7);
    data.property_address = statement.text(8);
    data.tenant_name = statement.text(9);
    data.company_name = statement.text(10);
    data.tenant_email = statement.text(11);
    data.contract_id = statement.integer(12);
    data.tenant_tax_number = statement.text(13);
    data.tenant_id = statement.integer(14);
    // Trimmed so that a number of only spaces counts as empty and payment_receipt_document leaves
    // its field out.
    data.declaration_number = statement.text(15).trimmed();
    return data;
}

OwnerReceiptInfo get_owner_receipt_info() {
    OwnerReceiptInfo owner;
    owner.name = get_setting(QStringLiteral("owner_name"), QString());
    owner.tax_number = get_setting(QStringLiteral("owner_tax_number"), QString());
    owner.address = get_setting(QStringLiteral("owner_address"), QString());
    owner.bank_accounts = get_owner_bank_accounts();
    return owner;
}

// With tax number 123456789 and address "Main St 1" the English line is "Tax no.: 123456789 — Main
// St 1"; with one part missing, no separator is printed.
QString owner_subtitle(const OwnerReceiptInfo& owner) {
    QStringList parts;
    if (!owner.tax_number.isEmpty())
        parts << pick("Tax no.:", "ΑΦΜ:") + QLatin1Char(' ') + owner.tax_number;
    if (!owner.address.isEmpty())
        parts << owner.address;
    return parts.join(QStringLiteral(" — "));
}

// Works only from its arguments and the interface language, without the database. `number` has to
// be final, because it is printed and also becomes the sheet name.
Document simple_receipt_document(const SimpleReceipt& receipt, const OwnerReceiptInfo& owner,
                                 const QString& number, const QDateTime& made) {
    Document document = receipt_frame(owner, pick("RECEIPT", "ΑΠΟΔΕΙΞΗ"), made);
    QVector<DocumentField>& fields = document.fields;
    // `fields` refers to the document's own list, so each call appends straight to the document,
    // in print order.
    const auto add = [&fields](const QString& label, const QString& value) {
        fields.append({label, Cell::text(value)});
    };
    add(pick("Reference", "Κωδικός απόδειξης"), number);
    // The date is printed as typed.
    add(pick("Date", "Ημερομηνία"), receipt.receipt_date);
    add(pick("Received from", "Παραλήφθηκε από"), or_dash(receipt.tenant_name));
    if (!receipt.property_label.isEmpty())
        add(pick("Property", "Ακίνητο"), receipt.property_label);
    add(pick("Description", "Περιγραφή"), or_dash(receipt.description));
    const QString account_label = pick("Bank account", "Τραπεζικός λογαριασμός");
    // No accounts means no rows. Both values go into one arg() call, so a "%1" or "%2" inside an
    // account label is not taken for a placeholder.
    for (const OwnerBankAccount& account : owner.bank_accounts)
        add(QStringLiteral("%1 (%2)").arg(account_label, account.label), account.iban);
    add(pick("Notes", "Σημειώσεις"), or_dash(receipt.notes));
    // The simple receipt's own money form, whatever the language or currency.
    document.amount =
        DocumentAmount{pick("Amount", "Ποσό"), Cell::text(receipt_money(receipt.amount)), {}, {}};
    document.sheet_name = number;
    return document;
}

QString build_simple_receipt_pdf(const SimpleReceipt& receipt, const QString& destination) {
    require_pdf_writer();
    // Read once and used for both the number and the printed time, so the two agree even if the
    // clock moves on meanwhile.
    const QDateTime made = now();
    const QString base_number = simple_receipt_number(made);
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    const QString wanted = destination.isEmpty()
                               ? QDir(get_receipts_folder())
                                     .filePath(QStringLiteral("receipt_%1.pdf").arg(base_number))
                               : destination;
    // Receipts issued within one second share a time stamp; each still gets its own file
    // and its own number.
    const ReservedName name = reserve_name(wanted);
    // The number can be settled only after the name is reserved. Two receipts made at 14:30:05 on
    // 25 July 2026 get RC-20260725143005 and RC-20260725143005-2, in files with the same endings.
    // With a given destination, the ending depends on whether that name was taken.
    const QString number =
        name.number < 2 ? base_number : QStringLiteral("%1-%2").arg(base_number).arg(name.number);
    write_receipt(simple_receipt_document(receipt, owner, number, made), name);
    return name.path;
}

QString payment_receipt_pdf_number(int year, int sequence) {
    // Pads the sequence to four digits without cutting longer ones: 7 gives "0007", 12345 stays
    // "12345". The prefix is in Greek letters, which the file and sheet names swap for Latin "AP".
    return QStringLiteral("ΑΠ-%1-%2").arg(year).arg(sequence, 4, 10, QLatin1Char('0'));
}

std::optional<OwnerBankAccount> receipt_bank_account() {
    const QVector<OwnerBankAccount> accounts = get_owner_bank_accounts();
    if (accounts.isEmpty())
        return std::nullopt;
    // An unset or non-numeric setting reads as 0. When no account has the chosen id, for instance
    // because it was removed, the loop finds nothing and the first account is used.
    const qint64 chosen =
        get_setting(QString::fromLatin1(RECEIPT_ACCOUNT_KEY), QString()).toLongLong();
    for (const OwnerBankAccount& account : accounts)
        if (account.id == chosen)
            return account;
    return accounts.first();
}

Document payment_receipt_document(Connection& connection, const PaymentReceiptData& data,
                                  const QString& number, const QDateTime& made) {
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    const std::optional<OwnerBankAccount> account = receipt_bank_account();
    // An overpaid month prints as nothing due: a charge of 500.00 with 520.00 paid gives -2000
    // cents, raised to 0.
    const qint64 remaining = std::max<qint64>(remaining_after(connection, data), 0);

    Document document = receipt_frame(owner, pick("PAYMENT RECEIPT", "ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ"), made);
    QVector<DocumentField>& fields = document.fields;
    // Skips parts that are empty or only spaces, so no stray separator is printed, and gives the
    // dash when nothing is left.
    const auto joined = [](const QStringList& parts) {
        QStringList kept;
        for (const QString& part : parts)
            if (!part.trimmed().isEmpty())
                kept << part;
        return kept.isEmpty() ? kDash : kept.join(QStringLiteral(" · "));
    };
    const auto text = [](const QString& value) { return Cell::text(or_dash(value)); };
    const QString tax = pick("Tax no.", "ΑΦΜ");
    fields.append({pick("Receipt No.", "Αριθμός απόδειξης"), Cell::text(number)});
    fields.append(
        {pick("Landlord", "Εκμισθωτής"),
         Cell::text(joined({owner.name,
                            owner.tax_number.isEmpty() ? QString() : tax + ' ' + owner.tax_number,
                            owner.address}))});
    // Without an account the row is left out rather than printed with a dash.
    if (account)
        fields.append(
            {QStringLiteral("IBAN"),
             Cell::text(account->label.isEmpty() ? account->iban
                                                 : account->iban + QStringLiteral(" (") +
                                                       account->label + QStringLiteral(")"))});
    // The company name stands in only when the tenant has no full name; the two are not printed
    // together.
    const QString tenant = data.tenant_name.isEmpty() ? data.company_name : data.tenant_name;
    fields.append({pick("Tenant", "Μισθωτής"),
                   Cell::text(joined({tenant, data.tenant_tax_number.isEmpty()
                                                  ? QString()
                                                  : tax + ' ' + data.tenant_tax_number}))});
    fields.append({pick("Property", "Ακίνητο"),
                   Cell::text(joined({data.property_code, data.property_address}))});
    if (!data.declaration_number.isEmpty())
        fields.append({pick("Lease declaration no.", "Αριθμός δήλωσης μίσθωσης"),
                       Cell::text(data.declaration_number)});
    fields.append({pick("Month paid", "Μήνας μισθώματος"), month_or_text(data.payment_month)});
    fields.append({pick("Payment date", "Ημερομηνία πληρωμής"), date_or_text(data.payment_date)});
    // The stored code is translated for print. An empty code skips the translation so that `text`
    // can turn it into the dash.
    fields.append({pick("Payment method", "Τρόπος πληρωμής"),
                   text(data.payment_method.isEmpty() ? QString() : tr_text(data.payment_method))});
    fields.append({pick("Reference", "Αναφορά"), text(data.reference_number)});
    fields.append({pick("Still due for the month", "Υπόλοιπο μήνα μετά την πληρωμή"),
                   Cell::money_cents(remaining)});
    if (!data.notes.isEmpty())
        fields.append({pick("Notes", "Σημειώσεις"), Cell::text(data.notes)});
    // Figures and words come from the same amount, the words by way of whole cents, so the two
    // have to be changed together.
    document.amount =
        DocumentAmount{pick("Amount received", "Ποσό είσπραξης"), Cell::money(data.amount),
                       pick("In words", "Ολογράφως"), amount_in_words(to_cents(data.amount))};
    // The number is copied first because replace() changes the string it is called on, and
    // `number` still has its Greek letters on the receipt itself.
    document.sheet_name = QString(number).replace(QStringLiteral("ΑΠ"), QStringLiteral("AP"));
    return document;
}

QString build_payment_receipt_pdf(qint64 payment_id) {
    require_pdf_writer();
    // Read before the transaction opens, so an unknown payment throws before any number is looked
    // up or given.
    const PaymentReceiptData data = get_payment_receipt_data(payment_id);
    const QString folder = get_receipts_folder();
    Connection connection = get_connection();
    // Spans finding the number, choosing the next one, writing the PDF and storing its file name.
    // Nothing is committed until the PDF is on disk.
    Transaction transaction(connection);
    QString number;
    QString stored_file;
    {
        // The enclosing block ends this statement before the same table is written to below.
        Statement row(connection, QStringLiteral("SELECT receipt_number, file_name FROM "
                                                 "payment_receipts WHERE payment_id = ?"));
        row.bind(1, payment_id);
        // No row means a first issue. A row whose file name is empty or whose file has gone keeps
        // its number and gets a new PDF.
        if (row.step()) {
            number = row.text(0);
            // Accepted below only as a bare file name: "old/a.pdf" differs from its own fileName()
            // "a.pdf", so it is not looked up and a new file is written instead.
            stored_file = row.text(1);
        }
    }
    // A reprint of a receipt whose file is still there is that file.
    if (!number.isEmpty() && !stored_file.isEmpty() &&
        QFileInfo(stored_file).fileName() == stored_file &&
        QFileInfo(QDir(folder).filePath(stored_file)).isFile())
        return QDir(folder).absoluteFilePath(stored_file);
    if (number.isEmpty()) {
        // The year of issue, not of the payment: a December 2025 payment first issued in January
        // 2026 is numbered in the 2026 sequence.
        const int year = today().year();
        // One above the highest of that year, so gaps are not filled: after 12 comes 13, and a
        // year without receipts starts at 0 + 1 = 1.
        const int sequence = connection
                                 .scalar(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 "
                                                        "FROM payment_receipts WHERE "
                                                        "receipt_year = ?"),
                                         {year})
                                 .toInt();
        number = payment_receipt_pdf_number(year, sequence);
        // file_name is left out here, because the final name is known only after reserve_name; the
        // UPDATE below fills it in.
        connection.run(QStringLiteral("INSERT INTO payment_receipts (payment_id, receipt_year, "
                                      "sequence, receipt_number, issued_at) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {payment_id, year, sequence, number, stamp_text(now())});
    }
    // The printed time is that of this PDF. When a lost file is made again it is later than
    // issued_at, which keeps the first issue.
    const Document document = payment_receipt_document(connection, data, number, now());
    // The number in Latin letters in the file name, which every system and archive keeps.
    const QString stem = QStringLiteral("receipt_") +
                         QString(number).replace(QStringLiteral("ΑΠ"), QStringLiteral("AP"));
    // If the name is taken, only the file gets an ending: receipt_AP-2026-0007-2.pdf still carries
    // the number ΑΠ-2026-0007, unlike a simple receipt.
    const ReservedName name = reserve_name(QDir(folder).filePath(stem + QStringLiteral(".pdf")));
    // Comes before the UPDATE and the commit, so a failed write leaves through the exception with
    // the number uncommitted.
    write_receipt(document, name);
    try {
        // Stores the name without its folder; a reprint looks for it in whatever the receipts
        // folder is then.
        connection.run(
            QStringLiteral("UPDATE payment_receipts SET file_name = ? WHERE payment_id = ?"),
            {QFileInfo(name.path).fileName(), payment_id});
        transaction.commit();
    } catch (...) {
        // A receipt whose number was not kept is no receipt: its file goes.
        QFile::remove(name.path);
        throw;
    }
    return name.path;
}

std::vector<IssuedReceipt> issued_payment_receipts() {
    Connection connection = get_connection();
    // The left joins keep receipts whose payment, contract or tenant is gone; their columns come
    // back null and are replaced below. Sorting uses year and sequence because issued_at is
    // day-first text, which does not sort by time.
    Statement row(connection,
                  QStringLiteral("SELECT r.payment_id, r.receipt_number, r.file_name, "
                                 "r.issued_at, t.full_name, t.company_name, p.payment_month, "
                                 "p.amount FROM payment_receipts r "
                                 "LEFT JOIN payments p ON p.id = r.payment_id "
                                 "LEFT JOIN contracts c ON c.id = p.contract_id "
                                 "LEFT JOIN tenants t ON t.id = c.tenant_id "
                                 "ORDER BY r.receipt_year DESC, r.sequence DESC"));
    std::vector<IssuedReceipt> receipts;
    while (row.step()) {
        IssuedReceipt receipt;
        receipt.payment_id = row.is_null(0) ? 0 : row.integer(0);
        receipt.number = row.text(1);
        receipt.file_name = row.text(2);
        receipt.issued_at = row.text(3);
        const QString name = row.is_null(4) ? QString() : row.text(4);
        // Falls back to the company name when the full name is missing or empty, as the printed
        // receipt does; with neither, the tenant stays empty.
        receipt.tenant = name.isEmpty() && !row.is_null(5) ? row.text(5) : name;
        receipt.month = row.is_null(6) ? QString() : row.text(6);
        // A deleted payment shows an amount of 0, since the amount is read from the payment and
        // not from the receipt row.
        receipt.amount = row.is_null(7) ? 0.0 : row.real(7);
        receipts.push_back(std::move(receipt));
    }
    return receipts;
}

} // namespace core
