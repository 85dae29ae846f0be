#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/platform/desktop.h"
#include "base/clock.h"
#include "core/documents/receipts.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace core;

namespace {

struct PaymentFixture {
    QString full_name = "Γιάννης Παπαδόπουλος";
    QString company_name;
    QString method = "bank_deposit";
    QString reference;
    QString notes;
    double amount = 518.0;
};

qint64 add_payment(const PaymentFixture& f) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO properties (code, property_type, address) VALUES (?, ?, ?)",
                   {"A-1", "apartment", "Ερμού 10 & Αθηνάς"});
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

QString read_text(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The text of a PDF as poppler reads it back; empty when pdftotext is not installed.
QString pdf_text(const QString& path) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return QString();
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class DocumentsTest : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_language("el");
        set_now(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 5)));
    }
    void TearDown() override { set_language("el"); }
    QString html_of(qint64 payment_id) {
        return read_text(build_receipt_html(payment_id, m_data->file("receipt.html")));
    }
};

} // namespace

TEST(ReceiptNumbers, NumberAndFileNameForms) {
    const struct {
        qint64 id;
        const char* number;
    } payments[] = {{7, "PM-000007"}, {42, "PM-000042"}, {1234567, "PM-1234567"}};
    for (const auto& c : payments)
        EXPECT_EQ(payment_receipt_number(c.id), c.number);
    EXPECT_EQ(simple_receipt_number(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 5))),
              "RC-20260725143005");
    EXPECT_EQ(simple_receipt_number(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              "RC-20260102030405");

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

TEST_F(DocumentsTest, PaymentReceiptHasDefaultPlaceAndEveryRowInOrder) {
    const qint64 id = add_payment({.reference = "ΑΒ-77"});
    const QString path = build_receipt_html(id);
#ifdef Q_OS_UNIX
    const QString folder = QString("CasovelOne-%1").arg(::getuid());
#else
    const QString folder = "CasovelOne";
#endif
    const QString expected =
        QDir(QDir::tempPath())
            .filePath(QString("%1/receipt_%2.html").arg(folder, payment_receipt_number(id)));
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
    const QString html = read_text(path);
    QFile::remove(path);

    EXPECT_TRUE(html.startsWith("<!doctype html>"));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("<title>ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ</title>"));
    EXPECT_TRUE(html.contains(".amount{margin:28px 0;padding:22px;background:#eff6ff;"
                              "font-size:27px;font-weight:700;text-align:center}"));
    const QStringList in_order = {
        "<div class=\"brand\">CASOVELONE</div>",
        "<h1>ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ</h1>",
        "<div class=\"meta\">25/07/2026 14:30</div>",
        QString("<tr><th>Αριθμός απόδειξης</th><td>%1</td></tr>").arg(payment_receipt_number(id)),
        "<tr><th>Ημερομηνία πληρωμής</th><td>05/07/2026</td></tr>",
        "<tr><th>Ενοικιαστής</th><td>Γιάννης Παπαδόπουλος</td></tr>",
        "<tr><th>Ακίνητο</th><td>A-1 · Ερμού 10 &amp; Αθηνάς</td></tr>",
        "<tr><th>Μήνας πληρωμής</th><td>07/2026</td></tr>",
        "<tr><th>Τρόπος πληρωμής</th><td>Τραπεζική κατάθεση</td></tr>",
        "<tr><th>Αναφορά</th><td>ΑΒ-77</td></tr>",
        "<tr><th>Σημειώσεις</th><td>—</td></tr>",
        "<div class=\"amount\">Ποσό είσπραξης: 518.00 €</div>",
        "<div class=\"sign\">Υπογραφή</div>",
    };
    qsizetype at = 0;
    for (const QString& piece : in_order) {
        const qsizetype found = html.indexOf(piece, at);
        EXPECT_GE(found, at) << piece.toStdString();
        if (found >= 0)
            at = found;
    }
}

#ifdef Q_OS_UNIX
namespace {

// Points the system's temporary folder at `path` for as long as it lives.
class TemporaryFolderSwitch {
public:
    explicit TemporaryFolderSwitch(const QString& path) : m_previous(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderSwitch() {
        if (m_previous.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previous);
    }

private:
    QByteArray m_previous;
};

} // namespace

TEST_F(DocumentsTest, PaymentReceiptGoesIntoAPrivateFolderAndNeverThroughALink) {
    const qint64 id = add_payment({});
    const TemporaryFolderSwitch shared(m_data->file("shared tmp"));
    ASSERT_TRUE(QDir().mkpath(m_data->file("shared tmp")));
    const QString first = build_receipt_html(id);
    const QFileInfo folder(QFileInfo(first).absolutePath());
    EXPECT_EQ(folder.fileName(), QString("CasovelOne-%1").arg(::getuid()));
    EXPECT_EQ(folder.absolutePath(), QFileInfo(m_data->file("shared tmp")).absoluteFilePath());
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
              QFile::Permissions());

    // A link planted at the receipt's name: the receipt replaces the link, not its target.
    const QString victim = m_data->file("victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QFile::link(victim, first));
    EXPECT_EQ(build_receipt_html(id), first);
    EXPECT_EQ(read_text(victim), "keep me");
    EXPECT_FALSE(QFileInfo(first).isSymLink());
    EXPECT_TRUE(read_text(first).startsWith("<!doctype html>"));
    EXPECT_EQ(QDir(folder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(first).fileName()});
}

TEST_F(DocumentsTest, PaymentReceiptFolderThatIsALinkOrAnotherUsersIsRefused) {
    const qint64 id = add_payment({});
    const QString shared = m_data->file("shared tmp");
    const QString elsewhere = m_data->file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const TemporaryFolderSwitch use(shared);
    const QString folder = QDir(shared).filePath(QString("CasovelOne-%1").arg(::getuid()));

    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_THROW(build_receipt_html(id), std::runtime_error);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ASSERT_TRUE(QFile::remove(folder));

    // Another user's folder of that name; only a superuser can make one for the test.
    ASSERT_TRUE(QDir().mkdir(folder));
    if (::chown(QFile::encodeName(folder).constData(), ::getuid() + 1, ::getgid()) == 0) {
        try {
            build_receipt_html(id);
            ADD_FAILURE() << "wrote into another user's folder";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(folder));
        }
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
}
#endif

TEST_F(DocumentsTest, PaymentReceiptTextsFollowTheLanguage) {
    const qint64 id = add_payment({});
    set_language("en");
    const QString html = html_of(id);
    for (const char* piece :
         {"<h1>PAYMENT RECEIPT</h1>", "<th>Receipt No.</th>", "<th>Payment method</th>",
          "<td>Bank deposit</td>", "<th>Reference</th><td>—</td>", "Amount received: 518.00 €",
          "<div class=\"sign\">Signature</div>"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(piece))) << piece;
}

TEST_F(DocumentsTest, CompanyNameStandsInForAMissingFullName) {
    const qint64 id = add_payment({.full_name = "", .company_name = "Οδός ΑΕ"});
    EXPECT_EQ(get_payment_receipt_data(id).company_name, "Οδός ΑΕ");
    EXPECT_TRUE(html_of(id).contains("<th>Ενοικιαστής</th><td>Οδός ΑΕ</td>"));
}

TEST_F(DocumentsTest, UserTextIsShownLiterally) {
    const qint64 id = add_payment({.notes = "<b>bold</b> & 'x' \"y\""});
    const QString html = html_of(id);
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_TRUE(html.contains("&lt;b&gt;bold&lt;/b&gt; &amp; &#x27;x&#x27; &quot;y&quot;"));
    QTextDocument shown;
    shown.setHtml(html);
    EXPECT_TRUE(shown.toPlainText().contains("<b>bold</b> & 'x' \"y\""));
}

TEST_F(DocumentsTest, PaymentReceiptNamesTheOwnerFromTheSettings) {
    const qint64 id = add_payment({.notes = "<i>σημείωση</i>"});
    // Without owner details the receipt stays as it was: brand, then the title.
    EXPECT_TRUE(
        html_of(id).contains("<div class=\"brand\">CASOVELONE</div>\n<h1>ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ</h1>"));
    EXPECT_FALSE(html_of(id).contains("class=\"owner\""));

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
        const QString html = html_of(id);
        EXPECT_TRUE(html.contains("<div class=\"brand\">CASOVELONE</div>\n<div class=\"owner\">\n"
                                  "<div class=\"owner-name\">Μαρία &lt;Κ&gt; &amp; Σία</div>\n"
                                  "<div class=\"owner-details\">" +
                                  QString::fromUtf8(c.details) + "</div>\n</div>\n<h1>"))
            << html.toStdString();
        EXPECT_TRUE(html.contains("&lt;i&gt;σημείωση&lt;/i&gt;"));
        QTextDocument shown;
        shown.setHtml(html);
        EXPECT_TRUE(shown.toPlainText().contains("Μαρία <Κ> & Σία"));
    }

    // A tax number alone still makes the block, without a name line.
    set_language("el");
    set_setting("owner_name", "");
    set_setting("owner_address", "");
    EXPECT_TRUE(html_of(id).contains("<div class=\"owner\">\n"
                                     "<div class=\"owner-details\">ΑΦΜ: 123456789</div>\n</div>"));
}

TEST_F(DocumentsTest, MissingPaymentIsReportedInTheInterfaceLanguage) {
    for (const auto& [language, message] :
         {std::pair{"el", "Η πληρωμή δεν βρέθηκε."}, std::pair{"en", "Payment not found."}}) {
        set_language(language);
        try {
            build_receipt_html(999, m_data->file("x.html"));
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), message);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(m_data->file("x.html")));
}

// Receipts that cannot be written say so in the interface language, with the file.
TEST_F(DocumentsTest, WritingFailuresAreInTheInterfaceLanguage) {
    const qint64 id = add_payment({});
    QFile blocker(m_data->file("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(m_data->file("taken.html"));
    const QString under_a_file = m_data->file("not_a_folder/receipt.html");
    const QString folder_in_the_way = m_data->file("taken.html");
    const struct {
        const char* language;
        QString destination;
        QString starts;
        bool simple;
    } cases[] = {
        {"el", under_a_file,
         "Δεν ήταν δυνατή η δημιουργία του φακέλου:\n" +
             QDir::toNativeSeparators(m_data->file("not_a_folder")),
         false},
        {"en", under_a_file,
         "The folder could not be created:\n" +
             QDir::toNativeSeparators(m_data->file("not_a_folder")),
         true},
        {"el", folder_in_the_way,
         "Δεν ήταν δυνατή η εγγραφή της απόδειξης:\n" +
             QDir::toNativeSeparators(folder_in_the_way) + "\n\n",
         false},
        {"en", folder_in_the_way,
         "The receipt could not be written:\n" + QDir::toNativeSeparators(folder_in_the_way) +
             "\n\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.destination.toStdString());
        set_language(c.language);
        try {
            if (c.simple)
                build_simple_receipt_pdf({.description = "Ρεύμα", .amount = 5}, c.destination);
            else
                build_receipt_html(id, c.destination);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            const QString text = QString::fromUtf8(failure.what());
            EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
        }
    }
}

TEST_F(DocumentsTest, AmountIsWrittenTheSameWayInEveryLanguageAndCurrency) {
    const qint64 id = add_payment({.amount = 1234.5});
    for (const char* language : {"el", "en"}) {
        for (const char* currency : {"EUR", "USD"}) {
            SCOPED_TRACE(std::string(language) + " " + currency);
            set_language(language);
            set_setting("currency", currency);
            EXPECT_TRUE(html_of(id).contains(": 1,234.50 €</div>"));
            EXPECT_EQ(receipt_money(1234.5), "1,234.50 €");
        }
    }
    EXPECT_EQ(receipt_money(0), "0.00 €");
}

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
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    ASSERT_EQ(owner.bank_accounts.size(), 2);

    const auto labels = [](const QVector<ReceiptRow>& rows) {
        QStringList out;
        for (const ReceiptRow& row : rows)
            out << row.label + "=" + row.value;
        return out;
    };
    const SimpleReceipt full{.description = "Ρεύμα",
                             .amount = 10,
                             .receipt_date = "κάποια μέρα",
                             .tenant_name = "Γιάννης",
                             .property_label = "A-1 - Ερμού 10",
                             .notes = "σημ"};
    EXPECT_EQ(labels(simple_receipt_rows(full, owner, "RC-1")),
              QStringList({"Κωδικός απόδειξης=RC-1", "Ημερομηνία=κάποια μέρα",
                           "Παραλήφθηκε από=Γιάννης", "Ακίνητο=A-1 - Ερμού 10", "Περιγραφή=Ρεύμα",
                           "Τραπεζικός λογαριασμός (Alpha)=GR11",
                           "Τραπεζικός λογαριασμός (Beta)=GR22", "Σημειώσεις=σημ"}));
    set_language("en");
    EXPECT_EQ(labels(simple_receipt_rows({.receipt_date = "01/08/2026"}, {}, "RC-2")),
              QStringList({"Reference=RC-2", "Date=01/08/2026", "Received from=—", "Description=—",
                           "Notes=—"}));
}

TEST_F(DocumentsTest, SimpleReceiptPdfReadsBack) {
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
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(get_receipts_folder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), "receipt_RC-20260725143005.pdf");
    EXPECT_TRUE(read_text(path).startsWith("%PDF"));
    // For a look by eye: CASOVEL_SHOTS names a folder that receives a copy.
    const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
    if (!shots.isEmpty() && QDir().mkpath(shots)) {
        QFile::remove(QDir(shots).filePath("simple_receipt_el.pdf"));
        QFile::copy(path, QDir(shots).filePath("simple_receipt_el.pdf"));
    }

    const QString text = pdf_text(path);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char* piece :
         {"Μαρία <b>Κ</b>", "123456789", "ΑΠΟΔΕΙΞΗ", "25/07/2026 14:30", "Κωδικός απόδειξης",
          "RC-20260725143005", "Παραλήφθηκε από", "Γιάννης Παπαδόπουλος", "Περιγραφή",
          "Αναδρομή ρεύματος", "Ποσό: 1,234.50 €", "Υπογραφή", "_________________________"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_FALSE(text.contains("Ακίνητο"));
    QStringList lines;
    for (const QString& line : text.split('\n'))
        lines << line.trimmed();
    EXPECT_TRUE(lines.contains("ΑΦΜ: 123456789")) << "the subtitle is the tax number alone";
    // A long label wraps inside its cell, so the rows are found by their pieces.
    EXPECT_EQ(text.count("Τραπεζικός λογαριασμός"), 2);
    EXPECT_GT(text.indexOf("(Beta)"), text.indexOf("(Alpha)"));
    EXPECT_GE(text.indexOf("(Alpha)"), 0);
    EXPECT_GT(text.indexOf("GR2202"), text.indexOf("GR1101"));
}

TEST_F(DocumentsTest, ReceiptsWithinOneSecondEachKeepTheirFile) {
    const SimpleReceipt receipt{.description = "Κοινόχρηστα", .amount = 20};
    const QString first = build_simple_receipt_pdf(receipt);
    const QString second = build_simple_receipt_pdf(receipt);
    const QString third = build_simple_receipt_pdf(receipt);
    EXPECT_EQ(QFileInfo(first).fileName(), "receipt_RC-20260725143005.pdf");
    EXPECT_EQ(QFileInfo(second).fileName(), "receipt_RC-20260725143005-2.pdf");
    EXPECT_EQ(QFileInfo(third).fileName(), "receipt_RC-20260725143005-3.pdf");
    EXPECT_EQ(QDir(get_receipts_folder()).entryList(QDir::Files).size(), 3);

    const QString text = pdf_text(second);
    if (!text.isEmpty())
        EXPECT_TRUE(text.contains("RC-20260725143005-2"));

    // A destination the caller chose is never overwritten either; missing folders appear.
    const QString chosen = m_data->file("deep/folder/mine.pdf");
    EXPECT_EQ(build_simple_receipt_pdf(receipt, chosen), QFileInfo(chosen).absoluteFilePath());
    EXPECT_EQ(QFileInfo(build_simple_receipt_pdf(receipt, chosen)).fileName(), "mine-2.pdf");
}

TEST_F(DocumentsTest, LongNotesFlowOntoFurtherPages) {
    set_language("en");
    QStringList notes;
    for (int line = 1; line <= 90; ++line)
        notes << QString("line %1").arg(line);
    const QString path = build_simple_receipt_pdf(
        {.description = "Back-charge", .amount = 5, .notes = notes.join('\n')});
    const QString text = pdf_text(path);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_GE(text.count(QChar(0x0C)), 2) << "more than one page";
    for (const char* piece :
         {"RECEIPT", "Received from", "line 1", "line 90", "Amount: 5.00 €", "Signature"})
        EXPECT_TRUE(text.contains(piece)) << piece;
}

// Notes of every length around the end of the first page: wherever the page ends, the
// signature line and its label are read back from one page, and from that page only.
TEST_F(DocumentsTest, SignatureLineAndLabelShareAPage) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    int further = 0;
    for (int lines = 15; lines <= 40; ++lines) {
        SCOPED_TRACE(lines);
        QStringList notes;
        for (int line = 1; line <= lines; ++line)
            notes << QString("σημείωση %1").arg(line);
        const QString path = build_simple_receipt_pdf(
            {.description = "Κοινόχρηστα", .amount = 5, .notes = notes.join('\n')});
        QList<int> line_pages;
        QList<int> label_pages;
        const QStringList pages = pdf_text(path).split(QChar(0x0C));
        for (int page = 0; page < pages.size(); ++page) {
            if (pages[page].contains("_________________________"))
                line_pages << page;
            if (pages[page].contains("Υπογραφή"))
                label_pages << page;
        }
        EXPECT_EQ(line_pages.size(), 1);
        EXPECT_EQ(line_pages, label_pages);
        if (!label_pages.isEmpty() && label_pages.first() > 0)
            ++further;
    }
    EXPECT_GT(further, 0) << "some receipts ran onto a further page";
}

TEST_F(DocumentsTest, GreekFontIsRegistered) {
    if (!QFileInfo::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(register_pdf_font(), "CasovelOneGreekFont");
    EXPECT_EQ(register_pdf_font(), "CasovelOneGreekFont");
    EXPECT_EQ(QFontInfo(QFont("CasovelOneGreekFont")).family(), "DejaVu Sans");
    const ParagraphStyle brand = brand_paragraph_style("CasovelOneGreekFont");
    EXPECT_EQ(brand.name, "Brand");
    EXPECT_EQ(brand.font_size, 11.0);
    EXPECT_EQ(brand.color, QColor("#2563EB"));
    EXPECT_EQ(brand.space_after, 4.0);
}

TEST_F(DocumentsTest, DesktopIsAskedThroughTheDialogService) {
    testing_support::FakeDialogs dialogs;
    const QString file = m_data->file("receipt.pdf");
    EXPECT_TRUE(ui::open_document(dialogs, file));
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_EQ(dialogs.opened[0], QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    EXPECT_TRUE(dialogs.printed.isEmpty());

    const QString relative = QDir::current().relativeFilePath(file);
    ui::print_document(dialogs, relative);
    EXPECT_EQ(dialogs.printed, QStringList({QFileInfo(file).absoluteFilePath()}));
    dialogs.open_url_result = false;
    EXPECT_FALSE(ui::open_document(dialogs, file));
}

// With CASOVEL_SHOTS set: the payment receipt with the owner's details in Greek and English,
// as the rich-text engine draws it, as PNG files in that folder.
TEST_F(DocumentsTest, RenderPaymentReceiptForTheEye) {
    const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "CASOVEL_SHOTS is not set";
    QDir().mkpath(folder);
    const qint64 id = add_payment({.reference = "ΤΡ-4471", .notes = "Μέρος του Ιουλίου"});
    set_setting("owner_name", "Μαρία Κωνσταντίνου");
    set_setting("owner_tax_number", "123456789");
    set_setting("owner_address", "Ερμού 1, 10563 Αθήνα");
    for (const char* language : {"el", "en"}) {
        set_language(language);
        QTextDocument document;
        document.setHtml(html_of(id));
        document.setTextWidth(800);
        QImage image(800, int(document.size().height()) + 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter);
        painter.end();
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString("receipt_%1.png").arg(language))));
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
