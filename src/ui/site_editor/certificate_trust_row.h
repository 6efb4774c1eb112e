#pragma once

#include "engine/certificate_probe.h"

#include <QObject>

class QAction;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace sentrel {

class m;

// The site editor's row for the one certificate an https site may trust
// although no authority vouches for it (an intranet server's own): the stored
// SHA-256 fingerprint (tTrustedCert) with its Remove Trust action
// (actRemoveTrust), and Trust (btnTrustCert), which fetches the certificate
// the address's server shows, shows its subject, issuer, expiry and
// fingerprint, and stores the fingerprint once the user confirms. Both store
// at once, as their questions say; the window stays responsive while the
// server is asked.
class CertificateTrustRow : public QObject
{
    Q_OBJECT
public:
    // For site idSite; url is the editor's address box, whose server is asked.
    CertificateTrustRow(m &store, qint16 idSite, const QLineEdit &url, QObject *parent = nullptr);

    // Puts the label, the fingerprint and the button on row of the editor's grid.
    void placeIn(QGridLayout &grid, int row);
    // Shows the stored trust (canonical fingerprint, empty for none).
    void load(const QString &trustedCert);

    // The question that shows a fetched certificate before it is trusted.
    static QString trustQuestion(const QString &server, const CertificateProbe::Result &shown);

private:
    void fetchCertificate();
    void offerToTrust(const CertificateProbe::Result &shown);
    void removeTrust();
    void store(const QString &fingerprint);
    void updateControls();

    m &m_store;
    const qint16 m_idSite;
    const QLineEdit &m_url;
    CertificateProbe m_probe;
    QString m_probedServer;
    QLineEdit *m_trustedCert;
    QAction *m_remove;
    QPushButton *m_trust;
};

} // namespace sentrel
