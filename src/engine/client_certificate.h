#pragma once

#include <QString>

#include <memory>

#include <openssl/types.h>
#include <openssl/x509.h>

namespace sentrel {

// A TLS client certificate with its private key (and any chain), read from a
// PEM file holding certificate and key or from a PKCS#12 file, opened with its
// passphrase. Read when a request starts: a file that cannot be read, holds
// no usable certificate or key, or opens with another passphrase fails the
// request with that reason.
class ClientCertificate
{
public:
    // A file larger than this is refused: no certificate file is that large.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    ~ClientCertificate();
    ClientCertificate(const ClientCertificate &) = delete;
    ClientCertificate &operator=(const ClientCertificate &) = delete;

    // The certificate of the file, or null with error saying why.
    static std::shared_ptr<const ClientCertificate> load(
        const QString &path, const QString &passphrase, QString &error);

    // Makes the connection of the TLS context present it; false when OpenSSL refuses.
    bool useIn(SSL_CTX *context) const;

private:
    ClientCertificate() = default;

    X509 *m_certificate = nullptr;
    EVP_PKEY *m_key = nullptr;
    STACK_OF(X509) *m_chain = nullptr;
};

} // namespace sentrel
