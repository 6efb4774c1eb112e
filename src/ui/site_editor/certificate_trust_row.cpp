/*
 * Runs the row that shows a site's trusted certificate and lets the user set or remove it. A click
 * on Trust starts m_probe on the server of the address box; its finished signal leads to a
 * question, and a yes passes the fingerprint to store, which writes it through m_store and reloads
 * the field. Remove Trust takes the same way with an empty fingerprint. updateControls derives
 * captions, enabling and visibility from the probe, the address and the field, so it has to run
 * whenever one of these changes.
 */
#include "ui/site_editor/certificate_trust_row.h"

#include "base/certificate_fingerprint.h"
#include "store/store.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

namespace sentrel {

namespace {

const QString trustCaption = QStringLiteral("Trust...");
const QString connectingCaption = QStringLiteral("Connecting...");
const QString noTrustTip
    = QStringLiteral("The SHA-256 fingerprint of the one certificate this https site may show "
                     "although no authority vouches for it");

} // namespace

// The address box is held by reference and has to outlive this row. The field and the button are
// made without a parent and get one through the layout placeIn adds them to.
CertificateTrustRow::CertificateTrustRow(
    m &store, qint16 idSite, const QLineEdit &url, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_idSite(idSite),
      m_url(url),
      m_trustedCert(new QLineEdit),
      m_trust(new QPushButton(connectingCaption))
{
    // As wide as its longer caption, so that the row keeps its layout.
    m_trust->setMinimumWidth(m_trust->sizeHint().width());
    m_trustedCert->setReadOnly(true);
    m_trustedCert->setPlaceholderText(QStringLiteral("none: the system's authorities decide"));
    m_trustedCert->setAccessibleName(QStringLiteral("Trusted certificate"));
    // Removing the trust is the field's own clear button, as in a search box.
    m_remove = m_trustedCert->addAction(
        m_trustedCert->style()->standardIcon(QStyle::SP_LineEditClearButton),
        QLineEdit::TrailingPosition);
    m_remove->setText(QStringLiteral("Remove Trust"));
    m_remove->setToolTip(QStringLiteral("Remove Trust"));
    m_trust->setToolTip(QStringLiteral("Fetch the certificate the server shows, to trust it"));
    nameControls(
        {{m_trustedCert, "tTrustedCert"}, {m_remove, "actRemoveTrust"}, {m_trust, "btnTrustCert"}});

    connect(m_trust, &QPushButton::clicked, this, &CertificateTrustRow::fetchCertificate);
    connect(m_remove, &QAction::triggered, this, &CertificateTrustRow::removeTrust);
    connect(&m_url, &QLineEdit::textChanged, this, &CertificateTrustRow::updateControls);
    connect(
        &m_probe, &CertificateProbe::finished, this, [this](const CertificateProbe::Result &shown) {
            // The row is brought up to date first, because offerToTrust opens a message box and
            // goes on only after the user's answer.
            updateControls();
            offerToTrust(shown);
        });
    // Also replaces the connecting caption, which the button was made with so that its width could
    // be measured, by the idle one.
    load(QString());
}

void CertificateTrustRow::placeIn(QGridLayout &grid, int row)
{
    auto *label = new QLabel(QStringLiteral("Certificate"));
    label->setBuddy(m_trustedCert);
    grid.addWidget(label, row, 0);
    grid.addWidget(m_trustedCert, row, 1);
    grid.addWidget(m_trust, row, 2);
}

void CertificateTrustRow::load(const QString &trustedCert)
{
    m_trustedCert->setText(trustedCert);
    // setText leaves the cursor at the end; moving it back shows the start of a fingerprint that
    // is wider than the field. The tool tip holds the whole of it.
    m_trustedCert->setCursorPosition(0);
    m_trustedCert->setToolTip(trustedCert.isEmpty() ? noTrustTip : trustedCert);
    updateControls();
}

void CertificateTrustRow::updateControls()
{
    const bool asking = m_probe.isRunning();
    m_trust->setText(asking ? connectingCaption : trustCaption);
    // Off while a probe runs, so a second click cannot start another, and off while the address
    // names no server to ask.
    m_trust->setEnabled(!asking && !CertificateProbe::serverOf(m_url.text()).isEmpty());
    m_remove->setVisible(!m_trustedCert->text().isEmpty());
}

void CertificateTrustRow::fetchCertificate()
{
    // Kept from the time of the click, because the address can be edited while the probe runs; the
    // messages afterwards must name the server that was asked.
    m_probedServer = CertificateProbe::serverOf(m_url.text());
    // Through Setup's proxy, as the site's checks go (unless the site goes direct).
    guardAction(m_trustedCert, [this] {
        // useProxy is read from the stored site, so an unsaved change in the editor does not
        // count. Only a stored site with the flag off gets the empty route; one that is not in the
        // store goes by the settings, like a site with the flag on.
        const std::optional<Site> stored = m_store.site(m_idSite);
        m_probe.setProxy(stored && !stored->request->useProxy
                ? ProxyRoute{}
                : ProxyConfig::fromSettings(m_store.settings()).routeFor(QUrl(m_url.text().trimmed())));
    });
    if (m_probe.start(m_url.text()))
        updateControls();
}

QString CertificateTrustRow::trustQuestion(
    const QString &server, const CertificateProbe::Result &shown)
{
    const QSslCertificate &certificate = shown.certificate;
    QStringList reasons;
    for (const QSslError &error : shown.errors)
        reasons.append(error.errorString());
    // Several certificates of one chain can raise the same error text. Errors A, A and B thus read
    // as "A; B".
    reasons.removeDuplicates();
    const QString verdict = reasons.isEmpty() ? QStringLiteral("The system already trusts it.")
                                              : QStringLiteral("The system does not trust it: %1.")
                                                    .arg(reasons.join(QStringLiteral("; ")));
    // One arg call with all the values fills the places in a single pass, so a %1 inside a subject
    // or an issuer stays as it is.
    return QStringLiteral("The server %1 shows this certificate:\n\n"
                          "Subject: %2\nIssuer: %3\nExpires: %4\nSHA-256: %5\n\n%6\n\n"
                          "Trust this certificate for this site? Its checks then accept this "
                          "server as long as it shows this very certificate, whatever host "
                          "name and dates it holds. Compare the fingerprint with the one the "
                          "server's administrator gives.")
        .arg(server, certificateSubject(certificate), certificateIssuer(certificate),
            QLocale().toString(certificate.expiryDate().toLocalTime(), QLocale::LongFormat),
            certificateFingerprint(certificate), verdict);
}

void CertificateTrustRow::offerToTrust(const CertificateProbe::Result &shown)
{
    // Without a certificate there is nothing to confirm, so the user gets the probe's failure text
    // and the stored trust stays unchanged.
    if (shown.certificate.isNull()) {
        MessageBox::information(m_trustedCert,
            QStringLiteral("No certificate came from %1: %2").arg(m_probedServer, shown.failure));
        return;
    }
    if (MessageBox::question(m_trustedCert, trustQuestion(m_probedServer, shown)))
        store(certificateFingerprint(shown.certificate));
}

// The question quotes the field, which load filled with the stored fingerprint. The action is
// hidden while the field is empty, so there is a fingerprint to name.
void CertificateTrustRow::removeTrust()
{
    if (MessageBox::question(m_trustedCert,
            QStringLiteral("Stop trusting the certificate with the SHA-256 fingerprint %1 for "
                           "this site? Its checks then accept only certificates the system "
                           "trusts.")
                .arg(m_trustedCert->text())))
        store(QString());
}

void CertificateTrustRow::store(const QString &fingerprint)
{
    guardAction(m_trustedCert, [&] {
        // The write comes before load, so the field does not show a fingerprint that
        // setTrustedCert has not yet taken.
        m_store.setTrustedCert(m_idSite, fingerprint);
        load(canonicalFingerprint(fingerprint));
    });
}

} // namespace sentrel
