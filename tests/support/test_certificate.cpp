/*
 * Makes self-signed server certificates with the openssl command and keeps them until the process
 * ends. A request is looked up in a table keyed by validity and host name, and openssl runs on a
 * miss. The PEM files pass through a temporary directory and are loaded into memory before it is
 * removed.
 */
#include "support/test_certificate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace sentrel::test {

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<TestCertificate> make(int validDays, const QString &commonName)
{
    auto made = std::make_unique<TestCertificate>();
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    // "-nodes" leaves the key without a passphrase, so QSslKey can read it below with none given.
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
            QStringLiteral("-days"), QString::number(validDays), QStringLiteral("-subj"),
            QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=DNS:%1,IP:127.0.0.1").arg(commonName)});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl could not make a test certificate: "
                      << openssl.readAllStandardError().toStdString();
        // The certificate and key are still null here, but the pointer is valid, so
        // testCertificate() can dereference it.
        return made;
    }
    made->certificate = QSslCertificate(readFile(certificatePath), QSsl::Pem);
    made->key = QSslKey(readFile(keyPath), QSsl::Ec, QSsl::Pem);
    // A file that readFile() cannot open comes back as empty bytes, which parse to a null object
    // and fail here.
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
    // The table holds pointers, so a returned reference stays good when later inserts move the
    // entries.
    static QHash<QString, std::shared_ptr<TestCertificate>> made;
    const QString key = QString::number(validDays) + QLatin1Char('/') + commonName;
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, std::shared_ptr<TestCertificate>(make(validDays, commonName)));
    return **found;
}

} // namespace sentrel::test
