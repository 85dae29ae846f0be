/*
 * Keeps secrets in the system keyring through QtKeychain, turning its asynchronous jobs into
 * blocking calls. Callers get the store from one process-wide accessor, which gives the keyring
 * unless another store has been set.
 */
#include "core/platform/secret_store.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace core {
namespace {

const QString SERVICE = QStringLiteral("CasovelOne");

SecretStore* g_store = nullptr;

// Runs a keyring job to its end and gives its error.
QKeychain::Error run(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself; the caller also reads its
    // result after this returns. With the fallback off, a missing keyring is an error and not
    // plain-text storage.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error();
}

} // namespace

std::optional<QString> KeychainSecretStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(SERVICE);
    job.setKey(key);
    if (run(job) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecretStore::write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(SERVICE);
    job.setKey(key);
    job.setTextData(secret);
    return run(job) == QKeychain::NoError;
}

void KeychainSecretStore::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(SERVICE);
    job.setKey(key);
    run(job);
}

SecretStore& secret_store() {
    static KeychainSecretStore keychain;
    return g_store ? *g_store : keychain;
}

void set_secret_store(SecretStore* store) {
    g_store = store;
}

QString mail_password_key(const QString& user, const QString& host) {
    return QStringLiteral("smtp:") + user.trimmed() + QStringLiteral("@") + host.trimmed();
}

} // namespace core
