/*
 * Sends one document to a tenant and returns true only when the send task has ended without an
 * error or a cancel. The steps run from settings to address to password to sending, and each of
 * them can end the flow, so the user is not asked for a password before the settings and the
 * address are known. Mail errors and standard exceptions become dialogs here instead of reaching
 * the caller.
 */
#include "screens/common/send_mail.h"

#include "app/dialogs.h"
#include "app/progress.h"
#include "base/i18n.h"
#include "core/mail/mail.h"
#include "core/platform/secret_store.h"

#include <QCoreApplication>
#include <QDir>

#include <exception>
#include <optional>

namespace ui {
namespace {

QString mail_text(const char* text) {
    return QCoreApplication::translate("Mail", text);
}

// The message is translated, while the detail, if there is one, follows on its own line as it
// came.
QString reason_of(const core::MailError& error) {
    QString text = core::tr_text(error.message());
    if (!error.detail().isEmpty())
        text += QStringLiteral("\n") + error.detail();
    return text;
}

} // namespace

bool send_document_by_mail(QWidget* parent, Dialogs& dialogs, qint64 tenant_id,
                           const QString& document_path, const QString& document_title) {
    const QString title = mail_text("Αποστολή με e-mail");
    try {
        const core::MailSettings settings = core::load_mail_settings();
        if (!settings.complete()) {
            dialogs.warning(parent, title, core::tr_text(core::MAIL_NOT_SET_UP));
            return false;
        }
        const QString address = core::tenant_mail_address(tenant_id);
        QString password;
        // Without a user name nobody is asked and the password stays empty.
        if (!settings.user.isEmpty()) {
            // Starts as true, so the notice below appears only when mail_password reports that the
            // password was not kept.
            bool kept = true;
            const std::optional<QString> typed = core::mail_password(
                settings, core::secret_store(),
                [&] {
                    return dialogs.ask_secret(
                        parent, title,
                        mail_text("Κωδικός του %1 στο %2:").arg(settings.user, settings.host));
                },
                &kept);
            // No password means no send; the flow ends without a further message.
            if (!typed)
                return false;
            password = *typed;
            if (!kept)
                dialogs.information(parent, title,
                                    mail_text("Ο κωδικός δεν μπορεί να φυλαχτεί σε αυτόν τον "
                                              "υπολογιστή (δεν λειτουργεί κλειδοθήκη του "
                                              "συστήματος). Θα ζητείται σε κάθε αποστολή."));
        }
        // An inner try of its own lets a failed send be told apart from a failed preparation: only
        // here does the message say where the document remains.
        try {
            // The task captures copies, so it does not depend on this function's variables.
            const TaskOutcome outcome = run_with_progress(
                dialogs, parent, title, mail_text("Αποστολή στο %1…").arg(address),
                [settings, password, tenant_id, document_path,
                 document_title](core::TaskProgress& progress) {
                    core::send_document_to_tenant(settings, password, tenant_id, document_path,
                                                  document_title, &progress);
                });
            if (outcome == TaskOutcome::Cancelled)
                return false;
        } catch (const core::MailError& error) {
            // A refused login: the kept password is wrong, so the next send asks again.
            if (error.message() == QString::fromUtf8(core::MAIL_LOGIN_REFUSED))
                core::secret_store().remove(core::mail_password_key(settings.user, settings.host));
            // Shown for a refused login too, after its password has been removed under the key of
            // this user and host.
            dialogs.error(parent, title,
                          reason_of(error) + QStringLiteral("\n\n") +
                              mail_text("Το έγγραφο παραμένει στο %1.")
                                  .arg(QDir::toNativeSeparators(document_path)));
            return false;
        }
        dialogs.information(parent, title, mail_text("Στάλθηκε στο %1.").arg(address));
        return true;
    } catch (const core::MailError& error) {
        // Mail errors raised while preparing, such as from the address lookup, end here as a
        // warning.
        dialogs.warning(parent, title, reason_of(error));
    } catch (const std::exception& error) {
        // Also takes an exception from the send that is not a MailError, which the inner catch
        // lets through.
        dialogs.error(parent, title, QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace ui
