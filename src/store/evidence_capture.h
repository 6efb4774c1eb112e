#pragma once

#include "base/page_comparison.h"
#include "store/check_result.h"
#include "store/evidence.h"
#include "store/site_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

// What a down check keeps as evidence, made from its result: when, which
// kind, and the answer cut to the table's limits with every credential
// hidden.
namespace evidence_capture {

// What a hidden value reads.
inline constexpr const char *hidden = "[hidden]";

// Why the check failed, as --check-now says it: the request's failure, else
// the compare rule's reason.
QString reasonOf(const CheckResult &result, const Verdict &verdict);

// A failed check is kept after an up one (or the first check of a site), and
// while the site fails, each time the reason is another than the newest kept.
bool isKept(bool previousFailed, const QString &reason, const std::optional<QString> &newestReason);

// The texts a request carried that must never be kept: the password (or
// bearer token), and the user name and password as basic authentication
// sends them.
QList<QByteArray> credentialsOf(const QString &userName, const QString &password);

// All that a site's request carried that its evidence never keeps.
struct RequestCredentials
{
    // Hidden wherever they stand, in the answer's headers and in the page.
    QList<QByteArray> secrets;
    // The names of the site's own request headers, in lower case: an
    // answer's header of one of these names is hidden whatever its value.
    QList<QByteArray> headerNames;
};

// The site's password or token and user name (credentialsOf), and its own
// request headers: their names, their values and, after a scheme
// ("Token abc"), the credential alone; all but the well-known headers that
// carry none (Accept, User-Agent, ...).
RequestCredentials requestCredentialsOf(const Site &site);

// The header lines kept of an answer: a Set-Cookie value, the value of any
// header whose name or value says it carries a credential (Authorization,
// X-Api-Key, "Bearer ...", ...), of any header named as one the site sends
// itself, and any value holding one of the secrets read "[hidden]"; at most
// EvidenceTable::maxHeaderBytes of them, whole lines first.
QByteArray keptHeaders(QByteArrayView received, const RequestCredentials &credentials);

// The first EvidenceTable::maxBodyBytes of the page (UTF-8, cut between two
// characters), every one of secrets in it hidden.
QByteArray keptBody(QByteArrayView page, const QList<QByteArray> &secrets);

// The evidence of a down check of site idSite at at; page is the page (or
// failure text) in UTF-8, as the store keeps it. A check failed for its
// answer's status keeps that answer's page (result.response.failedPage).
Evidence capture(qint16 idSite, const CheckResult &result, const Verdict &verdict,
    QByteArrayView page, const QDateTime &at, const RequestCredentials &credentials);

} // namespace evidence_capture
} // namespace sentrel
