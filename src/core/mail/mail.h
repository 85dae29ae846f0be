#pragma once

#include "core/tasks/task.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace core {

class SecretStore;

// Documents sent to a tenant through the landlord's own mail server.
//
// The server is the one the settings name (host, port, security, user, sender); its password
// never reaches the database, a backup or a log: it comes from the secret store
// (core/secret_store.h) or is typed at the send. The message is built here as MIME (UTF-8
// headers as encoded words, the text and the attached file in base64) and handed to libcurl's
// SMTP, which speaks the protocol. A tenant's address is used only when the tenant's record
// says they agreed to receive documents by e-mail. Every send, whatever its outcome, is
// written to the tenant's send log; a failed send keeps the document where it was.

// Tls: the connection is encrypted from the start (port 465); StartTls: it must become
// encrypted before the login (port 587). None is only for a server on this machine itself
// (127.0.0.1, localhost): the password never crosses a network in clear.
enum class MailSecurity { Tls, StartTls, None };

struct MailSettings {
    QString host;
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user;
    QString sender; // the From address
    // A certificate file to trust besides the system's (a server with its own certificate);
    // empty for the system's authorities only.
    QString ca_file;
    bool complete() const;
};

// Settings keys of the mail server (the password is never among them).
inline constexpr const char* SMTP_HOST_KEY = "smtp_host";
inline constexpr const char* SMTP_PORT_KEY = "smtp_port";
inline constexpr const char* SMTP_SECURITY_KEY = "smtp_security"; // "tls", "starttls", "none"
inline constexpr const char* SMTP_USER_KEY = "smtp_user";
inline constexpr const char* SMTP_SENDER_KEY = "smtp_sender";
inline constexpr const char* SMTP_CA_FILE_KEY = "smtp_ca_file";

MailSettings load_mail_settings();
void save_mail_settings(const MailSettings& settings);

struct MailAttachment {
    QString file_name; // as the recipient sees it
    QByteArray content;
    QByteArray mime_type = "application/pdf";
};

struct MailMessage {
    QString from;
    QString to;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments;
};

// The message as sent: headers with non-ASCII text as UTF-8 encoded words, a plain-text part
// and each attachment in base64, lines ended by CRLF. `date` and `boundary` fix what would
// otherwise change between runs.
QByteArray build_mime_message(const MailMessage& message, const QDateTime& date,
                              const QByteArray& boundary = QByteArray());

// A send that did not go: `message()` is the Greek program text, `detail()` the server's own
// reason (its reply) or the library's, as they are.
class MailError : public std::runtime_error {
public:
    MailError(const char* greek, QString detail)
        : std::runtime_error(greek), m_detail(std::move(detail)) {}
    QString message() const { return QString::fromUtf8(what()); }
    QString detail() const { return m_detail; }

private:
    QString m_detail;
};

inline constexpr const char* MAIL_NOT_SET_UP =
    "Ο διακομιστής αλληλογραφίας δεν έχει ρυθμιστεί (Ρυθμίσεις).";
inline constexpr const char* MAIL_LOGIN_REFUSED =
    "Ο διακομιστής αλληλογραφίας δεν δέχτηκε το όνομα χρήστη ή τον κωδικό.";
inline constexpr const char* MAIL_UNREACHABLE =
    "Δεν ήταν δυνατή η σύνδεση με τον διακομιστή αλληλογραφίας.";
inline constexpr const char* MAIL_REFUSED = "Ο διακομιστής αλληλογραφίας δεν δέχτηκε το μήνυμα.";
inline constexpr const char* MAIL_NOT_ENCRYPTED =
    "Χωρίς κρυπτογράφηση στέλνεται μόνο σε διακομιστή αυτού του υπολογιστή.";
inline constexpr const char* MAIL_NO_CONSENT =
    "Ο μισθωτής δεν έχει συμφωνήσει να λαμβάνει έγγραφα με e-mail.";
inline constexpr const char* MAIL_NO_ADDRESS = "Ο μισθωτής δεν έχει διεύθυνση e-mail.";

// Sends `message` through the server with `password`, reporting progress on `progress` when
// given (cancel stops the transfer). Throws MailError; never writes the password anywhere.
void send_mail(const MailSettings& settings, const QString& password, const MailMessage& message,
               TaskProgress* progress = nullptr);

// The password of the mail server: the one `store` keeps for the settings' user and host,
// else what `ask` returns (none: the user gave up). A typed password is offered to the
// store; `kept` (when given) says whether it was kept there. Where no keyring runs it is not,
// and the next send asks again: the caller says so.
std::optional<QString> mail_password(const MailSettings& settings, SecretStore& store,
                                     const std::function<std::optional<QString>()>& ask,
                                     bool* kept = nullptr);

// The address of a tenant who agreed to receive documents by e-mail. Throws MailError
// (MAIL_NO_CONSENT, MAIL_NO_ADDRESS) otherwise.
QString tenant_mail_address(qint64 tenant_id);

// The tenant of a contract; 0 when there is no such contract.
qint64 contract_tenant_id(qint64 contract_id);

// One line of a tenant's send log.
struct MailLogEntry {
    QString sent_at; // "DD/MM/YYYY HH:MM"
    QString recipient;
    QString document; // the file name
    QString outcome;  // empty when sent; otherwise the reason
};

void log_mail(qint64 tenant_id, const QString& recipient, const QString& document,
              const QString& outcome);
// Newest first.
std::vector<MailLogEntry> tenant_mail_log(qint64 tenant_id);

// The whole send of a document to a tenant: the address (with consent), the message in the
// current language with the file attached, the send and its line in the log. The file is read
// and never touched. Throws MailError after logging the failure.
void send_document_to_tenant(const MailSettings& settings, const QString& password,
                             qint64 tenant_id, const QString& document_path,
                             const QString& document_title, TaskProgress* progress = nullptr);

} // namespace core
