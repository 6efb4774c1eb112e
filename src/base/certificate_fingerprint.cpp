/*
 * Writes, normalises and compares SHA-256 fingerprints of certificates, and gives certificate
 * names in a form fit to show. canonicalFingerprint() and fingerprintMatches() both reduce the
 * given text to bare lower-case digits through hexDigits(), so "AB:CD" and "ab cd" count as equal.
 */
#include "base/certificate_fingerprint.h"

#include <QCryptographicHash>

namespace sentrel {

namespace {

constexpr qsizetype maxNameLength = 200;
constexpr qsizetype sha256HexDigits = 64;

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The hex digits of a fingerprint, lower-case, separators left out; empty when
// anything else is in it.
QByteArray hexDigits(const QString &fingerprint)
{
    QByteArray hex;
    for (const QChar c : fingerprint) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        if (!isHexDigit(c))
            return {};
        // The cast loses nothing, since isHexDigit() lets only ASCII through.
        hex += static_cast<char>(c.toLower().unicode());
    }
    return hex;
}

// The server wrote the name: no control character of it reaches a status line.
QString shortName(QString name, const QString &none)
{
    name = name.left(maxNameLength);
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    // Trimmed after the replacement, so a name made up only of control characters ends empty and
    // gives way to none.
    name = name.trimmed();
    return name.isEmpty() ? none : name;
}

} // namespace

QString certificateFingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString canonicalFingerprint(const QString &fingerprint)
{
    const QByteArray hex = hexDigits(fingerprint);
    // 32 digest bytes make 64 digits; a shorter hash, such as a SHA-1 of 40 digits, gives an empty
    // result.
    if (hex.size() != sha256HexDigits)
        return {};
    return QString::fromLatin1(QByteArray::fromHex(hex).toHex(':').toUpper());
}

bool fingerprintMatches(const QSslCertificate &certificate, const QString &fingerprint)
{
    const QByteArray hex = hexDigits(fingerprint);
    if (hex.isEmpty() || certificate.isNull())
        return false;
    // No length check is needed: the digest has 64 digits, so a partial fingerprint cannot equal
    // it. toHex() writes lower case, as hexDigits() does.
    return hex == certificate.digest(QCryptographicHash::Sha256).toHex();
}

QString certificateSubject(const QSslCertificate &certificate)
{
    return shortName(certificate.subjectDisplayName(), QStringLiteral("(no subject)"));
}

QString certificateIssuer(const QSslCertificate &certificate)
{
    return shortName(certificate.issuerDisplayName(), QStringLiteral("(no issuer)"));
}

} // namespace sentrel
