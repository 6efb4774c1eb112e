#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace sentrel::test {

// A self-signed server certificate and its private key, made for the tests by
// the openssl command: valid from a day ago, for the host name "localhost" and
// the address 127.0.0.1. No system trusts it, so a client that verifies
// certificates refuses it unless told to trust its fingerprint.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // The SHA-256 fingerprint in lower-case hex without separators.
    QByteArray sha256Hex() const;
};

// The certificate for commonName that expires validDays from now; for 0 or
// fewer days one that has expired that many days ago, after 30 days of being
// valid (made once per process for each pair of arguments). Fails the calling
// test when openssl cannot make it.
const TestCertificate &testCertificate(
    int validDays = 365, const QString &commonName = QStringLiteral("localhost"));

// While it lives, the system trusts the certificate as it trusts that of a
// public site: it is added to the default configuration's authorities.
class TrustedTestCertificate
{
public:
    explicit TrustedTestCertificate(const TestCertificate &certificate)
    {
        QSslConfiguration trusting = m_before;
        trusting.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(m_before); }
    TrustedTestCertificate(const TrustedTestCertificate &) = delete;
    TrustedTestCertificate &operator=(const TrustedTestCertificate &) = delete;

private:
    QSslConfiguration m_before = QSslConfiguration::defaultConfiguration();
};

} // namespace sentrel::test
