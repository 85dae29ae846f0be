// Mail through the landlord's own server: a real SMTP server on 127.0.0.1 (Debian's
// python3-aiosmtpd, plain and STARTTLS with a certificate made here with openssl) receives
// the message; Python's own MIME reader gives back its subject, text and attachment, which
// must be what was sent, byte for byte. A refused login and a server that is down give their
// reason and lose nothing; the password is kept only by the secret store, never in the
// database, a backup or what the program prints.

#include "support/temp_data.h"

#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "core/mail/mail.h"
#include "core/platform/secret_store.h"
#include "database/db.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace core;
using testing_support::DatabaseTest;

namespace {

const QString USER = QStringLiteral("landlord@example.gr");
const QString PASSWORD = QStringLiteral("Κλειδί-s3cr3t-ΩΨ");

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder` read whole, for a search of the password.
QByteArray every_byte_under(const QString& folder) {
    QByteArray all;
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        all += info.isDir() ? every_byte_under(info.filePath()) : read_all(info.filePath());
    }
    return all;
}

// The test's mail server, started on a free port and stopped with the object.
class SmtpServer {
public:
    SmtpServer(bool starttls, const QString& cert = {}, const QString& key = {}) {
        QStringList arguments{QStringLiteral(CASOVEL_SMTP_SERVER), m_folder.path(),
                              starttls ? "starttls" : "plain", USER, PASSWORD};
        if (starttls)
            arguments << cert << key;
        // The server's own complaints (a refused certificate) go to its log, not the output.
        m_process.setStandardErrorFile(m_folder.filePath("server.log"));
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~SmtpServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    QString file(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Stands in for the keyring: keeps what it is given, or (like a machine without a keyring)
// refuses.
class FakeSecretStore : public SecretStore {
public:
    bool keyring_running = true;
    std::map<QString, QString> kept;
    std::optional<QString> read(const QString& key) override {
        const auto found = kept.find(key);
        if (found == kept.end())
            return std::nullopt;
        return found->second;
    }
    bool write(const QString& key, const QString& secret) override {
        if (!keyring_running)
            return false;
        kept[key] = secret;
        return true;
    }
    void remove(const QString& key) override { kept.erase(key); }
};

QByteArray pdf_like_bytes() {
    QByteArray bytes("%PDF-1.4\n");
    QRandomGenerator random(34);
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(random.bounded(256)));
    bytes.append("\r\n.\r\n..\n.\r\n%%EOF"); // lines a server could take for the end
    return bytes;
}

class MailTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_language("el");
        set_now(QDateTime(QDate(2027, 1, 2), QTime(16, 0)));
        Connection connection = get_connection();
        connection.run("INSERT INTO tenants (full_name, email, email_consent) VALUES "
                       "('Ελένη Κωνσταντίνου', 'eleni@example.gr', 1)");
        m_tenant = connection.last_insert_id();
        m_document = m_data->file("Απόδειξη ΑΠ-2027-0001.pdf");
        QFile file(m_document);
        file.open(QIODevice::WriteOnly);
        file.write(pdf_like_bytes());
    }

    MailSettings settings(int port, MailSecurity security = MailSecurity::StartTls) const {
        MailSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.security = security;
        settings.user = USER;
        settings.sender = QStringLiteral("landlord@example.gr");
        return settings;
    }

    qint64 m_tenant = 0;
    QString m_document;
};

MailMessage greek_message(const QString& from) {
    MailMessage message;
    message.from = from;
    message.to = QStringLiteral("eleni@example.gr");
    message.subject = QStringLiteral("Απόδειξη πληρωμής ΑΠ-2027-0001 — Ιανουάριος 2027, "
                                     "με ένα αρκετά μεγάλο θέμα για να διπλωθεί");
    message.body = QStringLiteral("Καλησπέρα σας,\nσας επισυνάπτουμε την απόδειξη.\n.\nΤέλος");
    message.attachments.push_back(
        {QStringLiteral("Απόδειξη ΑΠ-2027-0001.pdf"), pdf_like_bytes(), "application/pdf"});
    return message;
}

void expect_received(const SmtpServer& server, const MailMessage& message) {
    EXPECT_EQ(QString::fromUtf8(read_all(server.file("message-1.subject"))), message.subject);
    EXPECT_EQ(QString::fromUtf8(read_all(server.file("message-1.body"))).trimmed(), message.body);
    EXPECT_EQ(QString::fromUtf8(read_all(server.file("message-1.attachment-0.name"))),
              message.attachments[0].file_name);
    EXPECT_EQ(read_all(server.file("message-1.attachment-0.bin")), message.attachments[0].content);
    EXPECT_EQ(read_all(server.file("message-1.rcpt")), "eleni@example.gr");
    const QByteArray raw = read_all(server.file("message-1.eml"));
    EXPECT_TRUE(raw.contains("Subject: =?UTF-8?B?")) << raw.left(400).constData();
    EXPECT_FALSE(raw.contains(PASSWORD.toUtf8()));
}

TEST_F(MailTest, PlainServerGetsUtf8HeadersAndTheAttachmentByteForByte) {
    SmtpServer server(false);
    ASSERT_GT(server.port(), 0);
    const MailMessage message = greek_message(USER);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(send_mail(settings(server.port(), MailSecurity::None), PASSWORD, message));
    const std::string printed =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    expect_received(server, message);
    EXPECT_FALSE(QString::fromStdString(printed).contains(PASSWORD));
}

TEST_F(MailTest, StartTlsWithTheServersOwnCertificate) {
    QTemporaryDir keys;
    const QString cert = keys.filePath("cert.pem");
    const QString key = keys.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    SmtpServer server(true, cert, key);
    ASSERT_GT(server.port(), 0);
    MailSettings config = settings(server.port(), MailSecurity::StartTls);
    const MailMessage message = greek_message(USER);
    // Without the certificate trusted the connection is refused, and nothing is sent.
    try {
        send_mail(config, PASSWORD, message);
        ADD_FAILURE() << "sent to an unknown certificate";
    } catch (const MailError& error) {
        EXPECT_EQ(error.message(), MAIL_UNREACHABLE);
    }
    EXPECT_FALSE(QFile::exists(server.file("message-1.eml")));
    config.ca_file = cert;
    EXPECT_NO_THROW(send_mail(config, PASSWORD, message));
    expect_received(server, message);
}

TEST_F(MailTest, RefusedLoginAndServerDownSayWhyLogTheFailureAndKeepTheDocument) {
    SmtpServer server(false);
    ASSERT_GT(server.port(), 0);
    const QByteArray document = read_all(m_document);
    try {
        send_document_to_tenant(settings(server.port(), MailSecurity::None), "wrong", m_tenant,
                                m_document, "Απόδειξη");
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const MailError& error) {
        EXPECT_EQ(error.message(), MAIL_LOGIN_REFUSED);
        EXPECT_TRUE(error.detail().contains("535")) << error.detail().toStdString();
    }
    // Nothing listens on the port of a server that was stopped.
    int stopped_port = 0;
    {
        SmtpServer gone(false);
        stopped_port = gone.port();
    }
    try {
        send_document_to_tenant(settings(stopped_port, MailSecurity::None), PASSWORD, m_tenant,
                                m_document, "Απόδειξη");
        ADD_FAILURE() << "sent to a server that is down";
    } catch (const MailError& error) {
        EXPECT_EQ(error.message(), MAIL_UNREACHABLE);
        EXPECT_FALSE(error.detail().isEmpty());
    }
    EXPECT_EQ(read_all(m_document), document);
    const std::vector<MailLogEntry> log = tenant_mail_log(m_tenant);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].recipient, "eleni@example.gr");
    EXPECT_EQ(log[0].document, "Απόδειξη ΑΠ-2027-0001.pdf");
    EXPECT_TRUE(log[0].outcome.startsWith(tr_text(MAIL_UNREACHABLE)));
    EXPECT_TRUE(log[1].outcome.startsWith(tr_text(MAIL_LOGIN_REFUSED)));
    EXPECT_EQ(log[1].sent_at, "02/01/2027 16:00");

    // And a good send is logged with no reason.
    send_document_to_tenant(settings(server.port(), MailSecurity::None), PASSWORD, m_tenant,
                            m_document, "Απόδειξη");
    EXPECT_EQ(tenant_mail_log(m_tenant).front().outcome, QString());
    EXPECT_EQ(read_all(server.file("message-1.attachment-0.bin")), document);
}

TEST_F(MailTest, ATenantWithoutConsentOrAddressGetsNothing) {
    SmtpServer server(false);
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name, email) VALUES ('Νίκος', 'nikos@example.gr')");
    const qint64 no_consent = connection.last_insert_id();
    connection.run("INSERT INTO tenants (full_name, email_consent) VALUES ('Άννα', 1)");
    const qint64 no_address = connection.last_insert_id();
    const MailSettings config = settings(server.port(), MailSecurity::None);
    for (const auto& [tenant, reason] :
         {std::pair{no_consent, MAIL_NO_CONSENT}, std::pair{no_address, MAIL_NO_ADDRESS}}) {
        try {
            send_document_to_tenant(config, PASSWORD, tenant, m_document, "Απόδειξη");
            ADD_FAILURE() << "sent";
        } catch (const MailError& error) {
            EXPECT_EQ(error.message(), reason);
        }
    }
    EXPECT_FALSE(QFile::exists(server.file("message-1.eml")));
    // No encryption is refused for any server but this machine's own.
    MailSettings remote = config;
    remote.host = "mail.example.gr";
    try {
        send_mail(remote, PASSWORD, greek_message(USER));
        ADD_FAILURE() << "sent in clear";
    } catch (const MailError& error) {
        EXPECT_EQ(error.message(), MAIL_NOT_ENCRYPTED);
    }
}

TEST_F(MailTest, PasswordOnlyInTheSecretStoreNeverInTheDatabaseOrABackup) {
    FakeSecretStore store;
    int asked = 0;
    const auto ask = [&]() -> std::optional<QString> {
        ++asked;
        return PASSWORD;
    };
    MailSettings config = settings(2525);
    save_mail_settings(config);
    EXPECT_EQ(load_mail_settings().host, "127.0.0.1");
    EXPECT_EQ(load_mail_settings().security, MailSecurity::StartTls);
    bool kept = false;
    EXPECT_EQ(mail_password(config, store, ask, &kept), PASSWORD);
    EXPECT_TRUE(kept);
    EXPECT_EQ(mail_password(config, store, ask, &kept), PASSWORD);
    EXPECT_EQ(asked, 1); // kept: not asked again
    log_mail(m_tenant, "eleni@example.gr", "x.pdf", QString());
    const QString copy = create_backup(m_data->file("backups"));
    const QString archive = create_full_backup(m_data->file("backups"));
    EXPECT_FALSE(copy.isEmpty());
    EXPECT_FALSE(archive.isEmpty());
    const QByteArray everything = every_byte_under(m_data->path());
    EXPECT_FALSE(everything.isEmpty());
    EXPECT_FALSE(everything.contains(PASSWORD.toUtf8()));
    EXPECT_FALSE(everything.contains(
        QByteArray(reinterpret_cast<const char*>(PASSWORD.utf16()), PASSWORD.size() * 2)));
}

TEST_F(MailTest, WithoutAKeyringThePasswordIsAskedAtEverySend) {
    FakeSecretStore store;
    store.keyring_running = false;
    int asked = 0;
    const auto ask = [&]() -> std::optional<QString> {
        ++asked;
        return PASSWORD;
    };
    const MailSettings config = settings(2525);
    bool kept = true;
    EXPECT_EQ(mail_password(config, store, ask, &kept), PASSWORD);
    EXPECT_FALSE(kept);
    EXPECT_EQ(mail_password(config, store, ask, &kept), PASSWORD);
    EXPECT_FALSE(kept);
    EXPECT_EQ(asked, 2);
    // Cancelled: no password, nothing sent.
    EXPECT_FALSE(mail_password(config, store, [] { return std::optional<QString>(); }));
}

// The system's keyring where none runs (no session bus, as on a build machine): it keeps
// nothing and says so, and gives nothing back.
TEST(KeychainSecretStore, WithoutAKeyringNothingIsKept) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a session bus runs here";
    int argc = 1;
    char name[] = "test_mail";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    KeychainSecretStore store;
    EXPECT_FALSE(store.write("smtp:test@127.0.0.1", PASSWORD));
    EXPECT_FALSE(store.read("smtp:test@127.0.0.1"));
}

} // namespace
