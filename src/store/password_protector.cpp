/*
 * Turns passwords into authenticated ciphertext text and back. protect() builds prefix plus base64
 * of nonce, tag and ciphertext; open() reverses this and yields no value on any failure, which
 * unprotect() and canOpen() translate for their callers. Each object holds the key in m_key and
 * wipes that buffer when it is destroyed or assigned over.
 */
#include "store/password_protector.h"

#include "store/store_error.h"

#include <sodium.h>

namespace sentrel {

namespace {

const QLatin1String protectedPrefix("sb1:");

// Repeated calls are harmless: sodium_init() returns 1 when the library is already initialised,
// and only a negative result is a failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw StoreError(StoreError::Kind::Key, 0, QStringLiteral("libsodium cannot start"));
}

} // namespace

PasswordProtector::PasswordProtector(const QByteArray &key) : m_key(key)
{
    initSodium();
    if (m_key.size() != keySize)
        throw StoreError(StoreError::Kind::Key, 0,
            QStringLiteral("The password key must be %1 bytes").arg(keySize));
}

PasswordProtector::~PasswordProtector()
{
    sodium_memzero(m_key.data(), static_cast<size_t>(m_key.size()));
}

PasswordProtector::PasswordProtector(const PasswordProtector &other) : m_key(other.m_key)
{
    // QByteArray copies share one buffer until one is modified. With a buffer of its own, this
    // object's later wipe clears the key bytes it holds, not a fresh copy made by data().
    m_key.detach();
}

PasswordProtector &PasswordProtector::operator=(const PasswordProtector &other)
{
    // Without this test, self-assignment would wipe the key before copying it.
    if (this != &other) {
        sodium_memzero(m_key.data(), static_cast<size_t>(m_key.size()));
        m_key = other.m_key;
        m_key.detach();
    }
    return *this;
}

QByteArray PasswordProtector::generateKey()
{
    initSodium();
    QByteArray key(keySize, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

// Looks at the prefix alone, so true does not mean that the value can be opened; canOpen() tells
// that.
bool PasswordProtector::isProtected(const QString &stored)
{
    return stored.startsWith(protectedPrefix);
}

QString PasswordProtector::protect(const QString &plain) const
{
    if (plain.isEmpty())
        return plain;
    const QByteArray message = plain.toUtf8();
    // Room for the 24-byte nonce, the 16-byte tag and the message: an 8-byte password gives 48
    // bytes, 64 base64 characters, 68 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
        Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key. A random one per call also makes equal passwords give
    // different stored texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<unsigned long long>(message.size()), nonce,
        reinterpret_cast<const unsigned char *>(m_key.constData()));
    return protectedPrefix + QString::fromLatin1(box.toBase64());
}

QString PasswordProtector::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    return open(stored).value_or(QString());
}

bool PasswordProtector::canOpen(const QString &stored) const
{
    return !isProtected(stored) || open(stored).has_value();
}

QString PasswordProtector::protectReplacing(const QString &plain, const QString &stored) const
{
    if (plain.isEmpty() && !canOpen(stored))
        return stored;
    return protect(plain);
}

// No value means failure, which keeps it distinct from a text that opens as empty.
std::optional<QString> PasswordProtector::open(const QString &stored) const
{
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(protectedPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Anything under 40 bytes lacks a full nonce and tag, and would make the size of plain below
    // negative.
    if (!decoded
        || decoded.decoded.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const QByteArray &box = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The tag is verified first, so a wrong key or an altered byte gives a nonzero result, not
    // garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
            nonce + crypto_secretbox_NONCEBYTES, static_cast<unsigned long long>(cipherSize), nonce,
            reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace sentrel
