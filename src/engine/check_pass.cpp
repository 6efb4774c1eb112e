// One check pass: the due sites are fetched on up to five slots at a time, in
// site order, each judged as its slot comes up free, then the pass finishes.
// The pass resumes from the event loop whenever a slot ends, the slot timer
// ticks or monitoring is stopped; no step waits inside another.
#include "engine/check_pass.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/failure_back_off.h"
#include "engine/http_operation.h"
#include "engine/inet.h"
#include "engine/network_watch.h"
#include "engine/scheduler.h"
#include "engine/sleep_watch.h"
#include "store/store.h"

namespace sentrel {

CheckPass::CheckPass(CheckEngine &engine, m &store, TransferSession session,
    const Scheduler &scheduler, FailureBackOff &backOff, NetworkWatch &network,
    const SleepWatch &sleep)
    : m_engine(engine),
      m_store(store),
      m_scheduler(scheduler),
      m_backOff(backOff),
      m_network(network),
      m_sleep(sleep),
      m_pool(store, std::move(session), engine,
          [this](int slot, int state) {
              guardPass([this, slot, state] {
                  if (m_pool.slotStateChanged(slot, state))
                      pumpSoon();
              });
          }),
      m_recorder(engine, store, [this](const std::function<void()> &step) {
          guardPass([&] {
              step();
              pumpSoon();
          });
      })
{
    m_tmrInet.setInterval(1000);
    QObject::connect(&m_tmrInet, &QTimer::timeout, &m_engine, [this] {
        guardPass([this] {
            m_pool.testInetConnection();
            pump();
        });
    });

    // The pass resumes from the event loop, once for any number of reasons to.
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setInterval(0);
    QObject::connect(
        &m_pumpTimer, &QTimer::timeout, &m_engine, [this] { guardPass([this] { pump(); }); });

    m_graceTimer.setSingleShot(true);
    QObject::connect(&m_graceTimer, &QTimer::timeout, &m_engine,
        [this] { guardPass([this] { endGrace(); }); });
}

void CheckPass::shutDown()
{
    m_graceTimer.stop();
    m_pumpTimer.stop();
    m_tmrInet.stop();
    m_pool.killAllSockets();
}

void CheckPass::abandon()
{
    if (m_isChecking)
        finish();
}

bool CheckPass::windDown(int graceMs)
{
    if (!m_isChecking)
        return false;
    // Draining, the pass starts no site and records every result, whether
    // monitoring is on or not.
    if (m_phase == Phase::Launch)
        m_phase = Phase::Drain;
    m_graceTimer.start(graceMs);
    pumpSoon();
    return true;
}

void CheckPass::endGrace()
{
    if (m_phase == Phase::Idle)
        return;
    // Every result that has come is committed; alerts still going out are
    // waited for no more, and the requests in flight are given up.
    m_recorder.stopWaiting();
    for (int slot = 0; slot < m_pool.socketCount(); ++slot) {
        if (m_pool.slot(slot).done) {
            takeResult(slot);
            m_recorder.stopWaiting();
        }
    }
    finish();
}

void CheckPass::checkSites(qint16 mode)
{
    if (m_isChecking)
        return;
    // While offline, asleep or waiting for the network, the pass is kept for later.
    bool mayStart = false;
    guardPass([&] { mayStart = m_network.mayStartPass(mode); });
    if (!mayStart) {
        // Monitoring is on and waits, as between two passes.
        if (m_scheduler.isRunning())
            m_engine.indicators(RunState::pause);
        return;
    }
    runPass([this, mode] { return m_store.dueSites(mode); });
}

bool CheckPass::checkListed(const QList<qint16> &idSites)
{
    if (m_isChecking)
        return false;
    // Asked for by the user: it runs to its end while monitoring is off, and
    // a Stop while monitoring is on ends it as it ends any pass.
    m_listedWhileStopped = !m_scheduler.isRunning();
    runPass([this, idSites] { return m_store.sitesWithIds(idSites); });
    return true;
}

void CheckPass::runPass(const std::function<QList<Site>()> &readSites)
{
    if (m_isChecking)
        return;
    m_engine.indicators(RunState::start);
    m_isChecking = true;
    guardPass([this, &readSites] {
        m_network.beginPass();
        // The settings are read once for the pass, not once for each result.
        m_store.holdSettings();
        m_pool.initSockets(readSites());
        m_tmrInet.start();
        QList<qint16> idSites;
        for (const PassEntry &entry : m_pool.entries())
            idSites.append(entry.site.id);
        m_recorder.passBegins(idSites);
        Q_EMIT m_engine.passStarted(idSites);
        const int siteCount = m_pool.siteCount();
        if (siteCount == 0) {
            finish();
            return;
        }
        m_next = 0;
        m_unit = m_trackWidth / siteCount;
        m_barWidth = m_unit;
        Q_EMIT m_engine.progressBarChanged(m_barWidth);
        m_phase = Phase::Launch;
        pumpSoon();
    });
}

void CheckPass::pumpSoon()
{
    if (m_phase != Phase::Idle)
        m_pumpTimer.start();
}

void CheckPass::guardPass(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &error) { // StoreError included: what() is its message
        m_failing = true;
        if (m_isChecking)
            finish();
        m_failing = false;
        m_backOff.reportFailure(QString::fromUtf8(error.what()));
    }
}

bool CheckPass::waiting() const
{
    return m_recorder.alertPending() || m_network.asking();
}

void CheckPass::pump()
{
    // While a result's alerts go out, or the canaries are asked, the pass
    // waits; it resumes when they are done.
    if (waiting())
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
bool CheckPass::launch()
{
    for (const int slot : m_pool.getAryFreeSockets()) {
        if (finishedOnStop())
            return true;
        if (m_pool.slot(slot).done) {
            takeResult(slot);
            if (waiting())
                return true;
            if (finishedOnStop())
                return true;
        }
        startSite(slot, m_next);
        ++m_next;
        if (m_next == m_pool.siteCount()) {
            enterDrain();
            return m_phase != Phase::Drain;
        }
        if (finishedOnStop())
            return true;
        // The bar spans the sites started and the one to start next.
        if (m_barWidth != m_unit * (m_next + 1)) {
            m_barWidth = m_unit * (m_next + 1);
            Q_EMIT m_engine.progressBarChanged(m_barWidth);
        }
    }
    finishedOnStop();
    return true;
}

bool CheckPass::finishedOnStop()
{
    if (m_scheduler.isRunning() || m_listedWhileStopped)
        return false;
    finish();
    return true;
}

void CheckPass::startSite(int slot, int entry)
{
    const Site &site = m_pool.entry(entry).site;
    m_pool.slot(slot).entry = entry;
    m_pool.slot(slot).suspendedAtStart = m_store.clock().suspendedMs();
    Inet &inet = *m_pool.slot(slot).inet;
    const HttpOperation operation = prepareSiteRequest(inet, m_store, site, m_store.settings());
    Q_EMIT m_engine.statusText(QStringLiteral("Testing: ") + site.url);
    if (!inet.Execute(operation.verb, operation.body, operation.headers)) {
        // A request the control refuses counts as a failed check of the site.
        m_pool.recordSlotFailure(slot, inet.ResponseCode(), inet.ResponseInfo());
        pumpSoon();
    }
}

void CheckPass::enterDrain()
{
    if (!finishedOnStop())
        m_phase = Phase::Drain;
}

void CheckPass::drainIfAllFree()
{
    // Once draining, every result is recorded even when monitoring stops.
    if (m_pool.getAryFreeSockets().size() != m_pool.socketCount())
        return;
    for (int slot = 0; slot < m_pool.socketCount(); ++slot) {
        if (m_pool.slot(slot).done) {
            takeResult(slot);
            if (waiting())
                return; // the next pump takes the remaining results
        }
    }
    finish();
}

void CheckPass::takeResult(int slot)
{
    RequestSlot &ended = m_pool.slot(slot);
    // A request that ran across a sleep tells nothing of its site: it is
    // dropped, and the site stays due.
    if (m_sleep.sleptSince(ended.suspendedAtStart)) {
        ended.result = {};
        ended.done = false;
        return;
    }
    if (failedAtNetworkLevel(ended.result)) {
        switch (m_network.judgeNetworkFailure([this] { pumpSoon(); })) {
        case NetworkWatch::Judgement::Wait:
            return; // taken once the canaries have answered
        case NetworkWatch::Judgement::Inconclusive:
            m_recorder.recordInconclusive(
                m_pool.entry(ended.entry).site, std::exchange(ended.result, {}));
            ended.done = false;
            return;
        case NetworkWatch::Judgement::Conclusive:
            break;
        }
    }
    const int entry = ended.entry;
    m_pool.saveSocketData(slot);
    PassEntry &taken = m_pool.entry(entry);
    // The page goes on into the store; the pass needs it no more.
    m_recorder.record(taken.site, std::exchange(taken.result, {}),
        [this, slot] { m_pool.slot(slot).done = false; });
}

void CheckPass::finish()
{
    // A pass that ends without a failure shows the data works again.
    if (!m_failing)
        m_backOff.endBackOff();
    m_pool.killAllSockets();
    m_store.releaseSettings();
    m_tmrInet.stop();
    m_pumpTimer.stop();
    m_graceTimer.stop();
    m_phase = Phase::Idle;
    m_listedWhileStopped = false;
    m_recorder.stopWaiting();
    m_recorder.passEnded();
    m_isChecking = false;
    m_network.passEnded();
    m_engine.indicators(m_scheduler.isRunning() ? RunState::pause : RunState::stop);
    Q_EMIT m_engine.passFinished();
}

} // namespace sentrel
