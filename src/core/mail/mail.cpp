/*
 * Builds a MIME message and sends it over SMTP with libcurl, and keeps a log of what was sent to
 * each tenant. send_document_to_tenant runs the whole path: it looks up the tenant's consent and
 * address, reads the document, calls send_mail and writes a log row for success or for a
 * MailError. send_mail checks the settings first, builds the complete message in memory, then lets
 * libcurl pull it through callbacks that share the Upload and Watch structs on its stack. Failures
 * leave as a MailError with a general message and a detail, a cancelled transfer as TaskCancelled.
 */
#include "core/mail/mail.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/platform/secret_store.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace core {
namespace {

QByteArray crlf() {
    return QByteArrayLiteral("\r\n");
}

// Accepts printable ASCII only. Control characters count as not ASCII, so a subject with a line
// break is sent as base64 and cannot break the header.
bool ascii_only(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    return true;
}

// RFC 2047 encoded words of at most 45 bytes of UTF-8 each, never splitting a character,
// folded onto continuation lines.
QByteArray encoded_words(const QString& text) {
    if (ascii_only(text))
        return text.toUtf8();
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // 45 bytes become 60 base64 characters, and with the 12 around them a word has 72, within
        // the 75 that RFC 2047 allows. Thirty Greek letters are 60 bytes: byte 45 is the second
        // half of a letter, so the cut moves to 44 and the words hold 22 and 8 letters.
        qsizetype end = std::min<qsizetype>(start + 45, utf8.size());
        // Back off to the start of a character: continuation bytes are 10xxxxxx.
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;
        words << QByteArrayLiteral("=?UTF-8?B?") + utf8.mid(start, end - start).toBase64() +
                     QByteArrayLiteral("?=");
        start = end;
    }
    return words.join(crlf() + ' ');
}

// MIME allows at most 76 characters in a base64 line. The last line also ends with a line break,
// so the boundary that follows starts on a line of its own.
QByteArray base64_lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + crlf();
    return out;
}

// An address may not carry anything that would end a header or start another one.
QByteArray checked_address(const QString& address) {
    const QString trimmed = address.trimmed();
    static const QString forbidden = QStringLiteral("\r\n<>\",; \t");
    // An address must be plain ASCII, which also makes the conversion to Latin-1 below lossless.
    // The address goes into the headers and between the angle brackets of the SMTP commands, so
    // one space or comma inside it is enough to refuse it.
    bool bad = trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')) || !ascii_only(trimmed);
    for (QChar c : forbidden)
        bad = bad || trimmed.contains(c);
    if (bad)
        throw MailError(MAIL_REFUSED, address);
    return trimmed.toLatin1();
}

QByteArray rfc5322_date(const QDateTime& date) {
    // The C locale gives the English day and month names that the mail format requires, whatever
    // the user's locale.
    const QLocale c = QLocale::c();
    // The sign is taken apart from the digits, because the division would lose it for offsets
    // under an hour: -30 minutes gives "-0030" and -210 gives "-0330".
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

// libcurl wants its global setup done before other use, and not every build allows two threads to
// do it at once; call_once covers both.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The reading position in a message that is not owned here; the bytes must stay unchanged until
// the transfer ends.
struct Upload {
    const QByteArray* data = nullptr;
    qsizetype sent = 0;
};

// libcurl calls this repeatedly for the next piece. With 40000 bytes and a buffer of 16384 it
// hands over 16384, 16384 and 7232; a return of 0 then means the end of the data.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->sent;
    const qsizetype chunk = std::min<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, upload->data->constData() + upload->sent, size_t(chunk));
    upload->sent += chunk;
    return size_t(chunk);
}

// What the progress and debug callbacks share with send_mail; `progress` may be null.
struct Watch {
    TaskProgress* progress = nullptr;
    QByteArray last_reply; // the server's last line
};

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t uploaded) {
    auto* watch = static_cast<Watch*>(user);
    if (!watch->progress)
        return 0;
    // libcurl reports a total of 0 while it does not know the size, and that must not replace the
    // real total.
    if (upload_total > 0)
        watch->progress->set_total(qint64(upload_total));
    watch->progress->set_done(qint64(uploaded));
    // A value other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which send_mail
    // turns into TaskCancelled.
    return watch->progress->cancel_requested() ? 1 : 0;
}

// Keeps the server's replies only: what the program sends (the login among it) is never
// looked at or kept.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        // The data has no terminating zero, so its size must be given.
        QByteArray line(data, qsizetype(size));
        line = line.trimmed();
        if (!line.isEmpty())
            static_cast<Watch*>(user)->last_reply = line;
    }
    return 0;
}

// Owning the handle through this deleter releases it on each return and throw of send_mail.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QString text_or(const QString& key, const QString& fallback) {
    return get_setting(key, fallback);
}

} // namespace

// The user name is not required, since send_mail then simply does not log in.
bool MailSettings::complete() const {
    return !host.trimmed().isEmpty() && port > 0 && port < 65536 && !sender.trimmed().isEmpty();
}

MailSettings load_mail_settings() {
    MailSettings settings;
    settings.host = text_or(SMTP_HOST_KEY, QString());
    bool ok = false;
    const int port = text_or(SMTP_PORT_KEY, QStringLiteral("587")).toInt(&ok);
    // Text that is not a number falls back to 587. A number out of range, such as 70000, is kept,
    // and complete() then reports the settings as unusable.
    settings.port = ok ? port : 587;
    const QString security = text_or(SMTP_SECURITY_KEY, QStringLiteral("starttls"));
    // An unknown word counts as StartTls, so a damaged setting never turns encryption off.
    settings.security = security == QLatin1String("tls")    ? MailSecurity::Tls
                        : security == QLatin1String("none") ? MailSecurity::None
                                                            : MailSecurity::StartTls;
    settings.user = text_or(SMTP_USER_KEY, QString());
    settings.sender = text_or(SMTP_SENDER_KEY, QString());
    settings.ca_file = text_or(SMTP_CA_FILE_KEY, QString());
    return settings;
}

// Writes the same words that load_mail_settings recognises, so the two must change together. The
// password is not among the settings; mail_password keeps it in the SecretStore.
void save_mail_settings(const MailSettings& settings) {
    set_settings({{SMTP_HOST_KEY, settings.host.trimmed()},
                  {SMTP_PORT_KEY, QString::number(settings.port)},
                  {SMTP_SECURITY_KEY, settings.security == MailSecurity::Tls ? QStringLiteral("tls")
                                      : settings.security == MailSecurity::None
                                          ? QStringLiteral("none")
                                          : QStringLiteral("starttls")},
                  {SMTP_USER_KEY, settings.user.trimmed()},
                  {SMTP_SENDER_KEY, settings.sender.trimmed()},
                  {SMTP_CA_FILE_KEY, settings.ca_file}});
}

QByteArray build_mime_message(const MailMessage& message, const QDateTime& date,
                              const QByteArray& boundary) {
    // The generated boundary contains "_", which is not in the base64 alphabet, so no line of an
    // encoded part can be taken for it. A caller who passes a boundary must choose one with the
    // same property.
    const QByteArray mark =
        boundary.isEmpty() ? QByteArrayLiteral("=_casovelone_") +
                                 QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                           : boundary;
    // Both addresses are checked before anything is written, so a bad one throws MAIL_REFUSED and
    // no partial message exists.
    const QByteArray from = checked_address(message.from);
    const QByteArray to = checked_address(message.to);
    QByteArray out;
    out += "From: " + from + crlf();
    out += "To: " + to + crlf();
    out += "Subject: " + encoded_words(message.subject) + crlf();
    out += "Date: " + rfc5322_date(date) + crlf();
    // The identifier joins a random number, the time in seconds and the sender's domain.
    // checked_address has made sure that there is an "@" to cut at. It stays random even when the
    // date and boundary are given.
    out += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
           "." + QByteArray::number(date.toSecsSinceEpoch()) + "@" +
           from.mid(from.indexOf('@') + 1) + ">" + crlf();
    out += "MIME-Version: 1.0" + crlf();
    out += "Content-Type: multipart/mixed; boundary=\"" + mark + "\"" + crlf();
    // The empty line ends the message headers; each part below ends its own headers the same way.
    out += crlf();
    out += "--" + mark + crlf();
    out += "Content-Type: text/plain; charset=UTF-8" + crlf();
    out += "Content-Transfer-Encoding: base64" + crlf() + crlf();
    // Encoding the text as base64 keeps Greek letters intact on servers that accept only 7-bit
    // data, and keeps the lines short.
    out += base64_lines(message.body.toUtf8());
    for (const MailAttachment& attachment : message.attachments) {
        // The name as an encoded word (what most mail programs read) and as RFC 2231.
        const QString name = QString(attachment.file_name)
                                 .remove(QLatin1Char('\r'))
                                 .remove(QLatin1Char('\n'))
                                 .remove(QLatin1Char('"'));
        out += "--" + mark + crlf();
        out += "Content-Type: " + attachment.mime_type + "; name=\"" + encoded_words(name) + "\"" +
               crlf();
        out += "Content-Transfer-Encoding: base64" + crlf();
        out += "Content-Disposition: attachment; filename=\"" + encoded_words(name) + "\";" +
               crlf() + " filename*=UTF-8''" + QUrl::toPercentEncoding(name) + crlf() + crlf();
        out += base64_lines(attachment.content);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + mark + "--" + crlf();
    return out;
}

void send_mail(const MailSettings& settings, const QString& password, const MailMessage& message,
               TaskProgress* progress) {
    if (!settings.complete())
        throw MailError(MAIL_NOT_SET_UP, QString());
    const QString host = settings.host.trimmed().toLower();
    // With None the login and the message travel unencrypted, so it is accepted only for these
    // three names of the local machine. Other hosts are refused before any connection is made.
    if (settings.security == MailSecurity::None && host != QLatin1String("127.0.0.1") &&
        host != QLatin1String("localhost") && host != QLatin1String("::1"))
        throw MailError(MAIL_NOT_ENCRYPTED, settings.host);
    global_init();
    const QByteArray payload = build_mime_message(message, now());
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw MailError(MAIL_UNREACHABLE, QStringLiteral("libcurl"));
    CURL* handle = curl.get();
    // Tls speaks TLS from the first byte (smtps); StartTls and None both begin as plain smtp, and
    // the option set below tells them apart. toAce gives an international host name its ASCII
    // form.
    const QByteArray url = (settings.security == MailSecurity::Tls ? "smtps://" : "smtp://") +
                           QUrl::toAce(settings.host.trimmed()) + ":" +
                           QByteArray::number(settings.port);
    const QByteArray user = settings.user.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray from = "<" + checked_address(message.from) + ">";
    const QByteArray to = "<" + checked_address(message.to) + ">";
#ifdef Q_OS_WIN
    // curl on Windows takes its file names in UTF-8 (it opens them by the wide-character
    // calls): the ANSI code page would lose a Greek folder's letters.
    const QByteArray ca = QDir::toNativeSeparators(settings.ca_file).toUtf8();
#else
    const QByteArray ca = QFile::encodeName(settings.ca_file);
#endif
    // libcurl keeps a pointer to this list instead of copying it, so the list is held here until
    // the transfer has ended.
    std::unique_ptr<curl_slist, ListDeleter> recipients(curl_slist_append(nullptr, to.constData()));
    char error[CURL_ERROR_SIZE] = {0};
    Upload upload{&payload, 0};
    Watch watch{progress, {}};

    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS; a weaker level
    // would go on unencrypted.
    if (settings.security == MailSecurity::StartTls)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // Without a user name no login is attempted, and the password is not handed to libcurl.
    if (!user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, secret.constData());
    }
    // Names the certificates the server is checked against. When empty the option is left alone,
    // so libcurl keeps its own default.
    if (!ca.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // The size lets libcurl announce it to servers that ask for it, and gives on_progress its
    // total.
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(payload.size()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    // At most 20 seconds to connect and 300 for the whole transfer; either limit ends as
    // CURLE_OPERATION_TIMEDOUT. The options are read as long, hence the L suffix.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 300L);
    // Keeps libcurl from using signals for its timeouts, which is needed when the transfer runs in
    // a program with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl calls the progress callback only with this set to 0; without it a request to cancel
    // would go unnoticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &watch);
    // The debug callback runs only in verbose mode. As on_debug is installed, it receives the
    // trace in place of the standard error stream.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return;
    // The user's own cancelling is told apart from a failure, so it does not surface as a
    // MailError.
    if (code == CURLE_ABORTED_BY_CALLBACK && progress && progress->cancel_requested())
        throw TaskCancelled();
    // The server's last line comes first and libcurl's text follows in brackets, as in "550 No
    // such user (RCPT failed: 550)". If the error buffer is empty, the general text for the code
    // is used.
    QString detail = QString::fromUtf8(watch.last_reply);
    const QString library =
        QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    if (detail.isEmpty())
        detail = library;
    else if (!library.isEmpty())
        detail += QStringLiteral(" (") + library + QStringLiteral(")");
    // Failures of the connection, encryption included, count as unreachable. Codes not listed,
    // such as a rejected recipient, count as refused.
    switch (code) {
    case CURLE_LOGIN_DENIED:
        throw MailError(MAIL_LOGIN_REFUSED, detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        throw MailError(MAIL_UNREACHABLE, detail);
    default:
        throw MailError(MAIL_REFUSED, detail);
    }
}

// The store is asked first and `ask` runs only when it holds nothing. The key depends on user and
// host, so changing either asks again. `kept`, which may be null, tells whether the store holds
// the password; it is left untouched when the user gives none.
std::optional<QString> mail_password(const MailSettings& settings, SecretStore& store,
                                     const std::function<std::optional<QString>()>& ask,
                                     bool* kept) {
    const QString key = mail_password_key(settings.user, settings.host);
    if (std::optional<QString> stored = store.read(key)) {
        if (kept)
            *kept = true;
        return stored;
    }
    std::optional<QString> typed = ask();
    if (!typed)
        return std::nullopt;
    // A store that fails to write does not stop the sending: the typed password is still returned,
    // with `kept` false.
    const bool stored = store.write(key, *typed);
    if (kept)
        *kept = stored;
    return typed;
}

QString tenant_mail_address(qint64 tenant_id) {
    Connection connection = get_connection();
    Statement row(connection, QStringLiteral("SELECT email, email_consent FROM tenants "
                                             "WHERE id = ?"));
    row.bind(1, tenant_id);
    // Consent is tested before the address. An unknown tenant, a NULL and a 0 all end as
    // MAIL_NO_CONSENT, so no address is returned without a recorded consent.
    if (!row.step() || row.is_null(1) || row.integer(1) == 0)
        throw MailError(MAIL_NO_CONSENT, QString());
    const QString address = row.is_null(0) ? QString() : row.text(0).trimmed();
    if (address.isEmpty())
        throw MailError(MAIL_NO_ADDRESS, QString());
    return address;
}

qint64 contract_tenant_id(qint64 contract_id) {
    Connection connection = get_connection();
    const QVariant tenant = connection.scalar(
        QStringLiteral("SELECT tenant_id FROM contracts WHERE id = ?"), {contract_id});
    // 0 stands for no tenant, so callers must test for it before using the result as an id.
    return tenant.isNull() ? 0 : tenant.toLongLong();
}

void log_mail(qint64 tenant_id, const QString& recipient, const QString& document,
              const QString& outcome) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run(QStringLiteral("INSERT INTO mail_log (tenant_id, sent_at, recipient, document, "
                                  "outcome) VALUES (?, ?, ?, ?, ?)"),
                   {tenant_id, now().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                    recipient.isNull() ? QStringLiteral("") : recipient,
                    document.isNull() ? QStringLiteral("") : document, outcome});
    transaction.commit();
}

std::vector<MailLogEntry> tenant_mail_log(qint64 tenant_id) {
    Connection connection = get_connection();
    // Sorted by id because sent_at is text that starts with the day: 31/01 would sort after 01/02.
    // The newest entry comes first.
    Statement row(connection, QStringLiteral("SELECT sent_at, recipient, document, outcome FROM "
                                             "mail_log WHERE tenant_id = ? ORDER BY id DESC"));
    row.bind(1, tenant_id);
    std::vector<MailLogEntry> entries;
    while (row.step())
        entries.push_back(
            {row.text(0), row.text(1), row.text(2), row.is_null(3) ? QString() : row.text(3)});
    return entries;
}

void send_document_to_tenant(const MailSettings& settings, const QString& password,
                             qint64 tenant_id, const QString& document_path,
                             const QString& document_title, TaskProgress* progress) {
    const QString file_name = QFileInfo(document_path).fileName();
    // Declared outside the try so that the handler can log it; it is still null if
    // tenant_mail_address throws.
    QString recipient;
    try {
        recipient = tenant_mail_address(tenant_id);
        QFile file(document_path);
        if (!file.open(QIODevice::ReadOnly))
            throw MailError(MAIL_REFUSED, file.errorString());
        MailMessage message;
        message.from = settings.sender;
        message.to = recipient;
        message.subject = document_title;
        // The letter is Greek only when the interface is; any other language gets the English
        // text.
        const bool greek = get_language() == QLatin1String("el");
        message.body = greek ? QStringLiteral("Καλησπέρα σας,\n\nσας επισυνάπτουμε: %1.\n\n"
                                              "Με εκτίμηση")
                                   .arg(document_title)
                             : QStringLiteral("Good afternoon,\n\nplease find attached: %1.\n\n"
                                              "Kind regards")
                                   .arg(document_title);
        // The attachment is labelled as a PDF whatever the file holds, so `document_path` must
        // name one. The file is read whole into memory.
        message.attachments.push_back({file_name, file.readAll(), "application/pdf"});
        send_mail(settings, password, message, progress);
    } catch (const MailError& error) {
        // The reason is translated now, so the log keeps it in the language in use at the time,
        // followed by the detail if there is one.
        const QString reason =
            tr_text(error.message()) +
            (error.detail().isEmpty() ? QString() : QStringLiteral(" ") + error.detail());
        log_mail(tenant_id, recipient, file_name, reason);
        // The caller still receives the original error after it is logged. Exceptions of other
        // types pass through without a log row.
        throw;
    }
    // Outside the try, so a sent mail gets its row only after send_mail has returned, with a null
    // outcome for success.
    log_mail(tenant_id, recipient, file_name, QString());
}

} // namespace core
