#pragma once

#include "engine/curl_multi.h"
#include "engine/request_pool.h"
#include "engine/result_recorder.h"

#include <QTimer>

#include <functional>

namespace sentrel {

class CheckEngine;
class FailureBackOff;
class Scheduler;
class m;

// One check pass at a time: the due sites are fetched on up to five request
// slots, in site order, each result recorded as its slot comes up free, then
// the pass finishes. It resumes from the event loop whenever a slot ends, the
// slot timer ticks, a result's alerts have gone out or monitoring is stopped;
// no step waits inside another. What it shows goes out as the engine's signals.
class CheckPass
{
public:
    CheckPass(CheckEngine &engine, m &store, TransferSession session, const Scheduler &scheduler,
        FailureBackOff &backOff);
    CheckPass(const CheckPass &) = delete;
    CheckPass &operator=(const CheckPass &) = delete;

    // One pass: 0 = the active sites that are due, 1 = every active site.
    void checkSites(qint16 mode);
    // One pass over these sites (active or not) now, in site order; false,
    // doing nothing, while a pass runs.
    bool checkListed(const QList<qint16> &idSites);
    // Runs one step of the engine from the event loop: a failure ends the pass
    // under way and is reported, so no exception reaches the event loop.
    void guardPass(const std::function<void()> &step);
    // Lets the pass look again from the event loop, once for any number of reasons to.
    void pumpSoon();
    // Nothing more runs: the timers stop and every request slot goes.
    void shutDown();
    // Winds the pass under way down: no further site starts, the requests in
    // flight get graceMs to end, every result that has come is recorded, then
    // the pass finishes (requests still in flight then are given up, and their
    // sites stay due). False when no pass is under way.
    bool windDown(int graceMs);

    bool isChecking() const { return m_isChecking; }
    // The width of the grid, which the progress bar of a pass spans.
    void setProgressTrackWidth(int width) { m_trackWidth = width; }
    QTimer &tmrInet() { return m_tmrInet; }
    RequestPool &pool() { return m_pool; }
    const RequestPool &pool() const { return m_pool; }
    ResultRecorder &recorder() { return m_recorder; }
    const ResultRecorder &recorder() const { return m_recorder; }

private:
    enum class Phase { Idle, Launch, Drain };

    // Starts a pass over the sites that readSites answers.
    void runPass(const std::function<QList<Site>()> &readSites);
    void pump();
    bool launch();
    // Finishes the pass when monitoring has been switched off; true then.
    bool finishedOnStop();
    void enterDrain();
    void drainIfAllFree();
    void finish();
    void startSite(int slot, int entry);
    void takeResult(int slot);
    // The grace of windDown is over: what has come is recorded, the pass ends.
    void endGrace();

    CheckEngine &m_engine;
    m &m_store;
    const Scheduler &m_scheduler;
    FailureBackOff &m_backOff;
    RequestPool m_pool;
    ResultRecorder m_recorder;
    QTimer m_tmrInet;
    QTimer m_pumpTimer;
    QTimer m_graceTimer; // windDown's bound for the requests in flight

    bool m_isChecking = false;
    bool m_failing = false; // a failure ends the pass: it does not end the wait after one
    bool m_listedWhileStopped = false; // Check Now with monitoring off: not ended by "stopped"
    int m_trackWidth = 0;
    // The pass: its phase, the next site to start and the progress bar.
    Phase m_phase = Phase::Idle;
    int m_next = 0;
    int m_unit = 0;
    int m_barWidth = 0;
};

} // namespace sentrel
