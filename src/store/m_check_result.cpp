// Judging one fetched page by the site's compare rule: by default up when it
// equals the site's reference text exactly.
#include "store/m.h"

#include "base/clock.h"
#include "base/timestamp.h"

#include <QHash>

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

} // namespace

bool m::isFailureText(const QString &reference)
{
    if (reference == QLatin1String("ERROR"))
        return true;
    return reference.startsWith(QLatin1String("11:")) && !reference.contains(QLatin1Char('\n'))
        && !reference.contains(QLatin1Char('\r'));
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
    // One transaction: the page, the log row and the time of the check are
    // recorded together or not at all.
    SqliteTransaction transaction(m_conn);
    QString url;
    QString reference;
    CompareRule rule;
    {
        SqliteStatement site = m_conn.prepare(
            QStringLiteral("select url,content_compare,compareMode,comparePattern,compareTrim"
                           " from sites where idSite = ?"),
            {idSite});
        if (site.next()) {
            url = site.text(0);
            reference = site.text(1);
            rule = {compareModeFromName(site.text(2)), site.text(3), site.integer(4) != 0};
        }
    }
    // A check that got no page is down and leaves the reference alone; the
    // first page seen for a site becomes its reference, also in place of a
    // failure text that an older version stored as one.
    const bool gotPage = errCode == 0 && errDescription.isEmpty();
    if (gotPage && (reference.isEmpty() || isFailureText(reference))) {
        reference = content_runtime;
        m_conn.run(QStringLiteral("update sites set content_compare = ? WHERE idsite = ?"),
            {content_runtime, idSite});
    }
    m_conn.run(QStringLiteral("update sites set content_runtime = ? WHERE idsite = ?"),
        {content_runtime, idSite});
    const Verdict verdict = gotPage
        ? comparisonFor(rule).judge(reference, content_runtime, httpStatus)
        : Verdict{false, errDescription};
    const bool up = verdict.up;
    writeLog(idSite, url, up, errCode, errDescription, up ? QString() : content_runtime, measures);
    // Stored to the second, as the time is read back.
    const QDateTime now
        = QDateTime::fromSecsSinceEpoch(m_clock.nowUtc().toSecsSinceEpoch(), Qt::UTC);
    m_conn.run(QStringLiteral("update sites set lastChecked = ?, responseMs = ?, httpStatus = ?,"
                              " certDays = ? where idsite = ?"),
        {timestamp::toStored(now), sqlValue(measures.responseMs), sqlValue(measures.httpStatus),
            sqlValue(measures.certDays), idSite});
    transaction.commit();
    if (checkedAt)
        *checkedAt = now;
    return verdict;
}

} // namespace sentrel
