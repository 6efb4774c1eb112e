#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sentrel {

// Keeps site passwords unreadable at rest: libsodium's secretbox (XSalsa20-Poly1305)
// under a key that the desktop secret store (or a user-only key file) holds.
// A protected value reads "sb1:" followed by base64 of nonce and ciphertext.
class PasswordProtector
{
public:
    static constexpr int keySize = 32;

    // The key must be keySize bytes; anything else raises StoreError.
    explicit PasswordProtector(const QByteArray &key);
    ~PasswordProtector();
    PasswordProtector(const PasswordProtector &other);
    PasswordProtector &operator=(const PasswordProtector &other);

    static QByteArray generateKey();
    static bool isProtected(const QString &stored);

    // The empty password stays empty: there is nothing to hide.
    QString protect(const QString &plain) const;
    // A value not in the protected form is answered unchanged. A protected one
    // this key cannot open (made under a lost key, or damaged) is no password:
    // it is answered empty, never as its ciphertext.
    QString unprotect(const QString &stored) const;
    // False for a protected value this key cannot open.
    bool canOpen(const QString &stored) const;
    // What to store for plain in place of stored: a value this key cannot open
    // is shown as empty, so an empty plain keeps it for the day its key comes back.
    QString protectReplacing(const QString &plain, const QString &stored) const;

private:
    std::optional<QString> open(const QString &stored) const;

    QByteArray m_key;
};

} // namespace sentrel
