// TLS client authentication against a real server that requires a client
// certificate (openssl s_server -Verify): PEM and PKCS#12, with and without a
// passphrase; without the certificate, with a wrong passphrase or an
// unreadable file the check fails saying why.
#include "base/certificate_fingerprint.h"
#include "engine_fixture.h"
#include "support/program_server.h"
#include "support/test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The one passphrase behind both the encrypted key and the PKCS#12 file. The tests also search for
// it in logged failures and in the raw database column, so it must stay a text that would not turn
// up there by chance.
const QString passphrase = u"cert-pass-5"_s;

// Runs openssl; fails the calling test when it does not succeed.
void openssl(const QStringList &arguments)
{
    QProcess process;
    process.start(u"openssl"_s, arguments);
    // This is also false when the program cannot be started, so the exit code is read only from a
    // run that ended.
    ASSERT_TRUE(process.waitForFinished(waitMs));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Replaces whatever the file held. The file is closed on return, so an openssl process started
// afterwards reads the complete content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The client's certificate in every form, made once for all cases, and a
// server that asks for it and takes only it.
class ClientCertificateTest : public EngineTest
{
protected:
    static void SetUpTestSuite()
    {
        // Comes first because path() dereferences this pointer.
        files = new QTemporaryDir;
        const QString key = path(u"client.key"_s);
        const QString certificate = path(u"client.crt"_s);
        // Self-signed, so the certificate can serve as its own CA in the server's -CAfile. -nodes
        // leaves the key unencrypted, which lets the later commands read it without a passphrase.
        openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
            u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s,
            certificate, u"-days"_s, u"30"_s, u"-subj"_s, u"/CN=sentrel-client"_s});
        // The same key under a passphrase, so protected.pem still pairs with the certificate made
        // above.
        openssl({u"pkey"_s, u"-in"_s, key, u"-aes256"_s, u"-passout"_s, u"pass:"_s + passphrase,
            u"-out"_s, path(u"encrypted.key"_s)});
        writeFile(path(u"plain.pem"_s), readFile(certificate) + readFile(key));
        writeFile(path(u"protected.pem"_s), readFile(certificate) + readFile(path(u"encrypted.key"_s)));
        openssl({u"pkcs12"_s, u"-export"_s, u"-in"_s, certificate, u"-inkey"_s, key,
            u"-passout"_s, u"pass:"_s + passphrase, u"-out"_s, path(u"client.p12"_s)});
        const TestCertificate &server = testCertificate();
        writeFile(path(u"server.crt"_s), server.certificate.toPem());
        writeFile(path(u"server.key"_s), server.key.toPem());
    }
    static void TearDownTestSuite()
    {
        delete files;
        files = nullptr;
    }
    static QString path(const QString &name) { return files->filePath(name); }

    ClientCertificateTest()
        : tls(u"openssl"_s, [](quint16 port) {
              // -Verify makes the client certificate mandatory, where -verify would only ask for
              // it. -www answers requests with a status page, whose text the test looks for.
              return QStringList{u"s_server"_s, u"-accept"_s, u"127.0.0.1:%1"_s.arg(port),
                  u"-cert"_s, path(u"server.crt"_s), u"-key"_s, path(u"server.key"_s),
                  u"-Verify"_s, u"1"_s, u"-CAfile"_s, path(u"client.crt"_s), u"-www"_s,
                  u"-quiet"_s};
          })
    {
    }

    qint16 addTlsSite(const QString &clientCert, const QString &password)
    {
        const qint16 id = addSite(u"https://%1/"_s.arg(tls.hostAndPort()));
        changeSite(*store, id, [&](Site &site) {
            site.request->clientCert = clientCert;
            site.request->clientCertPassWord = password;
        });
        // This is the certificate s_server presents, since SetUpTestSuite wrote server.crt from
        // the same testCertificate().
        store->setTrustedCert(id, certificateFingerprint(testCertificate().certificate));
        return id;
    }

    // Takes the newest log row by rowid. A null description comes back as an empty string.
    QString failureOf(qint16 idSite)
    {
        return scalar(u"select errDescription from log where idSite = ? order by rowid desc"
                      " limit 1"_s,
            {idSite})
            .toString();
    }

    // Google Test sets up the plain and the parameterized suite separately, so this is filled and
    // cleared once for each. It has to be static because the suite's set-up runs before any
    // fixture object exists.
    static inline QTemporaryDir *files = nullptr;
    ProgramServer tls;
};

struct CertificateCase
{
    const char *name;
    QString file; // in the suite's directory; empty: none
    QString password;
    QString failure; // how the reason starts; empty: up
};

// Google Test finds this by argument-dependent lookup and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CertificateCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClientCertificateCaseTest : public ClientCertificateTest,
                                  public ::testing::WithParamInterface<CertificateCase>
{
};

TEST_P(ClientCertificateCaseTest, TheServerTakesTheSiteOnlyWithItsCertificate)
{
    const CertificateCase &c = GetParam();
    ASSERT_TRUE(tls.isListening());
    // An empty name is passed on as empty, because path() would turn it into the directory itself.
    const qint16 id = addTlsSite(c.file.isEmpty() ? QString() : path(c.file), c.password);

    ASSERT_TRUE(passOverAll());
    const QString failure = failureOf(id);
    if (c.failure.isEmpty()) {
        EXPECT_EQ(siteField(id, "status").toBool(), true) << failure.toStdString();
        // The page text shows that the request was answered after the handshake, beyond the site
        // merely counting as up.
        EXPECT_TRUE(siteField(id, "content_runtime").toString().contains(u"s_server"_s));
    } else {
        EXPECT_EQ(siteField(id, "status").toBool(), false);
        // The temporary directory differs from run to run, so DIR stands for it: DIR/client.p12
        // becomes that file's full path. Only the start is compared, which leaves room for a
        // reason after "cannot be read: ".
        EXPECT_TRUE(failure.startsWith(QString(c.failure).replace(u"DIR"_s, files->path())))
            << failure.toStdString();
    }
    // Checked for successful and failed cases alike: the passphrase must not reach the log.
    EXPECT_FALSE(failure.contains(passphrase));
}

// Each case's name becomes part of the test's name, so it must be unique and made of letters and
// digits. NoKey uses client.crt, which holds the certificate alone, while plain.pem has the key
// appended.
INSTANTIATE_TEST_SUITE_P(Certificates, ClientCertificateCaseTest,
    ::testing::Values(CertificateCase{"None", QString(), QString(),
                          u"SSL handshake failed: tlsv13 alert certificate required"_s},
        CertificateCase{"Pem", u"plain.pem"_s, QString(), QString()},
        CertificateCase{"PemWithPassphrase", u"protected.pem"_s, passphrase, QString()},
        CertificateCase{"PemWrongPassphrase", u"protected.pem"_s, u"nope"_s,
            u"The passphrase of the client certificate DIR/protected.pem is wrong"_s},
        CertificateCase{"PemNoPassphrase", u"protected.pem"_s, QString(),
            u"The client certificate DIR/protected.pem needs its passphrase"_s},
        CertificateCase{"Pkcs12", u"client.p12"_s, passphrase, QString()},
        CertificateCase{"Pkcs12WrongPassphrase", u"client.p12"_s, u"nope"_s,
            u"The passphrase of the client certificate DIR/client.p12 is wrong"_s},
        CertificateCase{"Unreadable", u"missing.pem"_s, QString(),
            u"The client certificate DIR/missing.pem cannot be read: "_s},
        CertificateCase{"NoKey", u"client.crt"_s, QString(),
            u"The client certificate DIR/client.crt holds no private key"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientCertificateTest, ThePassphraseIsStoredEncrypted)
{
    const qint16 id = addTlsSite(path(u"client.p12"_s), passphrase);
    EXPECT_EQ(store->site(id)->request->clientCertPassWord, passphrase);
    // siteField selects the column directly, so this sees the stored form, while store->site()
    // above gives back the plain passphrase.
    EXPECT_FALSE(siteField(id, "clientCertPassWord").toString().contains(passphrase));
    // An empty column would also pass the check above, so this shows that something was stored.
    EXPECT_FALSE(siteField(id, "clientCertPassWord").toString().isEmpty());
}

} // namespace
} // namespace sentrel::test
