// Judging one fetched page by the site's compare rule: by default up when it
// equals the site's reference text exactly. Then recording the check.
#include "store/store.h"

#include "base/clock.h"
#include "base/timestamp.h"
#include "store/evidence_capture.h"
#include "store/schema.h"

#include <QHash>

#include <algorithm>

namespace sentrel {

namespace {

// A rule's compare made ready, kept while the program runs: a pass compiles
// the patterns of each rule once, not at every check. Rules typed since are
// few; the cache starts again should it ever hold many.
const PageComparison &comparisonFor(const CompareRule &rule)
{
    constexpr qsizetype mostKept = 256;
    thread_local QHash<QString, PageComparison> kept;
    const QString key = compareModeName(rule.mode) + (rule.trim ? u'+' : u'-') + rule.pattern;
    auto found = kept.find(key);
    if (found == kept.end()) {
        if (kept.size() >= mostKept)
            kept.clear();
        found = kept.insert(key, PageComparison(rule));
    }
    return *found;
}

// The update of a site row that records one check, in one statement; the
// page goes into the site's page row (site_pages.h), bound last without a
// copy, and the reference takes the same value when the page becomes it.
const QString measuresSet = QStringLiteral(
    "update sites set lastChecked = ?1, responseMs = ?2, httpStatus = ?3, certDays = ?4");
const QString recordSql = measuresSet + QStringLiteral(" where idSite = ?5");
// The same with the alert state and the counters of the check's policy.
const QString recordPolicySql = measuresSet
    + QStringLiteral(", status = ?5, failedChecks = ?6, failingSince = ?7, lastAlert = ?8,"
                     " success = min(success + ?9, ?11), failure = min(failure + ?10, ?11),"
                     " lastFailure = ?13, goodChecks = ?14, slow = ?15 where idSite = ?12");
const QString pageSql = QStringLiteral("insert into sitePages (idSite, content_runtime)"
                                       " select idSite, ?2 from sites where idSite = ?1"
                                       " on conflict(idSite) do update set content_runtime = ?2");
const QString pageReferenceSql
    = QStringLiteral("insert into sitePages (idSite, content_runtime, content_compare)"
                     " select idSite, ?2, ?2 from sites where idSite = ?1"
                     " on conflict(idSite) do update set content_runtime = ?2,"
                     " content_compare = ?2");

// True when the page is known to be the stored text from the UTF-8 forms
// both have already, without making the stored one a text: equal bytes are
// the same text when the page is valid UTF-16 (a lone surrogate has no UTF-8
// form). False says only that the texts must be compared as texts.
bool knownSameAsStored(const QString &page, QByteArrayView pageUtf8, QByteArrayView stored)
{
    return pageUtf8 == stored && isValidUtf16(page);
}

} // namespace

bool m::isFailureText(const QString &text)
{
    return isFailureText(QByteArrayView(text.toUtf8()));
}

bool m::isFailureText(QByteArrayView text)
{
    if (text == "ERROR")
        return true;
    return text.startsWith("11:") && !text.contains('\n') && !text.contains('\r');
}

bool m::testSite(
    qint16 idSite, const QString &content_runtime, qint32 errCode, const QString &errDescription)
{
    return testSite(idSite, content_runtime, errCode, errDescription, 0).up;
}

Verdict m::testSite(qint16 idSite, const QString &content_runtime, qint32 errCode,
    const QString &errDescription, int httpStatus, const CheckMeasures &measures,
    QDateTime *checkedAt)
{
    // One commit: the page, the log row and the time of the check are
    // recorded together or not at all.
    JudgedResult judged
        = judgeSite(idSite, {content_runtime, errCode, errDescription, httpStatus, measures, {}});
    const QDateTime stamped = recordCheck(judged);
    judged.commit();
    if (checkedAt)
        *checkedAt = stamped;
    return judged.verdict();
}

JudgedResult::JudgedResult(SqliteConnection &connection, qint16 idSite, CheckResult &&result)
    : m_idSite(idSite),
      m_result(std::move(result)),
      m_commit(std::make_unique<SqliteTransaction>(connection))
{
}

void JudgedResult::commit()
{
    if (!m_commit)
        return;
    m_commit->commit();
    m_commit.reset();
}

JudgedResult m::judgeSite(qint16 idSite, CheckResult &&result)
{
    // The commit is open before the judgement reads: what it judges against
    // is what the result's writes replace.
    JudgedResult judged(m_conn, idSite, std::move(result));
    const CheckResult &taken = judged.m_result;
    judged.m_page = taken.content.toUtf8();
    const bool gotPage = taken.errCode == 0 && taken.errDescription.isEmpty();
    SqliteStatement site = m_conn.prepare(
        QStringLiteral("select url,compareMode,comparePattern,compareTrim,"
                       "status,failedChecks,lastChecked from sites where idSite = ?"),
        {idSite});
    CompareRule rule;
    if (site.next()) {
        judged.m_url = site.text(0);
        rule = {compareModeFromName(site.text(1)), site.text(2), site.integer(3) != 0};
        // Failing (checks failed, too few to count as down) or down after a check.
        judged.m_previousFailed = site.integer(5) > 0
            || (site.integer(4) == 0
                && site.utf8(6).compare(QByteArrayView(schema::neverChecked)) > 0);
    }
    // The reference is read only for a page to compare with it.
    SqliteStatement page = m_conn.prepare(
        QStringLiteral("select content_compare from sitePages where idSite = ?"), {idSite});
    QByteArrayView reference; // the stored reference text, valid while page stays on its row
    if (gotPage && page.next())
        reference = page.utf8(0);
    const PageComparison &comparison = comparisonFor(rule);
    if (!gotPage) {
        // A check that got no page is down and leaves the reference alone.
        judged.m_verdict = {false, taken.errDescription};
    } else if (reference.isEmpty() || isFailureText(reference)) {
        // The first page seen for a site becomes its reference, also in place
        // of a failure text that an older version stored as one.
        judged.m_becomesReference = true;
        judged.m_replacedReference = reference.toByteArray();
        judged.m_verdict = comparison.judge(taken.content, taken.content, taken.httpStatus);
    } else if (comparison.comparesWholeText()
        && knownSameAsStored(taken.content, judged.m_page, reference)) {
        judged.m_verdict = comparison.sameTextVerdict(true);
    } else {
        judged.m_verdict
            = comparison.judge(QString::fromUtf8(reference), taken.content, taken.httpStatus);
    }
    return judged;
}

QDateTime m::recordCheck(
    const JudgedResult &judged, Site *site, bool counted, bool inMaintenance)
{
    Q_ASSERT(judged.isOpen()); // written in the result's commit, never on its own
    const qint16 idSite = judged.m_idSite;
    const CheckResult &result = judged.m_result;
    const CheckMeasures &measures = result.measures;
    const bool up = judged.m_verdict.up;
    // Stored to the second, as the time is read back.
    QDateTime now
        = QDateTime::fromSecsSinceEpoch(m_clock.nowUtc().toSecsSinceEpoch(), Qt::UTC);
    const QString stored = timestamp::toStored(now);
    const QVariant responseMs = sqlValue(measures.responseMs);
    const QVariant httpStatus = sqlValue(measures.httpStatus);
    const QVariant certDays = sqlValue(measures.certDays);
    if (site) {
        // A counter holds 16 bits: it stays at its ceiling instead of overflowing.
        m_conn.run(recordPolicySql,
            {stored, responseMs, httpStatus, certDays, site->status, site->failedChecks,
                storedUtc(site->failingSince), storedUtc(site->lastAlert), counted && up ? 1 : 0,
                counted && !up ? 1 : 0, maxCount, idSite,
                site->lastFailure.isEmpty() ? QVariant() : QVariant(site->lastFailure),
                site->goodChecks, site->slow});
        site->lastChecked = now;
        if (counted) {
            qint16 &count = up ? site->success : site->failure;
            count = std::min<qint16>(count + 1, maxCount);
        }
    } else {
        m_conn.run(recordSql, {stored, responseMs, httpStatus, certDays, idSite});
    }
    SqliteStatement page
        = m_conn.prepare(judged.m_becomesReference ? pageReferenceSql : pageSql, {idSite});
    page.bindUtf8(2, judged.m_page);
    page.next();
    insertLog(idSite, judged.m_url, up, result.errCode, result.errDescription,
        up ? QByteArrayView() : QByteArrayView(judged.m_page), measures, inMaintenance);
    if (judged.m_becomesReference && !judged.m_replacedReference.isEmpty())
        m_versions.keep(idSite, judged.m_replacedReference, now);
    if (!up && m_settings.values().logChecks)
        keepEvidenceOf(judged, now);
    return now;
}

void m::keepEvidenceOf(const JudgedResult &judged, const QDateTime &at)
{
    const qint16 idSite = judged.m_idSite;
    const QString reason = evidence_capture::reasonOf(judged.m_result, judged.m_verdict);
    if (!evidence_capture::isKept(judged.m_previousFailed, reason, m_evidence.newestReason(idSite)))
        return;
    // The credentials the request carried, as the site holds them.
    const std::optional<Site> site = m_sites.find(idSite);
    const evidence_capture::RequestCredentials credentials = site
        ? evidence_capture::requestCredentialsOf(*site)
        : evidence_capture::RequestCredentials();
    m_evidence.add(evidence_capture::capture(
        idSite, judged.m_result, judged.m_verdict, judged.m_page, at, credentials));
}

} // namespace sentrel
