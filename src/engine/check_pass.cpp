// One check pass: the due sites are fetched on up to five slots at a time, in
// site order, each judged as its slot comes up free, then the pass finishes.
// The pass resumes from the event loop whenever a slot ends, the slot timer
// ticks or monitoring is stopped; no step waits inside another.
#include "engine/check_engine.h"

#include "engine/inet.h"
#include "engine/site_request.h"
#include "store/m.h"
#include "store/sqlite_connection.h"

#include <QScopeGuard>

namespace sentrel {

void CheckEngine::checkSites(qint16 mode)
{
    if (m_isChecking)
        return;
    indicators(QStringLiteral("start"));
    m_isChecking = true;
    guarded([this, mode] {
        const TextArray sites = m_store.getArraySitesActiveTrue(mode);
        m_passSites.assign(1, PassSite{});
        QStringList urls{QString()};
        for (int row = 1; row <= sites.rowBound(); ++row) {
            if (sites(siteColumn::url, row).isEmpty())
                continue;
            m_passSites.push_back({static_cast<qint16>(sites(siteColumn::idSite, row).toInt()),
                sites(siteColumn::url, row), sites(siteColumn::method, row),
                sites.textOrEmpty(siteColumn::sUserName, row),
                sites.textOrEmpty(siteColumn::sPassWord, row)});
            urls.append(sites(siteColumn::url, row));
        }
        initSockets(urls);
        m_tmrInet.start();
        if (m_siteCount == 0) {
            finish();
            return;
        }
        m_next = 1;
        m_unit = m_trackWidth / m_siteCount;
        m_barWidth = m_unit * m_next;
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
bool CheckEngine::launch()
{
    if (!m_isRunning) {
        finish();
        return true;
    }
    const QList<int> free = getAryFreeSockets();
    for (qsizetype i = 1; i < free.size(); ++i) {
        const int slot = free.at(i);
        if (!m_isRunning) {
            finish();
            return true;
        }
        if (m_socketDone[slot]) {
            takeResult(slot);
            if (m_alertPending)
                return true;
        }
        if (!m_isRunning) {
            finish();
            return true;
        }
        startSite(slot, m_next);
        m_next = m_next + 1;
        if (m_next > m_siteCount) {
            enterDrain();
            return m_phase != Phase::Drain;
        }
        if (!m_isRunning) {
            finish();
            return true;
        }
        if (m_barWidth != m_unit * m_next) {
            m_barWidth = m_unit * m_next;
            Q_EMIT progressBarChanged(m_barWidth);
        }
    }
    if (!m_isRunning)
        finish();
    return true;
}

void CheckEngine::startSite(int slot, int position)
{
    const PassSite &site = m_passSites[position];
    m_socketSite[slot] = position;
    const HttpOperation operation = httpOperation(m_store, site.idSite, site.method.trimmed());
    Q_EMIT statusText(QStringLiteral("Testing: ") + m_siteUrls[position]);
    Inet &inet = *m_inet[slot];
    inet.setURL(m_siteUrls[position]);
    inet.setUserName(site.userName);
    inet.setPassword(site.password);
    if (!inet.Execute(operation.verb, operation.body, operation.headers)) {
        // A request the control refuses counts as a failed check of the site.
        recordSlotFailure(slot, inet.ResponseCode(), inet.ResponseInfo());
        pumpSoon();
    }
}

void CheckEngine::enterDrain()
{
    if (!m_isRunning) {
        finish();
        return;
    }
    m_phase = Phase::Drain;
}

void CheckEngine::drainIfAllFree()
{
    // Once draining, every result is recorded even when monitoring stops.
    if (getAryFreeSockets().size() - 1 != m_socketCount)
        return;
    for (int slot = 1; slot <= m_socketCount; ++slot) {
        if (m_socketDone[slot]) {
            takeResult(slot);
            if (m_alertPending)
                return; // the next pump takes the remaining results
        }
    }
    finish();
}

void CheckEngine::takeResult(int slot)
{
    const int k = m_socketSite[slot];
    const qint16 id = m_passSites[k].idSite;
    saveSocketData(static_cast<qint16>(slot));
    // The test and the record of its result (status and counter) go to disk in
    // one commit; a site found down commits before its alerts go out.
    SqliteTransaction batch(m_store.connection());
    m_batch = &batch;
    const auto forgetBatch = qScopeGuard([this] { m_batch = nullptr; });
    const bool up
        = m_store.testSite(id, m_siteContent[k], m_siteErrCode[k], m_siteErrDescription[k]);
    recordResult(id, up, [this, slot] { m_socketDone[slot] = false; });
    commitBatch();
    Q_EMIT siteChecked(id, m_passSites[k].url, up, m_siteErrDescription[k]);
}

void CheckEngine::commitBatch()
{
    if (m_batch) {
        SqliteTransaction *batch = m_batch;
        m_batch = nullptr;
        batch->commit();
    }
}

void CheckEngine::recordResult(qint16 idSite, bool up, std::function<void()> recorded)
{
    Q_EMIT brighten(idSite, true);
    m_store.setStatus(idSite, up);
    // The counter goes into the commit of the test and the status, before any
    // alert: a crash while alerts go out cannot leave it behind the log.
    m_store.updateStatusCounter(idSite, up);
    auto rest = [this, idSite, recorded = std::move(recorded)] {
        Q_EMIT brighten(idSite, false);
        Q_EMIT siteRowChanged(idSite);
        recorded();
    };
    if (up || !m_sendAlerts) {
        rest();
        return;
    }
    commitBatch();
    m_alertPending = true;
    const QPointer<CheckEngine> self(this);
    m_sendAlerts(idSite, [self, rest = std::move(rest)] {
        if (!self || !self->m_alertPending)
            return;
        self->guarded([&] {
            self->m_alertPending = false;
            rest();
            self->pumpSoon();
        });
    });
}

void CheckEngine::finish()
{
    // A pass that ends without a failure shows the data works again.
    if (!m_failing)
        endBackOff();
    killAllSockets();
    m_tmrInet.stop();
    m_pumpTimer.stop();
    m_phase = Phase::Idle;
    m_alertPending = false;
    m_isChecking = false;
    indicators(m_isRunning ? QStringLiteral("pause") : QStringLiteral("stop"));
    Q_EMIT passFinished();
}

} // namespace sentrel
