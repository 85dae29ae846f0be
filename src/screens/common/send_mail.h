#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace ui {

class Dialogs;

// The one flow by which every page sends a document by e-mail ("Αποστολή με e-mail": a
// receipt, a statement, a notice). It checks that the mail server is set up and that the
// tenant agreed to receive documents by e-mail, takes the password from the keyring or asks
// it (saying when the keyring cannot keep it, so that it will be asked at every send), sends
// as a task with progress and says how it went: the server's reason on a failure, and that
// the document stays where it is. True when the message was sent.
bool send_document_by_mail(QWidget* parent, Dialogs& dialogs, qint64 tenant_id,
                           const QString& document_path, const QString& document_title);

} // namespace ui
