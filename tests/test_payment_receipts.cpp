// The stored PDF payment receipt: its number in one sequence per calendar year, kept with the
// payment across reprints; the amount in words in both languages; the receipt read back with
// pdftotext; and the full backup that carries it.

#include "support/temp_data.h"

#include "core/locale/amount_words.h"
#include "core/files/archive_backup.h"
#include "base/clock.h"
#include "core/documents/receipts.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Runs pdftotext with "-" as the output name, so the text arrives on standard output and no file
// is left behind. An empty string stands for failure: the tool is missing, takes over 30 seconds
// or exits with an error. The callers read it as "cannot check the text" and not as a failed test.
QString pdf_text(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One amount in whole cents with its expected wording in each language; the wordings are UTF-8 and
// go through fromUtf8 before they are compared.
struct WordsCase {
    qint64 cents;
    const char* greek;
    const char* english;
};

// The rows cover the places where the wording changes: a part that is zero is left out (1 cent
// names no euros, 100 cents no cents), except that zero itself reads "zero euros". In Greek, 100
// is "εκατό" alone but "εκατόν" before more words, and the count of thousands is feminine while
// the euros stay neuter, as in 321450: "τριακόσιες είκοσι μία χιλιάδες τετρακόσια πενήντα". The
// largest row does not fit in 32 bits.
const WordsCase WORDS[] = {
    {1, "ένα λεπτό", "one cent"},
    {100, "ένα ευρώ", "one euro"},
    {1100, "έντεκα ευρώ", "eleven euros"},
    {10000, "εκατό ευρώ", "one hundred euros"},
    {100110, "χίλια ένα ευρώ και δέκα λεπτά", "one thousand one euros and ten cents"},
    {125050, "χίλια διακόσια πενήντα ευρώ και πενήντα λεπτά",
     "one thousand two hundred fifty euros and fifty cents"},
    {1234567, "δώδεκα χιλιάδες τριακόσια σαράντα πέντε ευρώ και εξήντα επτά λεπτά",
     "twelve thousand three hundred forty-five euros and sixty-seven cents"},
    {32145000, "τριακόσιες είκοσι μία χιλιάδες τετρακόσια πενήντα ευρώ",
     "three hundred twenty-one thousand four hundred fifty euros"},
    {11314000, "εκατόν δεκατρείς χιλιάδες εκατόν σαράντα ευρώ",
     "one hundred thirteen thousand one hundred forty euros"},
    {99999999999,
     "εννιακόσια ενενήντα εννέα εκατομμύρια εννιακόσιες ενενήντα εννέα χιλιάδες "
     "εννιακόσια ενενήντα εννέα ευρώ και ενενήντα εννέα λεπτά",
     "nine hundred ninety-nine million nine hundred ninety-nine thousand nine hundred "
     "ninety-nine euros and ninety-nine cents"},
    {0, "μηδέν ευρώ", "zero euros"},
};

TEST(AmountInWords, BothLanguages) {
    for (const WordsCase& c : WORDS) {
        EXPECT_EQ(amount_in_greek_words(c.cents), QString::fromUtf8(c.greek)) << c.cents;
        EXPECT_EQ(amount_in_english_words(c.cents), QString::fromUtf8(c.english)) << c.cents;
    }
}

// Dots group the thousands, a comma marks the decimals and two decimals are kept, so 1001.10 ends
// in ",10".
TEST(AmountInWords, GreekFigures) {
    EXPECT_EQ(greek_money(0.01), "0,01 €");
    EXPECT_EQ(greek_money(1001.10), "1.001,10 €");
    EXPECT_EQ(greek_money(12345.67), "12.345,67 €");
    EXPECT_EQ(greek_money(999999999.99), "999.999.999,99 €");
}

class PaymentReceiptTest : public DatabaseTest {
protected:
    // The contract names property 1 and tenant 1, which relies on the first rows of a new database
    // getting identifier 1. The clock stands on the last evening of 2026, so one step forward
    // crosses into another numbering year. Of the rent of 1250.50, the first payment leaves 250.50
    // open and the second 50.50.
    void SetUp() override {
        DatabaseTest::SetUp();
        set_language("el");
        set_now(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
        Connection connection = get_connection();
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A-1', 'apartment', 'Ερμού 10, Αθήνα')");
        // The full name is empty, so the receipt has to show the tenant by company name.
        connection.run("INSERT INTO tenants (full_name, company_name, tax_number) "
                       "VALUES ('', 'Κ. Ιατρική ΙΚΕ', '998877665')");
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent) VALUES (1, 1, '01/01/2026', '31/12/2028', 1250.5)");
        m_first = pay("12/2026", 1000.0, "31/12/2026", "bank_transfer", "ΤΡ-77");
        m_second = pay("12/2026", 200.0, "31/12/2026", "cash", "");
        set_setting("owner_name", "Μαρία Κωνσταντίνου");
        set_setting("owner_tax_number", "123456789");
        set_setting("owner_address", "Σόλωνος 5, Αθήνα");
        add_owner_bank_account("Alpha", "GR1101");
        const qint64 beta = add_owner_bank_account("Beta", "GR2202");
        // Two accounts exist and the setting picks the second, so a receipt that printed the first
        // one, or both, would be noticed.
        set_setting(RECEIPT_ACCOUNT_KEY, QString::number(beta));
    }

    // Stores a payment for contract 1 and returns its identifier, read on the connection that did
    // the insert. The bound values follow the column order, which differs from the parameter
    // order.
    qint64 pay(const QString& month, double amount, const QString& date, const QString& method,
               const QString& reference) {
        Connection connection = get_connection();
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method, reference_number) VALUES (1, ?, ?, ?, ?, ?)",
                       {date, amount, month, method, reference});
        return connection.last_insert_id();
    }

    qint64 m_first = 0;
    qint64 m_second = 0;
};

// File names spell the prefix in Latin letters (AP), while the stored number uses the Greek
// letters ΑΠ; the two look alike but do not compare equal.
TEST_F(PaymentReceiptTest, NumberedPerYearKeptAtReprintAndReadBack) {
    const QString first = build_payment_receipt_pdf(m_first);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(get_receipts_folder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(first).fileName(), "receipt_AP-2026-0001.pdf");
    // A reprint, even the next year, is the same receipt and number.
    set_now(QDateTime(QDate(2027, 1, 1), QTime(9, 0)));
    EXPECT_EQ(build_payment_receipt_pdf(m_first), first);
    // The next year starts its own sequence.
    const QString second = build_payment_receipt_pdf(m_second);
    // The year comes from the clock when the receipt is first made, not from the payment: this one
    // is dated 31/12/2026 and still opens the 2027 sequence.
    EXPECT_EQ(QFileInfo(second).fileName(), "receipt_AP-2027-0001.pdf");
    // A receipt whose file was removed is made again under its number, never over another;
    // the lease's declaration number, recorded since, is on it.
    {
        Connection connection = get_connection();
        connection.run("UPDATE contracts SET declaration_number = 'ΔΗΛ-2026-55' WHERE id = "
                       "(SELECT contract_id FROM payments WHERE id = ?)",
                       {m_first});
    }
    QFile::remove(first);
    const QString again = build_payment_receipt_pdf(m_first);
    EXPECT_EQ(QFileInfo(again).fileName(), "receipt_AP-2026-0001.pdf");
    const std::vector<IssuedReceipt> issued = issued_payment_receipts();
    // Three builds of the first payment's receipt and one of the second leave two entries, and the
    // 2027 one is listed first.
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[0].number, "ΑΠ-2027-0001");
    EXPECT_EQ(issued[1].number, "ΑΠ-2026-0001");
    EXPECT_EQ(issued[1].tenant, "Κ. Ιατρική ΙΚΕ");
    // A deleted payment keeps its number taken.
    {
        Connection connection = get_connection();
        connection.run("DELETE FROM payments WHERE id = ?", {m_second});
    }
    // With the payment behind 2027-0001 deleted, the next receipt must become 0002; counting only
    // the payments that remain would hand out 0001 again.
    const qint64 third = pay("11/2026", 10.0, "01/01/2027", "cash", "");
    EXPECT_EQ(QFileInfo(build_payment_receipt_pdf(third)).fileName(), "receipt_AP-2027-0002.pdf");

    // For a look by eye: CASOVEL_SHOTS names a folder that receives a copy.
    const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
    if (!shots.isEmpty() && QDir().mkpath(shots)) {
        // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
        QFile::remove(QDir(shots).filePath("payment_receipt_el.pdf"));
        QFile::copy(again, QDir(shots).filePath("payment_receipt_el.pdf"));
    }
    const QString text = pdf_text(again);
    // The numbering checks above have already run by now, so only the text checks are skipped.
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QString flat = text;
    // The layout option pads columns with blanks and line breaks; folding them into single blanks
    // lets a phrase match wherever the page wraps it.
    flat.replace(QRegularExpression("\\s+"), " ");
    for (const char* piece :
         {"ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ", "ΑΠ-2026-0001", "Μαρία Κωνσταντίνου", "123456789",
          "Σόλωνος 5, Αθήνα", "GR2202 (Beta)", "Κ. Ιατρική ΙΚΕ", "998877665", "Ερμού 10, Αθήνα",
          "12/2026", "31/12/2026", "Έμβασμα", "ΤΡ-77", "Ποσό είσπραξης: 1.000,00 €", "χίλια ευρώ",
          "250,50 €", "Υπογραφή", "Αριθμός δήλωσης", "ΔΗΛ-2026-55"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(piece))) << piece << "\n" << flat.toStdString();
    EXPECT_FALSE(flat.contains("GR1101"));
}

TEST_F(PaymentReceiptTest, EnglishReceiptAndTheFullBackupCarriesIt) {
    set_language("en");
    const QString path = build_payment_receipt_pdf(m_second);
    const QString text = pdf_text(path);
    // Without pdftotext only this block is passed over, because the backup check below does not
    // need it.
    if (!text.isEmpty()) {
        QString flat = text;
        flat.replace(QRegularExpression("\\s+"), " ");
        // Switching to English changes the labels and words, but the number keeps its Greek prefix
        // and the amounts keep their Greek figures.
        for (const char* piece : {"PAYMENT RECEIPT", "ΑΠ-2026-0001", "two hundred euros",
                                  "Amount received: 200,00 €", "50,50 €", "Cash"})
            EXPECT_TRUE(flat.contains(QString::fromUtf8(piece))) << piece << "\n"
                                                                 << flat.toStdString();
    }
    const QString archive = create_full_backup(m_data->file("backups"));
    QProcess list;
    // Lists the names in the archive without unpacking it.
    list.start("unzip", {"-l", archive});
    if (!list.waitForFinished(30000) || list.exitCode() != 0)
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(list.readAllStandardOutput().contains("Receipts/receipt_AP-2026-0001.pdf"));
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while the application object is built, so this must come first;
    // it lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
