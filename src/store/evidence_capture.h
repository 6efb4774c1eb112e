#pragma once

#include "base/page_comparison.h"
#include "store/check_result.h"
#include "store/evidence.h"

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

// The texts a request carried that must never be kept: the password, and the
// user name and password as basic authentication sends them.
QList<QByteArray> credentialsOf(const QString &userName, const QString &password);

// The header lines kept of an answer: a Set-Cookie value, the value of any
// header whose name or value says it carries a credential (Authorization,
// X-Api-Key, "Bearer ...", ...) and any value holding one of secrets read
// "[hidden]"; at most EvidenceTable::maxHeaderBytes of them, whole lines
// first.
QByteArray keptHeaders(QByteArrayView received, const QList<QByteArray> &secrets);

// The first EvidenceTable::maxBodyBytes of the page (UTF-8, cut between two
// characters), every one of secrets in it hidden.
QByteArray keptBody(QByteArrayView page, const QList<QByteArray> &secrets);

// The evidence of a down check of site idSite at at; page is the page (or
// failure text) in UTF-8, as the store keeps it.
Evidence capture(qint16 idSite, const CheckResult &result, const Verdict &verdict,
    QByteArrayView page, const QDateTime &at, const QList<QByteArray> &secrets);

} // namespace evidence_capture
} // namespace sentrel
