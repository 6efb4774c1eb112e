// One check pass: the due sites are fetched on up to five slots at a time, in
// site order, each judged as its slot comes up free, then the pass finishes.
// The pass resumes from the event loop whenever a slot ends, the slot timer
// ticks or monitoring is stopped; no step waits inside another.
#include "engine/check_engine.h"

#include "base/clock.h"
#include "engine/http_operation.h"
#include "engine/inet.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QScopeGuard>

namespace sentrel {

void CheckEngine::checkSites(qint16 mode)
{
    if (m_isChecking)
        return;
    indicators(RunState::start);
    m_isChecking = true;
    guardPass([this, mode] {
        // The settings are read once for the pass, not once for each result.
        m_store.holdSettings();
        initSockets(m_store.dueSites(mode));
        m_tmrInet.start();
        QList<qint16> idSites;
        for (const PassEntry &entry : std::as_const(m_entries))
            idSites.append(entry.site.id);
        Q_EMIT passStarted(idSites);
        if (siteCount() == 0) {
            finish();
            return;
        }
        m_next = 0;
        m_unit = m_trackWidth / siteCount();
        m_barWidth = m_unit;
        Q_EMIT progressBarChanged(m_barWidth);
        m_phase = Phase::Launch;
        pumpSoon();
    });
}

void CheckEngine::pump()
{
    // While a result's alerts go out the pass waits; it resumes when they are done.
    if (m_alertPending)
        return;
    if (m_phase == Phase::Launch && launch())
        return;
    if (m_phase == Phase::Drain)
        drainIfAllFree();
}

// Starts sites on the free slots; answers true when the pass is still
// launching (or has finished) and false when it has moved on to draining.
// Whatever the pass sends out may stop monitoring: it looks again after each
// of those effects, before the next.
bool CheckEngine::launch()
{
    for (const int slot : getAryFreeSockets()) {
        if (finishedOnStop())
            return true;
        if (m_slots[static_cast<size_t>(slot)].done) {
            takeResult(slot);
            if (m_alertPending)
                return true;
            if (finishedOnStop())
                return true;
        }
        startSite(slot, m_next);
        ++m_next;
        if (m_next == siteCount()) {
            enterDrain();
            return m_phase != Phase::Drain;
        }
        if (finishedOnStop())
            return true;
        // The bar spans the sites started and the one to start next.
        if (m_barWidth != m_unit * (m_next + 1)) {
            m_barWidth = m_unit * (m_next + 1);
            Q_EMIT progressBarChanged(m_barWidth);
        }
    }
    finishedOnStop();
    return true;
}

bool CheckEngine::finishedOnStop()
{
    if (m_isRunning)
        return false;
    finish();
    return true;
}

void CheckEngine::startSite(int slot, int entry)
{
    const Site &site = m_entries[entry].site;
    m_slots[static_cast<size_t>(slot)].entry = entry;
    const HttpOperation operation = httpOperation(m_store, site);
    Q_EMIT statusText(QStringLiteral("Testing: ") + site.url);
    Inet &inet = *m_slots[static_cast<size_t>(slot)].inet;
    inet.setURL(site.url);
    inet.setUserName(site.userName);
    inet.setPassword(site.password);
    inet.setTrustedCertificate(site.trustedCert);
    if (!inet.Execute(operation.verb, operation.body, operation.headers)) {
        // A request the control refuses counts as a failed check of the site.
        recordSlotFailure(slot, inet.ResponseCode(), inet.ResponseInfo());
        pumpSoon();
    }
}

void CheckEngine::enterDrain()
{
    if (!finishedOnStop())
        m_phase = Phase::Drain;
}

void CheckEngine::drainIfAllFree()
{
    // Once draining, every result is recorded even when monitoring stops.
    if (getAryFreeSockets().size() != m_socketCount)
        return;
    for (int slot = 0; slot < m_socketCount; ++slot) {
        if (m_slots[static_cast<size_t>(slot)].done) {
            takeResult(slot);
            if (m_alertPending)
                return; // the next pump takes the remaining results
        }
    }
    finish();
}

void CheckEngine::takeResult(int slot)
{
    const int entry = m_slots[static_cast<size_t>(slot)].entry;
    saveSocketData(slot);
    const Site site = m_entries[entry].site;
    // The page is judged and kept by the store; the pass needs it no more.
    const FetchResult result = std::exchange(m_entries[entry].result, {});
    // The test and the record of its result (status and counter) go to disk in
    // one commit; a site found down commits before its alerts go out.
    SqliteTransaction batch(m_store.connection());
    m_batch = &batch;
    const auto forgetBatch = qScopeGuard([this] {
        m_batch = nullptr;
        m_rowToShow.reset(); // a result that did not commit shows nothing
    });
    // The site as this result leaves it, for its grid row; the policy then adds its state.
    Site checked = site;
    checked.measures = result.measures;
    const SiteJudgement judged = m_store.judgeSite(
        site.id, result.content, result.errCode, result.errDescription, result.httpStatus);
    const bool up = judged.verdict.up;
    // A page that came but does not pass is down for the compare's reason.
    const QString failure
        = up || !result.errDescription.isEmpty() ? result.errDescription : judged.verdict.reason;
    // The page, the log row, the alert state and the counter are written
    // together, the site row in one update.
    const auto record = [&](Site &after, bool counted) {
        m_store.recordCheck(site.id, judged, result.errCode, result.errDescription, result.measures,
            &after, counted);
    };
    const SiteCondition condition = recordResult(site, std::move(checked), up, failure, record,
        [this, slot] { m_slots[static_cast<size_t>(slot)].done = false; });
    // A down site has had its alerts; an up one may still be warned of.
    if (up && !m_alertPending)
        warnOfCertificate(site, result.measures);
    commitBatch();
    Q_EMIT siteChecked(site.id, site.url, condition, failure);
}

void CheckEngine::commitBatch()
{
    if (m_batch) {
        SqliteTransaction *batch = m_batch;
        m_batch = nullptr;
        batch->commit();
    }
    if (m_rowToShow)
        Q_EMIT siteRowChanged(*std::exchange(m_rowToShow, std::nullopt));
}

void CheckEngine::showRow(const Site &recorded)
{
    // The window shows a result once it is on disk.
    if (m_batch)
        m_rowToShow = recorded;
    else
        Q_EMIT siteRowChanged(recorded);
}

SiteCondition CheckEngine::recordResult(const Site &before, Site after, bool up,
    const QString &failure, const std::function<void(Site &after, bool counted)> &record,
    std::function<void()> recorded)
{
    const qint16 idSite = before.id;
    Q_EMIT brighten(idSite, true);
    const bool muted = isMuted();
    const AlertTrack track = trackOf(before);
    const PolicyOutcome outcome
        = applyAlertPolicy(policyOf(before), track, up, m_store.clock().nowUtc(), muted);
    recordOutcome(after, outcome);
    // The counter goes into the commit of the test and the status, before any
    // alert: a crash while alerts go out cannot leave it behind the log. A
    // failing site is not down yet: it counts in neither column.
    record(after, outcome.condition != SiteCondition::Failing);
    auto rest = [this, idSite, after, recorded = std::move(recorded)] {
        Q_EMIT brighten(idSite, false);
        showRow(after);
        recorded();
    };
    const bool wasDown = track.down;
    const bool isDown = outcome.condition == SiteCondition::Down;
    SiteAlert alert{idSite, before.url, outcome.alert, outcome.downSeconds,
        up ? QString() : failureReason(failure), wasDown};
    if (!muted && outcome.condition != SiteCondition::Failing && wasDown != isDown) {
        SiteAlert turned = alert;
        turned.kind = isDown ? AlertKind::Down : AlertKind::Recovered;
        Q_EMIT siteTurned(turned);
    }
    if (outcome.alert == AlertKind::None || !m_sendAlerts) {
        rest();
        return outcome.condition;
    }
    commitBatch();
    m_alertPending = true;
    const QPointer<CheckEngine> self(this);
    m_sendAlerts(alert, [self, rest = std::move(rest)] {
        if (!self || !self->m_alertPending)
            return;
        self->guardPass([&] {
            self->m_alertPending = false;
            rest();
            self->pumpSoon();
        });
    });
    return outcome.condition;
}

void CheckEngine::finish()
{
    // A pass that ends without a failure shows the data works again.
    if (!m_failing)
        endBackOff();
    killAllSockets();
    m_store.releaseSettings();
    m_tmrInet.stop();
    m_pumpTimer.stop();
    m_phase = Phase::Idle;
    m_alertPending = false;
    m_isChecking = false;
    indicators(m_isRunning ? RunState::pause : RunState::stop);
    Q_EMIT passFinished();
}

} // namespace sentrel
