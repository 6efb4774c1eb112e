#pragma once

#include <QSslCertificate>
#include <QString>
#include <QStringList>

namespace sentrel {

struct Settings;

// How the mailer reaches its server: the plain conversation, STARTTLS on the
// submission port, or TLS from the first byte.
enum class MailSecurity { None, StartTls, Tls };

// The mail settings beyond the server: security, the login and the one
// certificate the user chose to trust. The password is kept in memory only.
struct MailAccount
{
    MailSecurity security = MailSecurity::None;
    QString userName; // empty: no authentication
    QString password;
    QString trustedCertificate; // SHA-256 fingerprint, hex with or without colons

    // The port a server setting without one uses: 25, 587 or 465.
    quint16 defaultPort() const;
};

// "starttls" and "tls" in any letter case; anything else is the plain conversation.
MailSecurity mailSecurityOf(const QString &setting);
QString mailSecurityName(MailSecurity security);
MailAccount mailAccountOf(const Settings &settings);

// A certificate's SHA-256 fingerprint as users compare it: "AB:01:...".
QString certificateFingerprint(const QSslCertificate &certificate);
// True when fingerprint (hex; colons, blanks and letter case aside) is the
// certificate's SHA-256 fingerprint. An empty fingerprint matches nothing.
bool fingerprintMatches(const QSslCertificate &certificate, const QString &fingerprint);
// The subject's name as one short line ("mail.example.com").
QString certificateSubject(const QSslCertificate &certificate);

// What a server's EHLO reply offers, read from its lines ("250-STARTTLS").
struct MailServerOffer
{
    bool startTls = false;
    bool eightBitMime = false;
    bool authPlain = false;
    bool authLogin = false;

    static MailServerOffer fromEhloReply(const QStringList &lines);
};

} // namespace sentrel
