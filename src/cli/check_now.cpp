/*
 * Runs one pass of the check engine and turns its signals into printed lines and an exit code.
 * Each siteChecked stores a result, which printKnown writes out in the pass's order; passFinished
 * leads to conclude once the alerts are idle. When no pass starts, concludeUnchecked stands in for
 * that path and ends in conclude too. In the Nagios format results are only gathered, and a single
 * line is printed at the end.
 */
#include "cli/check_now.h"

#include "alerts/alert_dispatch.h"
#include "base/site_state.h"
#include "cli/command_line.h"
#include "cli/state_line.h"
#include "engine/check_engine.h"
#include "store/store.h"

#include <QTimer>

#include <cstdio>

namespace sentrel::cli {

namespace {

void printLine(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Standard output to a pipe or file is usually buffered in blocks: without the flush a
    // finished line would wait there.
    std::fflush(stdout);
}

} // namespace

CheckNow::CheckNow(m &store, Format format, QObject *parent)
    : QObject(parent), m_store(store), m_format(format), m_parts(store)
{
    CheckEngine *engine = m_parts.engine.get();
    connect(engine, &CheckEngine::siteChecked, this,
        [this](qint16 idSite, const QString &url, SiteCondition condition, const QString &failure,
            std::optional<qint64> responseMs) {
            m_anyDown = m_anyDown || countsAsDown(condition);
            m_offline = m_offline || condition == SiteCondition::Unknown;
            m_checked[idSite] = {idSite, url, condition, responseMs};
            if (m_format == Format::Nagios)
                return;
            m_lines.insert(idSite, stateLine(idSite, url, condition, failure, responseMs));
            printKnown(false);
        });
    connect(engine, &CheckEngine::passStarted, this, [this](const QList<qint16> &idSites) {
        m_passStarted = true;
        // printKnown walks this list, so a line whose site is not in it is never printed.
        m_order = idSites;
    });
    // Said before any line it explains.
    connect(
        engine, &CheckEngine::offlineChanged, this, [this](bool offline, const QString &reason) {
            // Only the first news of being offline is printed. If an inconclusive check has set
            // m_offline before, m_offlineReason stays empty and conclude asks the engine for the
            // reason.
            if (!offline || m_offline)
                return;
            m_offline = true;
            m_offlineReason = reason;
            if (m_format == Format::Lines)
                printLine(QStringLiteral("OFFLINE ") + oneLine(reason));
        });
    connect(engine, &CheckEngine::failed, this,
        [this](const QString &message) { m_failure = message; });
    // A failure is reported right after the pass ends: the answer waits a
    // turn. The pass's grouped alerts go out as it ends, and every alert still
    // going out (one held for a site whose parent came up) is waited for.
    connect(engine, &CheckEngine::passFinished, this, [this] {
        m_parts.engine->stopChecking();
        m_parts.alerts->sendGroupNow();
        m_parts.alerts->whenIdle([this] { conclude(); });
    });
}

CheckNow::~CheckNow()
{
    m_parts.close();
}

void CheckNow::run(std::function<void(int)> done)
{
    // Stored before the engine starts, because conclude calls it without testing that it is set.
    m_done = std::move(done);
    if (const QString lost = m_store.unreadablePasswordsNotice(); !lost.isEmpty())
        std::fprintf(stderr, "%s\n", lost.toLocal8Bit().constData());
    m_parts.engine->startChecking();
    // A pass counts as started only if passStarted came during startChecking. Otherwise the run
    // concludes from the event loop, after this method has returned.
    if (!m_passStarted)
        QTimer::singleShot(0, this, &CheckNow::concludeUnchecked);
}

void CheckNow::printKnown(bool pastGaps)
{
    // m_printed keeps its place between calls. With the order 3, 5, 8 and site 5 answering first,
    // nothing is printed; when 3 answers, 3 and 5 go out and the loop stops at 8.
    for (; m_printed < m_order.size(); ++m_printed) {
        const qint16 idSite = m_order[m_printed];
        if (!m_lines.contains(idSite)) {
            if (pastGaps)
                continue;
            return;
        }
        printLine(m_lines.take(idSite));
    }
}

void CheckNow::concludeUnchecked()
{
    m_parts.engine->stopChecking();
    try {
        for (const Site &site : m_store.dueSites(1)) {
            if (!site.url.isEmpty() && m_format == Format::Lines)
                printLine(QStringLiteral("UNKNOWN %1 %2 not checked, this machine is offline")
                              .arg(site.id)
                              .arg(site.url));
        }
    } catch (const std::exception &error) {
        // Kept rather than thrown on, so conclude still runs and reports it ahead of the offline
        // state.
        m_failure = QString::fromUtf8(error.what());
    }
    conclude();
}

void CheckNow::conclude()
{
    if (m_format == Format::Nagios) {
        QList<CheckedSite> sites;
        // Walks m_order because a QHash has no dependable order; sites without a result are left
        // out of the summary.
        for (const qint16 idSite : std::as_const(m_order)) {
            if (m_checked.contains(idSite))
                sites << m_checked.value(idSite);
        }
        // This machine offline, the pass could not tell how the sites stand.
        const PluginOutput output = !m_failure.isEmpty()
            ? nagiosUnknown(QStringLiteral("the check could not run to its end: ") + m_failure)
            : m_offline ? nagiosUnknown(QStringLiteral("this machine is offline: ")
                  + (m_offlineReason.isEmpty() ? m_parts.engine->offlineReason() : m_offlineReason))
                        : nagiosSummary(sites);
        printLine(output.line);
        m_done(output.exitCode);
        return;
    }
    // A pass cut short by a failure leaves gaps: what is known still goes out.
    printKnown(true);
    if (!m_failure.isEmpty()) {
        std::fprintf(stderr, "The check could not run to its end: %s\n",
            m_failure.toLocal8Bit().constData());
        m_done(exitCannotRun);
        return;
    }
    // Being offline outranks a site that is down, as a failure above outranks both.
    m_done(m_offline ? exitOffline : m_anyDown ? exitFailure : exitSuccess);
}

} // namespace sentrel::cli
