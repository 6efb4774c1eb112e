#pragma once

#include <QSslCertificate>
#include <QString>

namespace sentrel {

// A server certificate as users compare and trust it: its SHA-256 fingerprint
// and its names, for the mail server and the monitored https sites alike.

// A certificate's SHA-256 fingerprint in its one stored and shown form:
// upper-case hex pairs joined by ':' ("AB:01:...").
QString certificateFingerprint(const QSslCertificate &certificate);
// A fingerprint as typed or stored (hex; colons, blanks and letter case aside)
// in that form; empty when it is not the 32 bytes of a SHA-256 digest.
QString canonicalFingerprint(const QString &fingerprint);
// True when fingerprint (hex; colons, blanks and letter case aside) is the
// certificate's SHA-256 fingerprint. An empty fingerprint matches nothing.
bool fingerprintMatches(const QSslCertificate &certificate, const QString &fingerprint);
// The subject's and the issuer's names as one short line each
// ("mail.example.com"), without the control characters a server may put there.
QString certificateSubject(const QSslCertificate &certificate);
QString certificateIssuer(const QSslCertificate &certificate);

} // namespace sentrel
