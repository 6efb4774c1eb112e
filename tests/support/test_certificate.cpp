/*
 * Makes self-signed EC certificates by running the openssl command and keeps each for the rest of
 * the process. make() runs the command in a temporary directory and reads both PEM files back. The
 * command is asked for at least one day of validity, so an expired certificate is made by
 * redated(), which moves the dates and signs again through the OpenSSL library. A failure is
 * reported to the running test and leaves null members.
 */
#include "support/test_certificate.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace sentrel::test {

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The certificate in PEM with its dates moved: it ends validDays from now and
// starts 30 days before, signed again with its key. Empty when that fails.
QByteArray redated(const QByteArray &certificatePem, const QByteArray &keyPem, int validDays)
{
    constexpr long day = 24 * 60 * 60;
    // The BIO reads the array's own memory without copying it, so the array must outlive the BIO.
    const auto bio = [](const QByteArray &pem) {
        return std::unique_ptr<BIO, decltype(&BIO_free)>(
            BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    };
    const auto certificateBio = bio(certificatePem);
    const auto keyBio = bio(keyPem);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), &X509_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    // The signature covers the dates, so signing comes after both are moved. With validDays 0 the
    // certificate ends now and began 30 days ago; with -5 it ended 5 days ago and began 35 days
    // ago.
    if (!certificate || !key || !out
        || !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validDays * day)
        || !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), (validDays - 30) * day)
        || X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0
        || PEM_write_bio_X509(out.get(), certificate.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // Copies the bytes, since the memory behind data goes with the BIO.
    return QByteArray(data, qsizetype(size));
}

std::unique_ptr<TestCertificate> make(int validDays, const QString &commonName)
{
    auto made = std::make_unique<TestCertificate>();
    // Removed with its files on return, so both are read into memory before that.
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
            QStringLiteral("-days"), QString::number(qMax(validDays, 1)), QStringLiteral("-subj"),
            QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=DNS:%1,IP:127.0.0.1").arg(commonName)});
    // waitForFinished() also returns false when the command could not be started.
    if (!openssl.waitForFinished(waitMs) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl could not make a test certificate: "
                      << openssl.readAllStandardError().toStdString();
        // Not null even now, because testCertificate() dereferences what it gets.
        return made;
    }
    const QByteArray keyPem = readFile(keyPath);
    QByteArray certificatePem = readFile(certificatePath);
    if (validDays <= 0)
        certificatePem = redated(certificatePem, keyPem, validDays);
    made->certificate = QSslCertificate(certificatePem, QSsl::Pem);
    made->key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    EXPECT_FALSE(made->certificate.isNull());
    EXPECT_FALSE(made->key.isNull());
    return made;
}

} // namespace

QByteArray TestCertificate::sha256Hex() const
{
    return certificate.digest(QCryptographicHash::Sha256).toHex();
}

const TestCertificate &testCertificate(int validDays, const QString &commonName)
{
    // Holding pointers keeps each certificate at its address when the hash grows, so references
    // handed out earlier stay valid.
    static QHash<QString, std::shared_ptr<TestCertificate>> made;
    // The defaults give "365/localhost".
    const QString key = QString::number(validDays) + QLatin1Char('/') + commonName;
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, std::shared_ptr<TestCertificate>(make(validDays, commonName)));
    return **found;
}

} // namespace sentrel::test
