#pragma once

#include "base/certificate_fingerprint.h"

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
