/*
 * Translates between the forms mail security takes: the text in the settings, the enum the mailer
 * works with, and the extensions a server lists after EHLO. mailAccountOf gathers the account from
 * the settings, and defaultPort then follows from its security. The functions share no state, and
 * text they don't recognise leads to a default, not to an error.
 */
#include "alerts/mail_security.h"

#include "store/settings.h"

namespace sentrel {

quint16 MailAccount::defaultPort() const
{
    switch (security) {
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::Tls:
        return 465;
    case MailSecurity::None:
        break;
    }
    return 25;
}

MailSecurity mailSecurityOf(const QString &setting)
{
    const QString name = setting.trimmed().toLower();
    if (name == QLatin1String("starttls"))
        return MailSecurity::StartTls;
    if (name == QLatin1String("tls"))
        return MailSecurity::Tls;
    return MailSecurity::None;
}

QString mailSecurityName(MailSecurity security)
{
    switch (security) {
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::Tls:
        return QStringLiteral("tls");
    case MailSecurity::None:
        break;
    }
    return QStringLiteral("none");
}

MailAccount mailAccountOf(const Settings &settings)
{
    return {mailSecurityOf(settings.smtpSecurity), settings.smtpUserName, settings.smtpPassWord,
        settings.smtpTrustedCert};
}

MailServerOffer MailServerOffer::fromEhloReply(const QStringList &lines)
{
    MailServerOffer offer;
    // The first line greets; each later one names an extension and its parameters.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Four characters go first, the reply code and its separator: "250-AUTH PLAIN LOGIN"
        // becomes AUTH, PLAIN and LOGIN. Upper case makes the comparisons below independent of the
        // server's spelling.
        const QStringList words
            = lines.at(i).mid(4).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString &keyword = words.first();
        if (keyword == QLatin1String("STARTTLS"))
            offer.startTls = true;
        else if (keyword == QLatin1String("8BITMIME"))
            offer.eightBitMime = true;
        else if (keyword == QLatin1String("AUTH")) {
            // A server may send more than one AUTH line; a mechanism found on an earlier one stays
            // on offer.
            offer.authPlain = offer.authPlain || words.contains(QLatin1String("PLAIN"));
            offer.authLogin = offer.authLogin || words.contains(QLatin1String("LOGIN"));
        }
    }
    return offer;
}

} // namespace sentrel
