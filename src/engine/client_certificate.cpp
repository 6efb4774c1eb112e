/*
 * Reads a client certificate, its private key and any chain from a file into OpenSSL objects, then
 * hands them to a TLS context. Loading bounds the file's size, takes the PEM or the PKCS#12 path
 * by the file's content, and checks that key and certificate match before the object is given out.
 * A failure on the way returns null with a reason in words, and the half-filled object frees what
 * it already holds.
 */
#include "engine/client_certificate.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace sentrel {

namespace {

struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

Bio memoryBio(const QByteArray &bytes)
{
    // The BIO reads the array's memory in place without copying it, so bytes must outlive the BIO.
    return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

// Hands OpenSSL the passphrase of an encrypted PEM key.
int passphraseOf(char *buffer, int size, int, void *passphrase)
{
    const QByteArray &bytes = *static_cast<const QByteArray *>(passphrase);
    // OpenSSL gives a buffer of size bytes and takes the returned length, so no terminating zero
    // is needed. A passphrase that does not fit is refused rather than cut short.
    if (bytes.size() > size)
        return -1;
    std::copy(bytes.begin(), bytes.end(), buffer);
    return static_cast<int>(bytes.size());
}

QString wrongPassphrase(const QString &path, const QByteArray &passphrase)
{
    return passphrase.isEmpty()
        ? QStringLiteral("The client certificate %1 needs its passphrase").arg(path)
        : QStringLiteral("The passphrase of the client certificate %1 is wrong").arg(path);
}

} // namespace

ClientCertificate::~ClientCertificate()
{
    // Each of these calls accepts null, so an object abandoned halfway through load is freed
    // correctly too.
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
    sk_X509_pop_free(m_chain, X509_free);
}

std::shared_ptr<const ClientCertificate> ClientCertificate::load(
    const QString &path, const QString &passphrase, QString &error)
{
    QFile file(path);
    if (QFileInfo(path).size() > maxFileBytes) {
        error = QStringLiteral("The client certificate %1 is larger than 1 MB").arg(path);
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The client certificate %1 cannot be read: %2")
                    .arg(path, file.errorString());
        return nullptr;
    }
    // The read is bounded as well, so a file that grows after the size check cannot fill the
    // memory.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    const QByteArray secret = passphrase.toUtf8();
    std::shared_ptr<ClientCertificate> loaded(new ClientCertificate);
    ERR_clear_error();
    if (bytes.contains("-----BEGIN")) {
        // PEM: the first certificate is the client's, any later ones its chain.
        Bio certificates = memoryBio(bytes);
        loaded->m_certificate = PEM_read_bio_X509(certificates.get(), nullptr, nullptr, nullptr);
        if (!loaded->m_certificate) {
            error = QStringLiteral("The client certificate %1 holds no certificate").arg(path);
            return nullptr;
        }
        // The stack owns what is pushed. A file with three certificates leaves two here; with one,
        // the stack is empty but not null.
        loaded->m_chain = sk_X509_new_null();
        while (X509 *more = PEM_read_bio_X509(certificates.get(), nullptr, nullptr, nullptr))
            sk_X509_push(loaded->m_chain, more);
        // A second BIO starts again at the first byte, so the key may stand before or after the
        // certificates.
        Bio keys = memoryBio(bytes);
        loaded->m_key = PEM_read_bio_PrivateKey(
            keys.get(), nullptr, &passphraseOf, const_cast<QByteArray *>(&secret));
        if (!loaded->m_key) {
            // Both the PKCS#8 and the traditional encrypted PEM forms carry this word in their
            // header lines.
            error = bytes.contains("ENCRYPTED")
                ? wrongPassphrase(path, secret)
                : QStringLiteral("The client certificate %1 holds no private key").arg(path);
            ERR_clear_error();
            return nullptr;
        }
    } else {
        Bio der = memoryBio(bytes);
        PKCS12 *p12 = d2i_PKCS12_bio(der.get(), nullptr);
        if (!p12) {
            error = QStringLiteral("The client certificate %1 is neither PEM nor PKCS#12").arg(path);
            ERR_clear_error();
            return nullptr;
        }
        const bool opened = PKCS12_verify_mac(p12, secret.constData(), int(secret.size())) == 1
            && PKCS12_parse(p12, secret.constData(), &loaded->m_key, &loaded->m_certificate,
                   &loaded->m_chain)
                == 1;
        PKCS12_free(p12);
        if (!opened) {
            error = wrongPassphrase(path, secret);
            ERR_clear_error();
            return nullptr;
        }
        // Parsing can succeed on a file that lacks either one, leaving its pointer null.
        if (!loaded->m_certificate || !loaded->m_key) {
            error = QStringLiteral("The client certificate %1 holds no certificate and key")
                        .arg(path);
            return nullptr;
        }
    }
    if (X509_check_private_key(loaded->m_certificate, loaded->m_key) != 1) {
        error = QStringLiteral("The key in the client certificate %1 does not belong to its"
                               " certificate")
                    .arg(path);
        ERR_clear_error();
        return nullptr;
    }
    return loaded;
}

bool ClientCertificate::useIn(SSL_CTX *context) const
{
    if (SSL_CTX_use_certificate(context, m_certificate) != 1
        || SSL_CTX_use_PrivateKey(context, m_key) != 1)
        return false;
    // add1 takes a reference of its own, so the destructor still frees this object's. The chain is
    // attached to the context's current certificate, which therefore has to be set first.
    for (int i = 0; m_chain && i < sk_X509_num(m_chain); ++i)
        SSL_CTX_add1_chain_cert(context, sk_X509_value(m_chain, i));
    return true;
}

} // namespace sentrel
