// The site editor's certificate row: fetching an https server's certificate,
// showing it, and trusting it or removing the trust only once confirmed.
#include "ui/dialog_fixture.h"

#include "base/certificate_fingerprint.h"
#include "support/http_server.h"
#include "support/refused_port.h"
#include "support/test_certificate.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class CertificateTrustTest : public DialogTest
{
protected:
    QString storedTrust(qint16 id) { return store().site(id).value_or(Site{}).trustedCert; }

    // Clicks Trust and waits until the editor has said what it found.
    void trust(site *editor)
    {
        auto *button = control<QPushButton>(editor, "btnTrustCert");
        const qsizetype before = messages().size();
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->text(), u"Connecting..."_s);
        ASSERT_TRUE(waitUntil([&] { return messages().size() > before; }));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), u"Trust..."_s);
    }

    const TestCertificate &certificate = testCertificate(9);
    HttpServer tlsServer{certificate};
};

// The question shows who the certificate is for, who issued it, when it
// expires and its fingerprint; No stores nothing, Yes stores the fingerprint.
// The server is asked for nothing but its certificate.
TEST_F(CertificateTrustTest, ShowsTheServersCertificateAndStoresItOnlyOnConfirm)
{
    const qint16 id = addSite(tlsServer.url(u"/page"_s));
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *field = control<QLineEdit>(editor, "tTrustedCert");
    EXPECT_EQ(field->text(), QString());
    const QString fingerprint = certificateFingerprint(certificate.certificate);

    MessageBox::setNextAnswers({false});
    trust(editor);
    ASSERT_EQ(messages().size(), 1);
    const QString shown = messages().constLast();
    const QString server = u"127.0.0.1:%1"_s.arg(tlsServer.port());
    const QString expires = QLocale().toString(
        certificate.certificate.expiryDate().toLocalTime(), QLocale::LongFormat);
    const QStringList parts{server, u"Subject: localhost"_s, u"Issuer: localhost"_s,
        u"Expires: "_s + expires, u"SHA-256: "_s + fingerprint,
        u"The system does not trust it: "_s};
    for (const QString &part : parts)
        EXPECT_TRUE(shown.contains(part)) << part.toStdString() << " in " << shown.toStdString();
    EXPECT_EQ(storedTrust(id), QString());
    EXPECT_EQ(field->text(), QString());

    MessageBox::setNextAnswers({true});
    trust(editor);
    EXPECT_EQ(storedTrust(id), fingerprint);
    EXPECT_EQ(field->text(), fingerprint);
    EXPECT_EQ(tlsServer.requestCount(), 0);

    // Apply keeps the trust; so does a populate from the store.
    click(editor, u"Apply"_s);
    EXPECT_EQ(storedTrust(id), fingerprint);
}

TEST_F(CertificateTrustTest, RemovesATrustOnlyOnConfirm)
{
    const qint16 id = addSite(tlsServer.url(u"/page"_s));
    const QString fingerprint = certificateFingerprint(certificate.certificate);
    store().setTrustedCert(id, fingerprint);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *field = control<QLineEdit>(editor, "tTrustedCert");
    auto *remove = control<QAction>(editor, "actRemoveTrust");
    EXPECT_EQ(field->text(), fingerprint);
    EXPECT_TRUE(remove->isVisible());

    MessageBox::setNextAnswers({false});
    remove->trigger();
    EXPECT_EQ(storedTrust(id), fingerprint);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().constLast().contains(fingerprint));

    MessageBox::setNextAnswers({true});
    remove->trigger();
    EXPECT_EQ(storedTrust(id), QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(remove->isVisible());
}

// Only an https address has a certificate to trust; a server that cannot be
// reached is said so, and nothing is stored.
TEST_F(CertificateTrustTest, AsksOnlyAnHttpsServerAndSaysWhenNoneAnswers)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *url = control<QLineEdit>(editor, "tUrl");
    EXPECT_FALSE(control<QPushButton>(editor, "btnTrustCert")->isEnabled());

    const RefusedPort refused;
    const quint16 port = refused.port();
    url->setText(u"https://127.0.0.1:%1/"_s.arg(port));
    trust(editor);

    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        messages().constLast().startsWith(u"No certificate came from 127.0.0.1:%1: "_s.arg(port)))
        << messages().constLast().toStdString();
    EXPECT_EQ(storedTrust(id), QString());
}

// Leaving the editor while the server is asked ends the request: nothing is
// shown or stored afterwards.
TEST_F(CertificateTrustTest, LeavingTheEditorWhileAskingEndsTheRequest)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const qint16 id = addSite(u"https://127.0.0.1:%1/"_s.arg(silent.serverPort()));
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QPushButton>(editor, "btnTrustCert")->click();
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    QTcpSocket *accepted = silent.nextPendingConnection();

    click(editor, u"Cancel"_s);

    EXPECT_TRUE(editorGone());
    EXPECT_TRUE(waitUntil([&] { return accepted->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(storedTrust(id), QString());
}

} // namespace
} // namespace sentrel::test
