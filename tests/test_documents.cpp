/*
 * Builds payment receipts and simple receipts from a small database and checks their typed
 * content, their numbers and file names, and what happens when they can't be written. Most tests
 * insert one payment with add_payment, turn it into a document with document_of and compare the
 * fields as "label=value" texts; others write the PDF and read it back with pdftotext where that
 * is installed. Language, clock and settings are shared state that the receipts read when they are
 * built, so a test sets them first. The last tests cover the font, the hand-over to the desktop
 * and pictures for viewing.
 */
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/platform/desktop.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/receipts.h"
#include "core/documents/report_export.h"
#include "core/files/files.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace core;

namespace {

// The tests fill this with designated initializers and name only what matters to them. Those must
// follow the order of declaration, so moving a field here can break the calls.
struct PaymentFixture {
    QString full_name = "Γιάννης Παπαδόπουλος";
    QString company_name;
    // Stored as a code; the receipt shows it in words, such as "Bank deposit".
    QString method = "bank_deposit";
    QString reference;
    QString notes;
    // More than the contract's monthly rent of 500, so by default nothing is left due for the
    // month.
    double amount = 518.0;
};

// Inserts a property, a tenant, a contract and one payment for 07/2026 in a single transaction,
// and returns the id of the payment.
qint64 add_payment(const PaymentFixture& f) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // The address holds an "&" on purpose: the receipt must show it unchanged.
    connection.run("INSERT INTO properties (code, property_type, address) VALUES (?, ?, ?)",
                   {"A-1", "apartment", "Ερμού 10 & Αθηνάς"});
    // Each id is read directly after its insert, because the next insert replaces it.
    const qint64 property = connection.last_insert_id();
    connection.run("INSERT INTO tenants (full_name, company_name, email) VALUES (?, ?, ?)",
                   {f.full_name, f.company_name, "t@example.com"});
    const qint64 tenant = connection.last_insert_id();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2028', 500)",
                   {property, tenant});
    const qint64 contract = connection.last_insert_id();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {contract, "05/07/2026", f.amount, "07/2026", f.method, f.reference, f.notes});
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

// A file that can't be opened is recorded as a failure, but the test goes on with an empty text.
// For a PDF only the beginning is readable this way.
QString read_text(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The text of a PDF as poppler reads it back; empty when pdftotext is not installed.
QString pdf_text(const QString& path) {
    // Callers take an empty text as the sign to skip, or to leave out, the checks on the printed
    // page.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return QString();
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each field of a document as "label=value", the value as the PDF shows it.
QStringList fields_of(const Document& document) {
    // The texts lose the kind of each value, so a test that cares whether a date is a date
    // compares the cell itself.
    QStringList out;
    for (const DocumentField& field : document.fields)
        out << field.label + "=" + cell_text(field.value);
    return out;
}

// Adds a known language and a fixed time to the database fixture.
class DocumentsTest : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_language("el");
        // The numbers and dates expected below come from this moment: "RC-20260725143005" for a
        // simple receipt and "25/07/2026 14:30" as the printed time.
        set_now(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 5)));
    }
    // Many tests end in English; this puts Greek back for whatever runs next.
    void TearDown() override { set_language("el"); }
    // Builds the document in memory with a receipt number given here, so no PDF is written. Each
    // call reads the payment again and so picks up changed rows, settings and language.
    Document document_of(qint64 payment_id) {
        Connection connection = get_connection();
        return payment_receipt_document(connection, get_payment_receipt_data(payment_id),
                                        "ΑΠ-2026-0007", now());
    }
};

} // namespace

TEST(ReceiptNumbers, NumberAndFileNameForms) {
    EXPECT_EQ(simple_receipt_number(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 5))),
              "RC-20260725143005");
    // Month, day and time parts of one digit are padded with a zero, which keeps the length the
    // same.
    EXPECT_EQ(simple_receipt_number(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              "RC-20260102030405");
    // The running number is padded to four digits but never cut: 7 becomes 0007, and 12345 stays
    // whole.
    EXPECT_EQ(payment_receipt_pdf_number(2026, 7), "ΑΠ-2026-0007");
    EXPECT_EQ(payment_receipt_pdf_number(2027, 12345), "ΑΠ-2027-12345");

    // Number 1 leaves the path alone, and from 2 on the number goes in front of the extension. The
    // last case has a dot only in the folder's name, which must not be taken for an extension.
    const struct {
        const char* path;
        int number;
        const char* numbered;
    } files[] = {{"/r/receipt_RC-1.pdf", 1, "/r/receipt_RC-1.pdf"},
                 {"/r/receipt_RC-1.pdf", 2, "/r/receipt_RC-1-2.pdf"},
                 {"/r/receipt_RC-1.pdf", 13, "/r/receipt_RC-1-13.pdf"},
                 {"/r.d/receipt", 3, "/r.d/receipt-3"}};
    for (const auto& c : files)
        EXPECT_EQ(numbered_file_path(c.path, c.number), c.numbered);
}

// The payment receipt's document holds every detail the landlord hands over, typed, in
// print order; the writer only renders it.
TEST_F(DocumentsTest, PaymentReceiptDocumentHoldsEveryFieldInOrder) {
    // 1250.50 against a rent of 500, so the field for the rest of the month must show zero and not
    // a negative amount.
    const qint64 id = add_payment({.reference = "ΑΒ-77", .amount = 1250.5});
    {
        // The block ends the connection's life before the settings and the document are handled
        // below.
        Connection connection = get_connection();
        connection.run("UPDATE tenants SET tax_number = '998877665'");
        // The blanks around the number are there to be trimmed: the receipt shows "ΔΗΛ-55".
        connection.run("UPDATE contracts SET declaration_number = ' ΔΗΛ-55 '");
        // A later payment of the same month does not count: what the receipt says is left is
        // what was left after this payment, at every reprint.
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) SELECT contract_id, '01/07/2026', 100, '07/2026', 'cash' "
                       "FROM payments WHERE id = ?",
                       {id});
    }
    set_setting("owner_name", "Μαρία Κωνσταντίνου");
    set_setting("owner_tax_number", "123456789");
    set_setting("owner_address", "Σόλωνος 5");
    add_owner_bank_account("Alpha", "GR1101");
    const qint64 beta = add_owner_bank_account("Beta", "GR2202");
    // The setting holds the id of an account as text. It picks Beta, so Alpha's number must not
    // appear although it was added first.
    set_setting(RECEIPT_ACCOUNT_KEY, QString::number(beta));

    const Document document = document_of(id);
    EXPECT_EQ(document.orientation, PageOrientation::Portrait);
    EXPECT_EQ(document.issuer, "Μαρία Κωνσταντίνου");
    EXPECT_EQ(document.issuer_details, "ΑΦΜ: 123456789 — Σόλωνος 5");
    EXPECT_EQ(document.title, "ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ");
    // The time the receipt is made, taken from the clock; the day of the payment is a field of its
    // own.
    EXPECT_EQ(document.lines, QStringList{"25/07/2026 14:30"});
    EXPECT_TRUE(document.tables.isEmpty());
    // The whole list is compared, so a field that is added, missing or moved fails here. There is
    // no field for notes, since this payment has none.
    EXPECT_EQ(fields_of(document),
              QStringList({"Αριθμός απόδειξης=ΑΠ-2026-0007",
                           "Εκμισθωτής=Μαρία Κωνσταντίνου · ΑΦΜ 123456789 · Σόλωνος 5",
                           "IBAN=GR2202 (Beta)", "Μισθωτής=Γιάννης Παπαδόπουλος · ΑΦΜ 998877665",
                           "Ακίνητο=A-1 · Ερμού 10 & Αθηνάς", "Αριθμός δήλωσης μίσθωσης=ΔΗΛ-55",
                           "Μήνας μισθώματος=07/2026", "Ημερομηνία πληρωμής=05/07/2026",
                           "Τρόπος πληρωμής=Τραπεζική κατάθεση", "Αναφορά=ΑΒ-77",
                           "Υπόλοιπο μήνα μετά την πληρωμή=0,00 €"}));
    // Typed values: the month, the date and the money are values, not texts.
    EXPECT_EQ(document.fields[6].value, Cell::month(QDate(2026, 7, 1)));
    // The fields are found by position: 6 is the month, 7 the date and 10 the rest due. A new
    // field further up shifts these numbers.
    EXPECT_EQ(document.fields[7].value, Cell::date(QDate(2026, 7, 5)));
    EXPECT_EQ(document.fields[10].value, Cell::money_cents(0));
    // An assertion, because the lines below read the optional amount and would be undefined
    // without one.
    ASSERT_TRUE(document.amount.has_value());
    EXPECT_EQ(document.amount->label, "Ποσό είσπραξης");
    // The full sum received, 1250.50 as 125050 cents, although the rent is only 500.
    EXPECT_EQ(document.amount->value, Cell::money_cents(125050));
    EXPECT_EQ(document.amount->words_label, "Ολογράφως");
    EXPECT_EQ(document.amount->words, "χίλια διακόσια πενήντα ευρώ και πενήντα λεπτά");
    EXPECT_EQ(document.signature, "Υπογραφή");

    // A payment short of the month's rent leaves the rest due; one beyond it leaves nothing.
    const struct {
        double amount;
        // What is left of the rent of 500, in cents: 499.99 leaves exactly 1, which shows that no
        // rounding hides a cent.
        qint64 due_cents;
    } cases[] = {{300.0, 20000}, {499.99, 1}, {500.0, 0}, {1000.0, 0}};
    // The 100 in cash is dated 01/07, before this payment's 05/07, yet it does not count because
    // it was entered afterwards. If it did, 300 would leave 10000 cents due instead of 20000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        {
            // Changes the same payment in its own block, so that the connection is gone before
            // document_of opens another.
            Connection connection = get_connection();
            connection.run("UPDATE payments SET amount = ? WHERE id = ?", {c.amount, id});
        }
        EXPECT_EQ(document_of(id).fields[10].value, Cell::money_cents(c.due_cents));
    }
}

TEST_F(DocumentsTest, PaymentReceiptTextsFollowTheLanguage) {
    const qint64 id = add_payment({});
    // Set after the payment is stored: the language matters when the document is built, not when
    // the data is entered.
    set_language("en");
    const Document document = document_of(id);
    EXPECT_EQ(document.title, "PAYMENT RECEIPT");
    EXPECT_EQ(document.issuer, "—");
    EXPECT_EQ(document.issuer_details, "");
    const QStringList fields = fields_of(document);
    // Labels and the method follow the language. The receipt number and the amount's form stay the
    // same, and a missing reference shows as a dash.
    for (const char* piece :
         {"Receipt No.=ΑΠ-2026-0007", "Payment method=Bank deposit", "Reference=—",
          "Month paid=07/2026", "Still due for the month=0,00 €"})
        EXPECT_TRUE(fields.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_EQ(document.amount->label, "Amount received");
    // The payment receipt writes a comma before the cents in English too, unlike the simple
    // receipt's "1,234.50 €".
    EXPECT_EQ(cell_text(document.amount->value), "518,00 €");
    EXPECT_EQ(document.amount->words, "five hundred eighteen euros");
    EXPECT_EQ(document.signature, "Signature");
}

TEST_F(DocumentsTest, CompanyNameStandsInForAMissingFullName) {
    const qint64 id = add_payment({.full_name = "", .company_name = "Οδός ΑΕ"});
    // The stored data keeps the company name in a field of its own; the choice between the two
    // names is made when the document is built.
    EXPECT_EQ(get_payment_receipt_data(id).company_name, "Οδός ΑΕ");
    EXPECT_TRUE(fields_of(document_of(id)).contains("Μισθωτής=Οδός ΑΕ"));
}

TEST_F(DocumentsTest, UserTextIsShownLiterally) {
    // Holds tags, an ampersand and both kinds of quotation marks, which would vanish or change if
    // the writer read the notes as rich text.
    const QString notes = "<b>bold</b> & 'x' \"y\"";
    const qint64 id = add_payment({.notes = notes});
    // Notes come last, and their field exists only when there are some.
    EXPECT_EQ(document_of(id).fields.last().label, "Σημειώσεις");
    EXPECT_EQ(document_of(id).fields.last().value, Cell::text(notes));
    const QString text = pdf_text(build_payment_receipt_pdf(id));
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(notes)) << text.toStdString();
}

TEST_F(DocumentsTest, PaymentReceiptNamesTheOwnerFromTheSettings) {
    const qint64 id = add_payment({});
    // Without owner details a dash stands for the name and no line of details follows.
    EXPECT_EQ(document_of(id).issuer, "—");
    EXPECT_EQ(document_of(id).issuer_details, "");

    // The name again holds markup characters, which must reach the issuer line unchanged in both
    // languages.
    set_setting("owner_name", "Μαρία <Κ> & Σία");
    set_setting("owner_tax_number", "123456789");
    set_setting("owner_address", "Ερμού 1, Αθήνα");
    const struct {
        const char* language;
        const char* details;
    } cases[] = {{"el", "ΑΦΜ: 123456789 — Ερμού 1, Αθήνα"},
                 {"en", "Tax no.: 123456789 — Ερμού 1, Αθήνα"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        set_language(c.language);
        const Document document = document_of(id);
        EXPECT_EQ(document.issuer, "Μαρία <Κ> & Σία");
        EXPECT_EQ(document.issuer_details, QString::fromUtf8(c.details));
    }

    // A tax number alone still makes the line of details.
    set_language("el");
    // A setting that holds an empty text counts as not set, so the dash comes back for the name.
    set_setting("owner_name", "");
    set_setting("owner_address", "");
    EXPECT_EQ(document_of(id).issuer, "—");
    EXPECT_EQ(document_of(id).issuer_details, "ΑΦΜ: 123456789");
}

TEST_F(DocumentsTest, MissingPaymentIsReportedInTheInterfaceLanguage) {
    for (const auto& [language, message] :
         {std::pair{"el", "Η πληρωμή δεν βρέθηκε."}, std::pair{"en", "Payment not found."}}) {
        set_language(language);
        // Caught by hand because EXPECT_THROW checks only the type, and the message matters here.
        try {
            // The database of this test has no payments, so no id can match.
            build_payment_receipt_pdf(999);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), message);
        }
    }
    // Hidden files are listed too, so a temporary file left under a hidden name would be noticed.
    EXPECT_TRUE(QDir(get_receipts_folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Receipts that cannot be written say so in the interface language, with the file.
TEST_F(DocumentsTest, WritingFailuresAreInTheInterfaceLanguage) {
    // An ordinary file takes the name that the receipt's folder would need, so the folder cannot
    // be made.
    QFile blocker(m_data->file("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString under_a_file = m_data->file("not_a_folder/receipt.pdf");
    const struct {
        const char* language;
        // Only the beginning of the message is fixed: the sentence and the folder's path. What
        // follows may differ between systems.
        QString starts;
    } cases[] = {
        {"el", "Δεν ήταν δυνατή η δημιουργία του φακέλου:\n" +
                   QDir::toNativeSeparators(m_data->file("not_a_folder"))},
        {"en", "The folder could not be created:\n" +
                   QDir::toNativeSeparators(m_data->file("not_a_folder"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        set_language(c.language);
        try {
            build_simple_receipt_pdf({.description = "Ρεύμα", .amount = 5}, under_a_file);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            // The message travels as UTF-8 bytes in the exception, and Greek text has to be
            // decoded before it is compared.
            const QString text = QString::fromUtf8(failure.what());
            EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
        }
    }
}

// A payment receipt that cannot be written gives no number away and leaves no file.
TEST_F(DocumentsTest, UnwrittenPaymentReceiptKeepsNoNumber) {
    const qint64 id = add_payment({});
    const QString receipts = get_receipts_folder();
    // The receipts folder is replaced by a file of the same name, so that writing into it must
    // fail.
    ASSERT_TRUE(QDir(receipts).removeRecursively());
    {
        // The block closes the file again before the receipt is tried and before the file is
        // removed.
        QFile in_the_way(receipts);
        ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    }
    EXPECT_THROW(build_payment_receipt_pdf(id), std::runtime_error);
    Connection connection = get_connection();
    // The failed attempt must leave no row behind, or its number would be used up.
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM payment_receipts").toInt(), 0);
    ASSERT_TRUE(QFile::remove(receipts));
    // Once the way is clear the same payment gets number 1, so the failure left no gap. In the
    // file name the Greek prefix "ΑΠ" becomes the Latin "AP".
    EXPECT_EQ(QFileInfo(build_payment_receipt_pdf(id)).fileName(), "receipt_AP-2026-0001.pdf");
    // One file in all, hidden ones included, so nothing remains of a half-written receipt.
    EXPECT_EQ(QDir(receipts).entryList(QDir::Files | QDir::Hidden),
              QStringList{"receipt_AP-2026-0001.pdf"});
}

TEST_F(DocumentsTest, AmountIsWrittenTheSameWayInEveryLanguageAndCurrency) {
    for (const char* language : {"el", "en"}) {
        // The currency setting must make no difference: with USD stored, the receipt still shows
        // the euro sign.
        for (const char* currency : {"EUR", "USD"}) {
            SCOPED_TRACE(std::string(language) + " " + currency);
            set_language(language);
            set_setting("currency", currency);
            const Document document =
                simple_receipt_document({.amount = 1234.5}, {}, "RC-1", now());
            ASSERT_TRUE(document.amount.has_value());
            // Simple receipts use a comma for thousands and a point for cents in both languages.
            EXPECT_EQ(cell_text(document.amount->value), "1,234.50 €");
            EXPECT_EQ(receipt_money(1234.5), "1,234.50 €");
        }
    }
    EXPECT_EQ(receipt_money(0), "0.00 €");
}

// The dash between tax number and address appears only when both are there. With one of them
// missing the other stands alone, and with neither the line is empty.
TEST_F(DocumentsTest, OwnerSubtitleLeavesOutEmptyParts) {
    const struct {
        const char* language;
        const char* tax;
        const char* address;
        const char* subtitle;
    } cases[] = {{"el", "123456789", "Ερμού 1", "ΑΦΜ: 123456789 — Ερμού 1"},
                 {"el", "123456789", "", "ΑΦΜ: 123456789"},
                 {"en", "123456789", "Ερμού 1", "Tax no.: 123456789 — Ερμού 1"},
                 {"el", "", "Ερμού 1", "Ερμού 1"},
                 {"en", "", "", ""}};
    for (const auto& c : cases) {
        set_language(c.language);
        set_setting("owner_tax_number", QString::fromUtf8(c.tax));
        set_setting("owner_address", QString::fromUtf8(c.address));
        EXPECT_EQ(owner_subtitle(get_owner_receipt_info()), QString::fromUtf8(c.subtitle));
    }
}

TEST_F(DocumentsTest, SimpleReceiptRowsKeepTheirOrder) {
    add_owner_bank_account("Alpha", "GR11");
    add_owner_bank_account("Beta", "GR22");
    // Read after both accounts are added, since the owner's details are a copy made at this point.
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    ASSERT_EQ(owner.bank_accounts.size(), 2);

    // The date is deliberately no date: whatever text is given must be printed as it is.
    const SimpleReceipt full{.description = "Ρεύμα",
                             .amount = 10,
                             .receipt_date = "κάποια μέρα",
                             .tenant_name = "Γιάννης",
                             .property_label = "A-1 - Ερμού 10",
                             .notes = "σημ"};
    const Document document = simple_receipt_document(full, owner, "RC-1", now());
    // The accounts get one row each, in the order they were added, between the description and the
    // notes.
    EXPECT_EQ(fields_of(document),
              QStringList({"Κωδικός απόδειξης=RC-1", "Ημερομηνία=κάποια μέρα",
                           "Παραλήφθηκε από=Γιάννης", "Ακίνητο=A-1 - Ερμού 10", "Περιγραφή=Ρεύμα",
                           "Τραπεζικός λογαριασμός (Alpha)=GR11",
                           "Τραπεζικός λογαριασμός (Beta)=GR22", "Σημειώσεις=σημ"}));
    EXPECT_EQ(document.orientation, PageOrientation::Portrait);
    EXPECT_EQ(document.title, "ΑΠΟΔΕΙΞΗ");
    EXPECT_EQ(document.amount->label, "Ποσό");
    // Only the payment receipt spells the amount out in words.
    EXPECT_TRUE(document.amount->words.isEmpty());
    set_language("en");
    // With almost nothing given, the sender, description and notes keep their rows with a dash,
    // while the property and the bank accounts lose theirs altogether.
    EXPECT_EQ(fields_of(simple_receipt_document({.receipt_date = "01/08/2026"}, {}, "RC-2", now())),
              QStringList({"Reference=RC-2", "Date=01/08/2026", "Received from=—", "Description=—",
                           "Notes=—"}));
}

TEST_F(DocumentsTest, SimpleReceiptPdfReadsBack) {
    // Tags in the owner's name must be printed as typed, not turned into bold text.
    set_setting("owner_name", "Μαρία <b>Κ</b>");
    set_setting("owner_tax_number", "123456789");
    set_setting("currency", "USD");
    add_owner_bank_account("Alpha", "GR1101");
    add_owner_bank_account("Beta", "GR2202");
    const QString path = build_simple_receipt_pdf({.description = "Αναδρομή ρεύματος",
                                                   .amount = 1234.5,
                                                   .receipt_date = "25/07/2026",
                                                   .tenant_name = "Γιάννης Παπαδόπουλος",
                                                   .property_label = "",
                                                   .notes = ""});
    // Without a destination the file goes to the receipts folder, and the returned path is
    // absolute.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(get_receipts_folder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), "receipt_RC-20260725143005.pdf");
    EXPECT_TRUE(read_text(path).startsWith("%PDF"));
    // For a look by eye: CASOVEL_SHOTS names a folder that receives a copy.
    const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
    if (!shots.isEmpty() && QDir().mkpath(shots)) {
        // QFile::copy does not overwrite, so the copy of an earlier run is removed first.
        QFile::remove(QDir(shots).filePath("simple_receipt_el.pdf"));
        QFile::copy(path, QDir(shots).filePath("simple_receipt_el.pdf"));
    }

    const QString text = pdf_text(path);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Pieces short enough to stay on one printed line are looked for one by one, because the
    // layout puts varying blanks between them.
    for (const char* piece :
         {"Μαρία <b>Κ</b>", "123456789", "ΑΠΟΔΕΙΞΗ", "25/07/2026 14:30", "Κωδικός απόδειξης",
          "RC-20260725143005", "Παραλήφθηκε από", "Γιάννης Παπαδόπουλος", "Περιγραφή",
          "Αναδρομή ρεύματος", "Ποσό: 1,234.50 €", "Υπογραφή", "_________________________"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece;
    // The property was given as an empty text, so not even its label may be printed.
    EXPECT_FALSE(text.contains("Ακίνητο"));
    QStringList lines;
    // The laid-out text is padded with blanks, which are cut so that whole lines can be compared.
    for (const QString& line : text.split('\n'))
        lines << line.trimmed();
    EXPECT_TRUE(lines.contains("ΑΦΜ: 123456789")) << "the subtitle is the tax number alone";
    // A long label wraps inside its cell, so the rows are found by their pieces.
    EXPECT_EQ(text.count("Τραπεζικός λογαριασμός"), 2);
    // Position in the text stands for order on the page, so Alpha has to come before Beta.
    EXPECT_GT(text.indexOf("(Beta)"), text.indexOf("(Alpha)"));
    // A text that is not found has position -1, which would satisfy the line above, so Alpha is
    // checked to be there at all.
    EXPECT_GE(text.indexOf("(Alpha)"), 0);
    EXPECT_GT(text.indexOf("GR2202"), text.indexOf("GR1101"));
}

TEST_F(DocumentsTest, ReceiptsWithinOneSecondEachKeepTheirFile) {
    // The clock stands still in these tests, so all three receipts get the same number and only
    // the suffix can tell them apart.
    const SimpleReceipt receipt{.description = "Κοινόχρηστα", .amount = 20};
    const QString first = build_simple_receipt_pdf(receipt);
    const QString second = build_simple_receipt_pdf(receipt);
    const QString third = build_simple_receipt_pdf(receipt);
    EXPECT_EQ(QFileInfo(first).fileName(), "receipt_RC-20260725143005.pdf");
    EXPECT_EQ(QFileInfo(second).fileName(), "receipt_RC-20260725143005-2.pdf");
    EXPECT_EQ(QFileInfo(third).fileName(), "receipt_RC-20260725143005-3.pdf");
    EXPECT_EQ(QDir(get_receipts_folder()).entryList(QDir::Files).size(), 3);

    // The suffix belongs to the receipt's number as well, so the printed number and the file name
    // agree.
    const QString text = pdf_text(second);
    if (!text.isEmpty())
        EXPECT_TRUE(text.contains("RC-20260725143005-2"));

    // A destination the caller chose is never overwritten either; missing folders appear.
    const QString chosen = m_data->file("deep/folder/mine.pdf");
    // The folders deep and folder do not exist yet, and building the receipt has to create them.
    EXPECT_EQ(build_simple_receipt_pdf(receipt, chosen), QFileInfo(chosen).absoluteFilePath());
    EXPECT_EQ(QFileInfo(build_simple_receipt_pdf(receipt, chosen)).fileName(), "mine-2.pdf");
}

TEST_F(DocumentsTest, LongNotesFlowOntoFurtherPages) {
    set_language("en");
    QStringList notes;
    // Ninety short lines, more than one page can hold.
    for (int line = 1; line <= 90; ++line)
        notes << QString("line %1").arg(line);
    const QString path = build_simple_receipt_pdf(
        {.description = "Back-charge", .amount = 5, .notes = notes.join('\n')});
    const QString text = pdf_text(path);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends a page with a form feed, so two of them mean two pages.
    EXPECT_GE(text.count(QChar(0x0C)), 2) << "more than one page";
    // The first and last line of the notes, and the amount and signature, show that nothing was
    // cut off at the page break.
    for (const char* piece :
         {"RECEIPT", "Received from", "line 1", "line 90", "Amount: 5.00 €", "Signature"})
        EXPECT_TRUE(text.contains(piece)) << piece;
}

// Notes of every length around the end of the first page: wherever the page ends, the
// signature line and its label are read back from one page, and from that page only.
TEST_F(DocumentsTest, SignatureLineAndLabelShareAPage) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Counts the receipts whose signature landed after the first page, to show that the range of
    // lengths really crosses the page's end.
    int further = 0;
    // One line more in each round moves the end of the notes step by step past the bottom of the
    // page.
    for (int lines = 15; lines <= 40; ++lines) {
        SCOPED_TRACE(lines);
        QStringList notes;
        for (int line = 1; line <= lines; ++line)
            notes << QString("σημείωση %1").arg(line);
        const QString path = build_simple_receipt_pdf(
            {.description = "Κοινόχρηστα", .amount = 5, .notes = notes.join('\n')});
        QList<int> line_pages;
        QList<int> label_pages;
        // Splitting at the form feeds gives one text per page, plus an empty one after the last,
        // which matches neither search.
        const QStringList pages = pdf_text(path).split(QChar(0x0C));
        for (int page = 0; page < pages.size(); ++page) {
            if (pages[page].contains("_________________________"))
                line_pages << page;
            if (pages[page].contains("Υπογραφή"))
                label_pages << page;
        }
        EXPECT_EQ(line_pages.size(), 1);
        // Comparing the lists checks both at once: the same page, and neither part printed twice.
        EXPECT_EQ(line_pages, label_pages);
        // Page numbers count from 0 here, so anything above 0 is a further page.
        if (!label_pages.isEmpty() && label_pages.first() > 0)
            ++further;
    }
    // If every receipt fitted on one page, the comparisons above would prove nothing about page
    // breaks. A change to the layout may call for other lengths in the loop.
    EXPECT_GT(further, 0) << "some receipts ran onto a further page";
}

TEST_F(DocumentsTest, GreekFontIsRegistered) {
    if (!QFileInfo::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // Asked twice, since a second call must give the same family as the first.
    EXPECT_EQ(report_pdf_font_family(), "DejaVu Sans");
    EXPECT_EQ(report_pdf_font_family(), "DejaVu Sans");
    // QFontInfo tells which font is really used. A family that was not available would be replaced
    // by another and show up here.
    EXPECT_EQ(QFontInfo(QFont(report_pdf_font_family())).family(), "DejaVu Sans");
}

TEST_F(DocumentsTest, DesktopIsAskedThroughTheDialogService) {
    // The fake records what it is asked to open and print, so no program is started.
    testing_support::FakeDialogs dialogs;
    const QString file = m_data->file("receipt.pdf");
    EXPECT_TRUE(ui::open_document(dialogs, file));
    ASSERT_EQ(dialogs.opened.size(), 1);
    // The file reaches the desktop as a local URL with an absolute path.
    EXPECT_EQ(dialogs.opened[0], QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    EXPECT_TRUE(dialogs.printed.isEmpty());

    // A path relative to the current folder must be made absolute before it is passed on for
    // printing.
    const QString relative = QDir::current().relativeFilePath(file);
    ui::print_document(dialogs, relative);
    EXPECT_EQ(dialogs.printed, QStringList({QFileInfo(file).absoluteFilePath()}));
    // Makes the fake refuse, to check that the refusal comes back to the caller.
    dialogs.open_url_result = false;
    EXPECT_FALSE(ui::open_document(dialogs, file));
}

// With CASOVEL_SHOTS set: the payment receipt with the owner's details in Greek and English,
// its first page drawn by poppler (pdftoppm) as PNG files in that folder.
TEST_F(DocumentsTest, RenderPaymentReceiptForTheEye) {
    // This test is for looking at, so without a folder to draw into it is skipped.
    const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "CASOVEL_SHOTS is not set";
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QDir().mkpath(folder);
    set_setting("owner_name", "Μαρία Κωνσταντίνου");
    set_setting("owner_tax_number", "123456789");
    set_setting("owner_address", "Ερμού 1, 10563 Αθήνα");
    add_owner_bank_account("Alpha Bank", "GR1601101250000000012300695");
    const qint64 id = add_payment({.reference = "ΤΡ-4471", .notes = "Μέρος του Ιουλίου"});
    for (const char* language : {"el", "en"}) {
        set_language(language);
        // Made again, in this language, once its file is gone.
        const QString pdf = build_payment_receipt_pdf(id);
        // With -singlefile pdftoppm adds only ".png" to this name and no page number, which the
        // check below relies on.
        const QString stem = QDir(folder).filePath(QString("receipt_%1").arg(language));
        // One process object serves both drawings, so the first run has to finish before it is
        // started again.
        QProcess process;
        process.start("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, stem});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_TRUE(QFileInfo::exists(stem + ".png"));
        const QString simple = build_simple_receipt_pdf({.description = "Αναδρομή ρεύματος",
                                                         .amount = 42.5,
                                                         .receipt_date = "25/07/2026",
                                                         .tenant_name = "Γιάννης Παπαδόπουλος",
                                                         .property_label = "A-1 - Ερμού 10"});
        process.start("pdftoppm",
                      {"-png", "-r", "60", "-singlefile", simple,
                       QDir(folder).filePath(QString("simple_receipt_%1").arg(language))});
        ASSERT_TRUE(process.waitForFinished(30000));
        // Only the payment receipt is removed. The simple receipt of the next round takes the next
        // free name by itself.
        QFile::remove(pdf);
    }
}

int main(int argc, char** argv) {
    // Has to be set before the application object is made, because the platform is chosen then. It
    // lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and painting need an application object that lives as long as the tests, which is why
    // there is a main() here.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
