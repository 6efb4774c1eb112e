// The evidence a down check keeps: the answer cut to its limits, and nothing
// that lets anybody in.
#include "store/evidence_capture.h"

#include "base/request_headers.h"

#include <QByteArrayList>

#include <algorithm>
#include <array>

namespace sentrel::evidence_capture {

namespace {

// Parts of header names that carry a credential or a session: cookies,
// authorization and its kin, tokens, keys, signatures.
constexpr std::array<const char *, 14> credentialNameParts{"cookie", "auth", "token", "secret",
    "password", "passwd", "credential", "session", "api-key", "apikey", "api_key", "signature",
    "csrf", "xsrf"};
// The challenges a server sends say how to log in, not with what: they stay.
constexpr std::array<const char *, 2> challengeNames{"www-authenticate", "proxy-authenticate"};
// Well-known request headers that say what the client accepts or who it is
// and carry no credential: a site that sends one leaves the answer as it
// came (hiding "application/json" or "de" wherever it stands would spoil
// the evidence).
constexpr std::array<const char *, 14> plainRequestHeaders{"accept", "accept-charset",
    "accept-encoding", "accept-language", "cache-control", "content-type", "dnt", "if-match",
    "if-modified-since", "if-none-match", "origin", "pragma", "referer", "user-agent"};
// Values that are credentials whatever header holds them.
constexpr std::array<const char *, 6> credentialSchemes{
    "bearer ", "basic ", "digest ", "negotiate ", "ntlm ", "token "};

bool isChallenge(QByteArrayView name)
{
    return std::any_of(challengeNames.begin(), challengeNames.end(),
        [&](const char *challenge) { return name.compare(challenge, Qt::CaseInsensitive) == 0; });
}

bool namesCredential(QByteArrayView name)
{
    const QByteArray lower = name.toByteArray().toLower();
    return std::any_of(credentialNameParts.begin(), credentialNameParts.end(),
        [&](const char *part) { return lower.contains(part); });
}

bool isPlainRequestHeader(QByteArrayView name)
{
    return std::any_of(plainRequestHeaders.begin(), plainRequestHeaders.end(),
        [&](const char *plain) { return name.compare(plain, Qt::CaseInsensitive) == 0; });
}

bool holdsSecret(QByteArrayView text, const QList<QByteArray> &secrets)
{
    return std::any_of(secrets.begin(), secrets.end(),
        [&](const QByteArray &secret) { return !secret.isEmpty() && text.contains(secret); });
}

bool startsWithScheme(QByteArrayView value)
{
    const QByteArray lower = value.toByteArray().toLower();
    return std::any_of(credentialSchemes.begin(), credentialSchemes.end(),
        [&](const char *scheme) { return lower.startsWith(scheme); });
}

bool isSentByTheSite(QByteArrayView name, const QList<QByteArray> &headerNames)
{
    const QByteArray lower = name.toByteArray().toLower();
    return headerNames.contains(lower);
}

// The line as kept: its value hidden when it carries a credential.
QByteArray keptLine(QByteArrayView line, const RequestCredentials &credentials)
{
    const QList<QByteArray> &secrets = credentials.secrets;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) { // not a header line; kept unless it holds a credential
        const bool credential = startsWithScheme(line) || holdsSecret(line, secrets);
        return credential ? QByteArray(hidden) : line.toByteArray();
    }
    const QByteArrayView name = line.first(colon).trimmed();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    // A challenge ("Bearer realm=...") names a scheme and carries nothing.
    const bool credential = holdsSecret(value, secrets)
        || isSentByTheSite(name, credentials.headerNames)
        || (!isChallenge(name) && (namesCredential(name) || startsWithScheme(value)));
    return credential ? name.toByteArray() + ": " + hidden : line.toByteArray();
}

// The largest length up to size that ends between two UTF-8 characters.
qsizetype wholeCharacters(QByteArrayView text, qsizetype size)
{
    if (size >= text.size())
        return text.size();
    while (size > 0 && (static_cast<unsigned char>(text.at(size)) & 0xc0) == 0x80)
        --size;
    return size;
}

} // namespace

QString reasonOf(const CheckResult &result, const Verdict &verdict)
{
    if (!result.errDescription.isEmpty())
        return result.errDescription;
    return verdict.reason.isEmpty() ? QStringLiteral("content differs") : verdict.reason;
}

bool isKept(bool previousFailed, const QString &reason, const std::optional<QString> &newestReason)
{
    return !previousFailed || !newestReason || *newestReason != reason;
}

QList<QByteArray> credentialsOf(const QString &userName, const QString &password)
{
    QList<QByteArray> secrets;
    if (!password.isEmpty())
        secrets.append(password.toUtf8());
    if (!userName.isEmpty()) {
        const QByteArray pair = (userName + QLatin1Char(':') + password).toUtf8();
        secrets.append(pair);
        secrets.append(pair.toBase64());
    }
    return secrets;
}

RequestCredentials requestCredentialsOf(const Site &site)
{
    RequestCredentials credentials{credentialsOf(site.userName, site.password), {}};
    for (const QByteArray &line : RequestHeaders::parse(site.request->headers).lines) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (isPlainRequestHeader(name) && !startsWithScheme(value))
            continue;
        credentials.headerNames.append(name);
        if (value.isEmpty())
            continue;
        credentials.secrets.append(value);
        if (startsWithScheme(value)) // "Token abc": abc also where it stands alone
            credentials.secrets.append(value.sliced(value.indexOf(' ') + 1).trimmed());
    }
    return credentials;
}

QByteArray keptHeaders(QByteArrayView received, const RequestCredentials &credentials)
{
    QByteArray kept;
    for (const QByteArray &raw : received.toByteArray().split('\n')) {
        const QByteArrayView line = QByteArrayView(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QByteArray shown = keptLine(line, credentials) + "\r\n";
        const qsizetype room = EvidenceTable::maxHeaderBytes - kept.size();
        if (shown.size() > room) {
            // A line too long for what is left is cut at the limit.
            if (room > 2)
                kept += shown.first(room - 2) + "\r\n";
            break;
        }
        kept += shown;
    }
    return kept;
}

QByteArray keptBody(QByteArrayView page, const QList<QByteArray> &secrets)
{
    // A secret across the limit is hidden as well: the cut comes after.
    qsizetype longest = 0;
    for (const QByteArray &secret : secrets)
        longest = std::max(longest, secret.size());
    QByteArray body
        = page.first(wholeCharacters(page, EvidenceTable::maxBodyBytes + longest)).toByteArray();
    for (const QByteArray &secret : secrets) {
        if (!secret.isEmpty())
            body.replace(secret, hidden);
    }
    body.truncate(wholeCharacters(body, EvidenceTable::maxBodyBytes));
    return body;
}

Evidence capture(qint16 idSite, const CheckResult &result, const Verdict &verdict,
    QByteArrayView page, const QDateTime &at, const RequestCredentials &credentials)
{
    Evidence evidence;
    evidence.idSite = idSite;
    evidence.at = at;
    evidence.httpStatus = result.measures.httpStatus;
    if (!evidence.httpStatus && result.httpStatus > 0)
        evidence.httpStatus = result.httpStatus;
    // A page that came with a good status and does not pass is a change of
    // the page; everything else (no page, an error status) a failure.
    const bool gotPage = result.errCode == 0 && result.errDescription.isEmpty();
    const int status = evidence.httpStatus.value_or(0);
    evidence.kind = gotPage && (status == 0 || (status >= 200 && status < 400))
        ? Evidence::Kind::Change
        : Evidence::Kind::Failure;
    evidence.statusLine = QString::fromLatin1(result.response.statusLine).trimmed();
    evidence.headers = keptHeaders(result.response.headers, credentials);
    // The page the answer brought: the check's own, or the one whose status
    // failed the check.
    const QByteArray failedPage = gotPage ? QByteArray() : result.response.failedPage.toUtf8();
    if (gotPage || !failedPage.isEmpty()) {
        const QByteArrayView body = gotPage ? page : QByteArrayView(failedPage);
        evidence.body = keptBody(body, credentials.secrets);
        evidence.bodyBytes
            = result.response.bodyBytes > 0 ? result.response.bodyBytes : body.size();
    }
    evidence.reason = reasonOf(result, verdict);
    evidence.remoteAddress = result.response.remoteAddress;
    evidence.responseMs = result.measures.responseMs;
    return evidence;
}

} // namespace sentrel::evidence_capture
