#pragma once

#include <QString>

#include <optional>

namespace core {

// A platform service: where the program keeps a secret (the mail password) outside its own
// files. The real one is the system's keyring through QtKeychain (the Secret Service on
// Linux, the Credential Manager on Windows); tests put a fake in its place. A secret is never
// written to the database, a backup or a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under `key`; none when none is kept or the keyring cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Keeps the secret; false when the keyring cannot keep it (none running).
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
};

// The system's keyring. Each call waits for the keyring's answer.
class KeychainSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;
};

// The store in use: the keyring unless a test set another (which it keeps owning).
SecretStore& secret_store();
void set_secret_store(SecretStore* store);

// The key of the mail password: the user at the host.
QString mail_password_key(const QString& user, const QString& host);

} // namespace core
