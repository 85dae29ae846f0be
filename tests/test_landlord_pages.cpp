// What passes between landlord and tenant, on the pages: the deposit applied and returned in
// the statement window, the tenant's e-mail consent and send log, the mail settings with the
// password kept by the keyring alone, and the one send flow where no keyring runs (the
// password asked at every send, a server that is down named, the document kept).

#include "support/page_harness.h"

#include "base/clock.h"
#include "core/records/deposits.h"
#include "core/documents/receipts.h"
#include "base/i18n.h"
#include "core/mail/mail.h"
#include "base/paths.h"
#include "core/platform/secret_store.h"
#include "database/db.h"
#include "database/rent.h"
#include "screens/common/data_table.h"
#include "screens/common/send_mail.h"
#include "screens/contracts/contracts_page.h"
#include "screens/page.h"
#include "screens/receipts/receipts_page.h"
#include "screens/reminders/reminders_page.h"
#include "screens/settings/settings_page.h"
#include "screens/statement/deposit_dialog.h"
#include "screens/statement/statement_window.h"
#include "screens/tenants/tenants_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <map>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Keeps secrets in a map that a test can read directly. With keyring_running off, write() refuses
// and leaves the map as it was, which is how the tests play a computer without a keyring; read()
// and remove() do not look at that switch.
class FakeSecretStore : public core::SecretStore {
public:
    bool keyring_running = true;
    std::map<QString, QString> kept;
    // No value means nothing is stored under the key, which is not the same as an empty secret.
    std::optional<QString> read(const QString& key) override {
        const auto found = kept.find(key);
        if (found == kept.end())
            return std::nullopt;
        return found->second;
    }
    // The result tells the caller whether the secret was kept. A second write under the same key
    // replaces the first.
    bool write(const QString& key, const QString& secret) override {
        if (!keyring_running)
            return false;
        kept[key] = secret;
        return true;
    }
    void remove(const QString& key) override { kept.erase(key); }
};

// A label that is missing gives an empty text, so the comparison fails with both values printed
// instead of crashing on a null pointer.
QString label_text(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// A port on 127.0.0.1 where nothing listens any more.
int closed_port() {
#ifndef Q_OS_UNIX
    // Without the Unix socket calls no free port can be asked for here, so a fixed one is given.
    return 1;
#else
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces set the port to 0, which asks the system to choose a free one. getsockname() then
    // writes the chosen port back into `address`, and closing the socket gives it up. Since
    // listen() was not called, a connection to it finds no server.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round before it is used as a
    // number.
    return ntohs(address.sin_port);
#endif
}

// Holds Greek and Latin letters, so a search for it in raw bytes has to use its UTF-8 form, and an
// accidental match is very unlikely.
const QString PASSWORD = QStringLiteral("πάσο-Word-77");

// Gives an empty text when pdftotext is not installed, takes over 30 seconds or fails, and callers
// then leave out their checks of the wording. simplified() turns the runs of spaces made by
// -layout into single ones, so a phrase such as "Σύνολο οφειλής: 800,00 €" can be searched for as
// written.
QString pdf_text(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// Under CASOVEL_SHOTS, a picture of `widget` at the smallest screen in that folder.
void shot(QWidget* widget, const QString& name) {
    // With the variable unset, or a folder that cannot be made, nothing happens, so tests can call
    // this on every run.
    const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
    if (shots.isEmpty() || !QDir().mkpath(shots))
        return;
    // Lets waiting layout and paint work finish before the picture is taken.
    QCoreApplication::processEvents();
    widget->grab().save(QDir(shots).filePath(name + ".png"));
}

} // namespace

// init() gives each test a harness with a page area and fake dialogs, an empty secret store, a
// pinned clock and one ended contract with two unpaid months. A test opens a page or the statement
// window in that area, queues the answers the dialogs will give, presses the real buttons, and
// then checks three places: the last box shown, the labels, and the rows or files written. Sending
// is tried only against a port with no server, so no mail leaves the computer.
class LandlordPagesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // core receives the address of this object, so it has to be a member that outlives each test's
    // pages; cleanup() takes it away again.
    FakeSecretStore m_store;
    qint64 m_tenant = 0;
    // The contract that ended on 30/06/2024, more than eight months before the pinned clock.
    qint64 m_ended = 0;

private slots:
    // Runs once, before the first test creates a widget.
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        m_harness = std::make_unique<PageHarness>();
        m_harness->area.resize(1400, 900);
        // Replaces the contents and keeps the object where it is: saved passwords are gone and the
        // keyring runs again, whatever the test before did.
        m_store = FakeSecretStore();
        core::set_secret_store(&m_store);
        // This moment comes back in expected texts: the send log and the receipt line show
        // 15/03/2025 09:30, the receipt number carries 2025, and the arrears notice gives the
        // tenant until 30/03/2025, 15 days later.
        core::set_now(QDateTime(QDate(2025, 3, 15), QTime(9, 30)));
        const qint64 property = execute("INSERT INTO properties (code, property_type, address) "
                                        "VALUES ('A12', 'apartment', 'Ερμού 5')");
        m_tenant = execute("INSERT INTO tenants (full_name, email, email_consent) "
                           "VALUES ('Μαρία Παπά', 'maria@example.gr', 1)");
        // Six months at 400 make 2400 due, and the loop below pays four of them, 1600. That leaves
        // 800 open for 05/2024 and 06/2024 against a deposit of 1000, so 200 remains once the
        // deposit is applied.
        m_ended = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                          "monthly_rent, deposit_months, deposit_paid) "
                          "VALUES (?, ?, '01/01/2024', '30/06/2024', 400, 2, 1000)",
                          {property, m_tenant});
        // Gives 01/2024 to 04/2024; the fixed 0 in front works because the months have one digit.
        for (int month = 1; month <= 4; ++month)
            execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                    "payment_method) VALUES (?, '05/01/2024', 400, ?, 'cash')",
                    {m_ended, QString("0%1/2024").arg(month)});
    }

    // The pages go first, while the store and the pinned clock are still there. The other three
    // are shared by the whole process and would carry over into the next test.
    void cleanup() {
        m_harness.reset();
        core::set_secret_store(nullptr);
        core::clear_now();
        core::set_language("el");
    }

    void deposit_applied_to_the_open_months_and_the_rest_returned() {
        ui::StatementWindow* shown =
            ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_ended);
        QVERIFY(shown);
        QCOMPARE(label_text(shown, "statement_settlement_value_1"), QString("800,00 €"));
        // Answers yes to the question the button asks. It has to be queued before the click,
        // because the box is answered during it.
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_apply_deposit_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Εξοφλήθηκαν 2 μήνες από την εγγύηση: 05/2024, 06/2024."));
        // Applying the deposit writes ordinary payments, one for each open month, dated on the
        // contract's last day and not on the pinned clock's.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments WHERE payment_method = 'deposit' AND "
                        "payment_date = '30/06/2024'")
                     .toInt(),
                 2);
        // The first value is what is still owed, down from 800 to 0; the second is what is left of
        // the deposit, 1000 - 800 = 200. With nothing owed, the button has no more to do and is
        // disabled.
        QCOMPARE(label_text(shown, "statement_settlement_value_1"), QString("0,00 €"));
        QCOMPARE(label_text(shown, "statement_settlement_value_2"), QString("200,00 €"));
        QVERIFY(!shown->findChild<QPushButton*>("statement_apply_deposit_button")->isEnabled());

        // The rest goes back to the tenant by transfer.
        shown->set_deposit_dialog_hook([](ui::DepositMovementDialog& dialog) {
            // The hook acts for the user while the dialog is open. The amount is offered in
            // advance as the 200 still held, written with a point although the labels use a comma.
            QCOMPARE(dialog.amount_edit()->text(), QString("200.00"));
            dialog.amount_edit()->setText("250");
            dialog.confirm(); // above the deposit held: refused by the core, nothing written
        });
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_return_deposit_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Το ποσό ξεπερνά την εγγύηση που κρατείται."));
        // The refusal must leave no trace, or the second try below would start from less than 200.
        QCOMPARE(scalar("SELECT COUNT(*) FROM deposit_movements").toInt(), 0);
        // Replaces the first hook. The amount is left at the 200 offered, and the first method in
        // the list is the bank transfer, as the stored row shows.
        shown->set_deposit_dialog_hook([](ui::DepositMovementDialog& dialog) {
            dialog.method_combo()->setCurrentIndex(0);
            dialog.confirm();
        });
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_return_deposit_button"),
                          Qt::LeftButton);
        // Joins four columns into one text so a single comparison covers the row. The amount is
        // stored as a real number, hence 200.0, and the date is again the end of the contract.
        QCOMPARE(scalar("SELECT kind || ' ' || amount || ' ' || payment_method || ' ' || "
                        "movement_date FROM deposit_movements")
                     .toString(),
                 QString("returned 200.0 bank_transfer 30/06/2024"));
        // 1000 - 800 applied - 200 returned leaves 0, so there is nothing more to give back and
        // the button is disabled.
        QCOMPARE(core::get_contract_deposit_status(m_ended).paid, 0.0);
        QVERIFY(!shown->findChild<QPushButton*>("statement_return_deposit_button")->isEnabled());
        bool listed = false;
        // The labels are matched by the start of their name, so the check does not depend on which
        // line of the list holds the movement.
        for (QLabel* label : shown->findChildren<QLabel*>())
            listed |= label->objectName().startsWith("statement_deposit_value_") &&
                      label->text() == "30/06/2024 · Έμβασμα · 200,00 €";
        QVERIFY(listed);
        // For a look by eye: CASOVEL_SHOTS names a folder that receives the window's picture
        // at the smallest screen.
        const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
        if (!shots.isEmpty() && QDir().mkpath(shots)) {
            shown->resize(1024, 700);
            QCoreApplication::processEvents();
            shown->grab().save(QDir(shots).filePath("statement_deposit_el.png"));
        }
        shown->close();
    }

    void tenant_consent_and_send_log() {
        // An empty last argument records a mail that was sent; any other text is the reason it
        // failed, and the page shows that text in its place.
        core::log_mail(m_tenant, "maria@example.gr", "receipt_AP-2025-0001.pdf", QString());
        core::log_mail(m_tenant, "maria@example.gr", "notice.pdf", "Δεν ήταν δυνατή η σύνδεση");
        m_harness->open<ui::TenantsPage>(ui::show_tenants);
        auto* table = m_harness->child<ui::DataTable>("tenants_table");
        // Loads the tenant into the form, which also fills the consent box and the log.
        PageHarness::double_click_id(table, m_tenant);
        auto* consent = m_harness->child<QCheckBox>("email_consent_check");
        QVERIFY(consent->isChecked());
        const QString log = m_harness->child<QLabel>("mail_log_label")->text();
        QVERIFY2(log.contains("15/03/2025 09:30 · maria@example.gr · notice.pdf · Δεν ήταν"),
                 qPrintable(log));
        // The mail logged last stands first. Both entries carry the same time because the clock is
        // pinned, so the order cannot come from the time alone.
        QVERIFY(log.indexOf("notice.pdf") < log.indexOf("receipt_AP-2025-0001.pdf · Στάλθηκε"));
        consent->setChecked(false);
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT email_consent FROM tenants WHERE id = ?", {m_tenant}).toInt(), 0);
    }

    void mail_settings_keep_the_password_in_the_keyring_only() {
        // The page is opened without the main window around it, so the two callbacks it is handed
        // do nothing.
        const ui::PageContext context{m_harness->dialogs, [](const QString&) {}, [] {}};
        m_harness->page = ui::show_settings(&m_harness->area, context);
        m_harness->edit("mail_host_edit")->setText("smtp.example.gr");
        m_harness->edit("mail_port_edit")->setText("465");
        // Index 1 is TLS, as the check of the loaded settings below confirms; a new order in the
        // list would break this line.
        m_harness->child<QComboBox>("mail_security_combo")->setCurrentIndex(1);
        m_harness->edit("mail_user_edit")->setText("landlord");
        m_harness->edit("mail_sender_edit")->setText("landlord@example.gr");
        m_harness->edit("mail_password_edit")->setText(PASSWORD);
        m_harness->click("save_mail_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        // The key is made of user and server, so a password belongs to one account on one server.
        QCOMPARE(m_store.kept[core::mail_password_key("landlord", "smtp.example.gr")], PASSWORD);
        // The field is emptied once the password is stored, so the page does not go on holding it.
        QVERIFY(m_harness->edit("mail_password_edit")->text().isEmpty());
        const core::MailSettings saved = core::load_mail_settings();
        QCOMPARE(saved.port, 465);
        QVERIFY(saved.security == core::MailSecurity::Tls);
        // Searches the raw bytes of the database file, which covers any table or setting the
        // password could have been written to.
        QFile database(core::database_file());
        QVERIFY(database.open(QIODevice::ReadOnly));
        QVERIFY(!database.readAll().contains(PASSWORD.toUtf8()));

        // Where no keyring runs, the page says the password cannot be kept.
        m_store.keyring_running = false;
        // Typed again because the first save emptied the field. This time write() answers false
        // and the page has to warn.
        m_harness->edit("mail_password_edit")->setText(PASSWORD);
        m_harness->click("save_mail_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Ο κωδικός δεν μπορεί να φυλαχτεί σε αυτόν τον υπολογιστή"));
    }

    // Each send must ask for the password, tell why, fail at the connection and leave the document
    // alone. The store refuses to keep anything, so a password that was not asked for a second
    // time would have been remembered somewhere else.
    void without_a_keyring_the_password_is_asked_at_every_send() {
        m_store.keyring_running = false;
        core::MailSettings settings;
        settings.host = "127.0.0.1";
        settings.port = closed_port();
        settings.user = "landlord";
        settings.sender = "landlord@example.gr";
        core::save_mail_settings(settings);
        const QString document = m_harness->user_file("Απόδειξη.pdf", "%PDF-1.4 receipt");
        for (int send = 1; send <= 2; ++send) {
            // One password for each send. The queue is empty after the loop, and the next send
            // relies on that to play a cancelled box.
            m_harness->dialogs.secrets.enqueue(PASSWORD);
            QVERIFY(!ui::send_document_by_mail(&m_harness->area, m_harness->dialogs, m_tenant,
                                               document, "Απόδειξη"));
            int asked = 0;
            bool told = false;
            // The list of boxes is not cleared between the two sends, so `asked` counts from the
            // start of the test: 1 after the first send and 2 after the second. None of the boxes
            // may show the password.
            for (const auto& shown : m_harness->dialogs.shown) {
                asked += shown.kind == "secret";
                told |= shown.text.startsWith("Ο κωδικός δεν μπορεί να φυλαχτεί");
                QVERIFY(!shown.text.contains(PASSWORD));
            }
            QCOMPARE(asked, send);
            QVERIFY(told);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
            QVERIFY2(m_harness->dialogs.last_text().startsWith(
                         "Δεν ήταν δυνατή η σύνδεση με τον διακομιστή αλληλογραφίας."),
                     qPrintable(m_harness->dialogs.last_text()));
            QVERIFY(m_harness->dialogs.last_text().contains("Το έγγραφο παραμένει"));
        }
        // The bytes are compared, not only the file's presence, so a send that failed must not
        // have changed the document either.
        QFile kept(document);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("%PDF-1.4 receipt"));
        // Failed sends are logged too, one entry for each. The cancelled one below must leave the
        // count at 2.
        QCOMPARE(core::tenant_mail_log(m_tenant).size(), size_t(2));
        // A cancelled password box sends nothing and logs nothing.
        QVERIFY(!ui::send_document_by_mail(&m_harness->area, m_harness->dialogs, m_tenant, document,
                                           "Απόδειξη"));
        QCOMPARE(core::tenant_mail_log(m_tenant).size(), size_t(2));
        // A tenant who has not agreed gets nothing, and is not asked for.
        execute("UPDATE tenants SET email_consent = 0");
        // Empties the record of boxes, so the last text can only come from the send to a tenant
        // without consent.
        m_harness->dialogs.clear();
        QVERIFY(!ui::send_document_by_mail(&m_harness->area, m_harness->dialogs, m_tenant, document,
                                           "Απόδειξη"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Ο μισθωτής δεν έχει συμφωνήσει να λαμβάνει έγγραφα με e-mail."));
    }

    // The arrears notice goes through the one export flow into Reports; the send button then
    // sends that notice, and a server that is down is named.
    void arrears_notice_from_the_statement_and_its_sending() {
        // The settings are complete and the tenant has agreed, so the send gets past those checks
        // and fails only at the connection.
        core::MailSettings settings;
        settings.host = "127.0.0.1";
        settings.port = closed_port();
        settings.sender = "landlord@example.gr";
        core::save_mail_settings(settings);
        ui::StatementWindow* shown =
            ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_ended);
        QVERIFY(shown);
        // The file dialog takes the name and folder it is offered, which is how the notice ends up
        // in the reports folder.
        m_harness->dialogs.accept_suggestions = true;
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_notice_button"),
                          Qt::LeftButton);
        QVERIFY(!shown->last_export().isEmpty());
        // Copied before the send, as both the log entry and the file are checked against it
        // afterwards.
        const QString notice = shown->last_export();
        QCOMPARE(QFileInfo(notice).absolutePath(),
                 QFileInfo(core::get_reports_folder()).absoluteFilePath());
        const QString text = pdf_text(notice);
        // Without pdftotext the text is empty and the wording is not checked; the rest of the test
        // still runs.
        if (!text.isEmpty()) {
            QVERIFY2(text.contains("Ειδοποίηση οφειλής"), qPrintable(text));
            QVERIFY(text.contains("05/2024"));
            // Two open months of 400 each.
            QVERIFY(text.contains("Σύνολο οφειλής: 800,00 €"));
            QVERIFY(text.contains("έως 30/03/2025"));
        }
        m_harness->dialogs.clear();
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_send_button"), Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Δεν ήταν δυνατή η σύνδεση με τον διακομιστή αλληλογραφίας."));
        // The failed send is the only entry, and it names the file without its folder.
        const std::vector<core::MailLogEntry> log = core::tenant_mail_log(m_tenant);
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log[0].document, QFileInfo(notice).fileName());
        // The exported notice has to stay on disk after a failed send, so the landlord can still
        // use it.
        QVERIFY(QFile::exists(notice));
        shown->close();
    }

    // The rent-increase notice from the reminders' coming increases.
    void increase_notice_from_the_reminders() {
        // The ended contract is stretched to the end of 2026 so that it is running on 15/03/2025,
        // with its first increase 17 days ahead. Later steps expect 5% on 400, which is 420.
        execute("UPDATE contracts SET end_date = '31/12/2026', increase_type = 'percentage', "
                "increase_value = 5, first_increase_date = '01/04/2025'");
        auto* page = m_harness->open<ui::RemindersPage>(ui::show_reminders);
        QCOMPARE(page->data().increase_items.size(), size_t(1));
        m_harness->dialogs.accept_suggestions = true;
        m_harness->click("increase_notice_button");
        // Exactly one file must have been written; if not, the failure prints the last box, which
        // may hold the reason.
        QVERIFY2(QDir(core::get_reports_folder()).entryList(QDir::Files).size() == 1,
                 qPrintable(m_harness->dialogs.last_text()));
        // The only file in the folder must be the notice, so its name does not have to be known
        // here.
        const QString path =
            QDir(core::get_reports_folder())
                .filePath(QDir(core::get_reports_folder()).entryList(QDir::Files)[0]);
        const QString text = pdf_text(path);
        if (!text.isEmpty()) {
            QVERIFY2(text.contains("Ειδοποίηση αναπροσαρμογής μισθώματος"), qPrintable(text));
            QVERIFY(text.contains("04/2025"));
            QVERIFY(text.contains("400,00 €"));
            QVERIFY(text.contains("420,00 €"));
        }
    }

    // The receipts page lists the payment receipts issued, opens and sends them.
    void issued_receipts_on_the_receipts_page() {
        const qint64 payment =
            scalar("SELECT id FROM payments WHERE payment_month = '04/2024'").toLongLong();
        // Building the PDF is what issues the receipt, so it comes before the page is opened and
        // reads its list.
        const QString path = core::build_payment_receipt_pdf(payment);
        auto* page = m_harness->open<ui::ReceiptsPage>(ui::show_receipts);
        QCOMPARE(page->issued_list()->count(), 1);
        // The number takes its year from the day of issue, 2025, and not from the month paid,
        // 04/2024.
        QVERIFY(page->issued_list()->item(0)->text().startsWith(
            "ΑΠ-2025-0001 · 15/03/2025 09:30 · Μαρία Παπά · 04/2024 · 400,00 €"));
        // No row is chosen yet, so the page has to warn instead of opening something.
        m_harness->click("open_receipt_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        page->issued_list()->setCurrentRow(0);
        // Cleared so that the count of 1 below covers only the click that follows.
        m_harness->dialogs.opened.clear();
        m_harness->click("open_receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        QCOMPARE(m_harness->dialogs.opened[0].toLocalFile(), path);
        // Not set up: the send says so and sends nothing.
        m_harness->click("send_receipt_button");
        // This test saves no mail settings, and a chosen receipt does not change the answer.
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Ο διακομιστής αλληλογραφίας δεν έχει ρυθμιστεί (Ρυθμίσεις)."));
        shot(page, "receipts_issued_el");
    }

    // The contracts page shows the deposit held once part of it was applied or returned.
    void contracts_page_follows_the_deposit_movements() {
        m_harness->open(ui::show_contracts);
        PageHarness::double_click_id(m_harness->child<ui::ContractsTable>("contracts_table"),
                                     m_ended);
        // With no movement yet, the label adds nothing to the deposit paid and stays hidden.
        // isHidden() asks about the label itself, while isVisible() would also depend on the
        // widgets around it.
        QVERIFY(m_harness->child<QLabel>("deposit_held_label")->isHidden());
        // Both movements go through core, not through the page: 800 for the two open months and 50
        // kept, so 1000 - 800 - 50 = 150 is still held.
        core::apply_deposit_to_arrears(m_ended, QDate(2024, 6, 30));
        core::record_deposit_movement(m_ended, core::DEPOSIT_KEPT, QDate(2024, 7, 5), 50.0);
        // Opened and chosen again, because the page shown before was filled before the movements
        // were recorded.
        m_harness->open(ui::show_contracts);
        PageHarness::double_click_id(m_harness->child<ui::ContractsTable>("contracts_table"),
                                     m_ended);
        auto* held = m_harness->child<QLabel>("deposit_held_label");
        QVERIFY(!held->isHidden());
        QCOMPARE(held->text(), QString("Κρατείται σήμερα: 150,00 € (συμψηφισμοί 800,00 €, "
                                       "επιστροφές 0,00 €, παρακράτηση 50,00 €)"));
        // The field still shows the 1000 the tenant paid; the movements are kept beside it and do
        // not lower it.
        QCOMPARE(m_harness->edit("deposit_paid_entry")->text(), QString("1000.0"));
        shot(held->parentWidget(), "contracts_deposit_el");
    }

    // The changed pages at the smallest screen, in Greek and English, for a look by eye.
    void pictures_of_the_changed_pages() {
        // Asks before any work is done, as shot() would save nothing without the folder.
        if (qEnvironmentVariableIsEmpty("CASOVEL_SHOTS"))
            QSKIP("CASOVEL_SHOTS is not set");
        for (const char* language : {"el", "en"}) {
            // The language is set before the pages are opened, because each is built anew for the
            // pictures in that language.
            core::set_language(language);
            // Leaves 824 by 660 for the page itself.
            m_harness->area.resize(1024 - 200, 700 - 40);
            const ui::PageContext context{m_harness->dialogs, [](const QString&) {}, [] {}};
            m_harness->page = ui::show_settings(&m_harness->area, context);
            auto* tabs = m_harness->page->findChild<QTabWidget*>();
            // Tabs are chosen by position, counted from 0: the sixth for the mail picture and the
            // second for the owner picture. A new order of tabs would put the wrong content under
            // these names.
            tabs->setCurrentIndex(5);
            shot(&m_harness->area, QString("settings_mail_%1").arg(language));
            tabs->setCurrentIndex(1);
            shot(&m_harness->area, QString("settings_owner_%1").arg(language));
            m_harness->open<ui::TenantsPage>(ui::show_tenants);
            PageHarness::double_click_id(m_harness->child<ui::DataTable>("tenants_table"),
                                         m_tenant);
            shot(&m_harness->area, QString("tenants_%1").arg(language));
            m_harness->open<ui::RemindersPage>(ui::show_reminders);
            shot(&m_harness->area, QString("reminders_%1").arg(language));
        }
    }
};

QTEST_MAIN(LandlordPagesTest)
#include "test_landlord_pages.moc"
