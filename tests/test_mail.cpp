// Mail through the landlord's own server: a real SMTP server on 127.0.0.1 (Debian's
// python3-aiosmtpd, plain and STARTTLS with a certificate made here with openssl) receives
// the message; Python's own MIME reader gives back its subject, text and attachment, which
// must be what was sent, byte for byte. A refused login and a server that is down give their
// reason and lose nothing; the password is kept only by the secret store, never in the
// database, a backup or what the program prints.
//
// The server and openssl are the Linux host's own programs. Under Wine the Windows build of
// this test starts them too (Wine runs a Linux program named by its path on the Z: drive),
// but it cannot wait for them or stop them, so the server says its port and is stopped
// through files in its folder.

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
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

#ifdef Q_OS_WIN
// Wine's own call that names a Windows path's file on the Linux side; none on Windows itself.
using UnixFileName = char*(__cdecl*)(const wchar_t*);
UnixFileName wine_unix_file_name() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<UnixFileName>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
}
#endif

// Whether the host's Linux programs can be started: on Linux, or under Wine.
bool host_programs_run() {
#ifdef Q_OS_WIN
    return wine_unix_file_name() != nullptr;
#else
    return true;
#endif
}

// A file as the host's programs name it.
QString host_path(const QString& path) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    char* name = wine_unix_file_name()(reinterpret_cast<const wchar_t*>(native.utf16()));
    if (!name)
        return path;
    const QString unix_name = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unix_name;
#else
    return path;
#endif
}

// A host program by its Linux path, as this program starts it.
QString host_program(const QString& linux_path) {
#ifdef Q_OS_WIN
    return QStringLiteral("Z:") + QDir::toNativeSeparators(linux_path);
#else
    return linux_path;
#endif
}

#define SKIP_WITHOUT_HOST_PROGRAMS()                                                          \
    if (!host_programs_run())                                                                \
    GTEST_SKIP() << "needs the Linux host's python3-aiosmtpd and openssl (this runs on "     \
                    "Windows itself, not under Wine)"

// The test's mail server, started on a free port and stopped with the object. For STARTTLS
// it makes its certificate and key (for 127.0.0.1) at the paths given.
class SmtpServer {
public:
    SmtpServer(bool starttls, const QString& cert = {}, const QString& key = {}) {
        QStringList arguments{QStringLiteral(CASOVEL_SMTP_SERVER), host_path(m_folder.path()),
                              starttls ? "starttls" : "plain", USER, PASSWORD};
        if (starttls)
            arguments << host_path(cert) << host_path(key);
        // The server's own complaints (a refused certificate) go to its log, not the output.
        m_process.setStandardErrorFile(m_folder.filePath("server.log"));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setProgram(host_program(QStringLiteral("/usr/bin/python3")));
        m_process.setArguments(arguments);
#ifdef Q_OS_WIN
        if (!m_process.startDetached())
            return;
#else
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
#endif
        const QDeadlineTimer deadline(60000);
        while (!QFile::exists(file("port")) && !deadline.hasExpired()) {
#ifndef Q_OS_WIN
            if (m_process.state() == QProcess::NotRunning)
                return;
#endif
            QThread::msleep(20);
        }
        m_port = read_all(file("port")).trimmed().toInt();
    }
    ~SmtpServer() {
        QFile stop(file("stop"));
        stop.open(QIODevice::WriteOnly);
        stop.close();
#ifdef Q_OS_WIN
        // Gone once it says so: its port is closed by then.
        const QDeadlineTimer deadline(10000);
        while (m_port > 0 && !QFile::exists(file("stopped")) && !deadline.hasExpired())
            QThread::msleep(20);
#else
        m_process.kill();
        m_process.waitForFinished(5000);
#endif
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
    SKIP_WITHOUT_HOST_PROGRAMS();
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
    SKIP_WITHOUT_HOST_PROGRAMS();
    // The certificate in a folder named in Greek, as under a Greek user's profile.
    QTemporaryDir keys;
    ASSERT_TRUE(QDir(keys.path()).mkdir(QStringLiteral("Πιστοποιητικά")));
    const QString cert = keys.filePath(QStringLiteral("Πιστοποιητικά/cert.pem"));
    const QString key = keys.filePath(QStringLiteral("Πιστοποιητικά/key.pem"));
    SmtpServer server(true, cert, key);
    ASSERT_GT(server.port(), 0) << read_all(server.file("server.log")).constData();
    ASSERT_TRUE(QFile::exists(cert));
    MailSettings config = settings(server.port(), MailSecurity::StartTls);
    const MailMessage message = greek_message(USER);
    // Without the certificate trusted the connection is refused, and nothing is sent. (Wine's
    // Schannel checks no certificate against the system's store: not tried there.)
#ifdef Q_OS_WIN
    const bool store_checked = wine_unix_file_name() == nullptr;
#else
    const bool store_checked = true;
#endif
    if (store_checked) {
        try {
            send_mail(config, PASSWORD, message);
            ADD_FAILURE() << "sent to an unknown certificate";
        } catch (const MailError& error) {
            EXPECT_EQ(error.message(), MAIL_UNREACHABLE);
        }
        EXPECT_FALSE(QFile::exists(server.file("message-1.eml")));
    } else {
        std::printf("[  SKIPPED ] a certificate the system does not trust is refused: Wine's "
                    "Schannel does not check it\n");
    }
    config.ca_file = cert;
    try {
        send_mail(config, PASSWORD, message);
    } catch (const MailError& error) {
        ADD_FAILURE() << "not sent with the certificate trusted: " << error.detail().toStdString();
    }
    expect_received(server, message);
}

TEST_F(MailTest, RefusedLoginAndServerDownSayWhyLogTheFailureAndKeepTheDocument) {
    SKIP_WITHOUT_HOST_PROGRAMS();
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
    SKIP_WITHOUT_HOST_PROGRAMS();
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

#ifdef Q_OS_WIN
// Windows' Credential Manager is always there: a secret kept is given back (in full, Greek
// letters and all) and is gone once removed.
TEST(KeychainSecretStore, TheCredentialManagerKeepsAndForgets) {
    int argc = 1;
    char name[] = "test_mail";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    KeychainSecretStore store;
    const QString key = QStringLiteral("smtp:test-%1@127.0.0.1").arg(QRandomGenerator::global()->generate());
    ASSERT_TRUE(store.write(key, PASSWORD));
    EXPECT_EQ(store.read(key), PASSWORD);
    store.remove(key);
    EXPECT_FALSE(store.read(key));
}
#else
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
#endif

} // namespace
