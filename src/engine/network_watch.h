#pragma once

#include "engine/canary_probe.h"
#include "engine/curl_multi.h"
#include "engine/reachability.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace sentrel {

class CheckEngine;
struct CheckResult;
class m;

// Whether a check failed at the network level: no connection, the name not
// resolved, no answer in time, the TLS handshake not completed, the proxy not
// reached. Such a failure may be this machine's own rather than the site's.
bool failedAtNetworkLevel(const CheckResult &result);

// Whether this machine itself is offline, and when the checks go on. It is
// offline when the system says so (its reachability is disconnected), or when
// none of the canary addresses answers (they are asked when a pass has checks
// that failed at the network level). While it is offline, while it sleeps and
// after it has woken until its network is there, no pass starts; the checks
// that failed at the network level while it was offline are inconclusive.
// The checks go on by themselves: at once when the system's network is back,
// else when a canary answers (asked again after 30 s, then less and less
// often, up to every 5 minutes); after waking, once the network is there and
// at most 60 s later, with one pass over the sites that fell due meanwhile.
// With no reachability backend and no canary addresses, it never holds a check.
class NetworkWatch
{
public:
    static constexpr int firstRetrySeconds = 30;
    static constexpr int lastRetrySeconds = 5 * 60;
    static constexpr int wakeWaitSeconds = 60;
    // How often the canaries are asked while waiting after waking.
    static constexpr int wakeRetrySeconds = 5;
    static inline const QString offlineText
        = QStringLiteral("Offline: checks resume when the network is back");
    static inline const QString wakingText
        = QStringLiteral("Awake again: waiting for the network (up to 60 seconds)");
    static inline const QString systemOffline
        = QStringLiteral("the system says this machine is not connected to any network");

    enum class Judgement { Conclusive, Inconclusive, Wait };

    NetworkWatch(CheckEngine &engine, m &store, TransferSession session);
    NetworkWatch(const NetworkWatch &) = delete;
    NetworkWatch &operator=(const NetworkWatch &) = delete;

    // The system's word on its network; none: nothing is known of it.
    void setReachability(Reachability *reachability);

    // While monitoring runs: true while the checks wait (offline, asleep, or
    // awake and waiting for the network), saying so on the status line when
    // no pass runs.
    bool holdsChecks();
    // A pass of this mode may start now; else it is kept, and the checks go
    // on with it (the widest of the modes kept) when they may.
    bool mayStartPass(qint16 mode);
    // Each tick of monitoring: the canaries asked again when that is due, the
    // wait after waking ended when the network is there or its time is out.
    void tick();
    // Monitoring is off: nothing is waited for.
    void reset();
    void goingToSleep();
    void wokeUp();

    // A pass begins: whether its checks' network failures are this machine's
    // is not known yet.
    void beginPass();
    // The pass has ended: online again, if it found the network there after
    // a wait that ran out, or when monitoring is off.
    void passEnded();
    // A check of the pass failed at the network level: the site's failure
    // (conclusive) or this machine's (inconclusive); Wait while the canaries
    // are asked, after which resume runs.
    Judgement judgeNetworkFailure(const std::function<void()> &resume);
    // The canaries are being asked for the pass.
    bool asking() const { return m_askingForPass; }

    bool isOffline() const { return m_offline; }
    bool isAskingCanaries() const { return m_probe.isRunning(); }
    QString offlineReason() const { return m_reason; }

private:
    bool systemDisconnected() const;
    QStringList canaries();
    void ask(const std::function<void(bool answered, const QString &failure)> &done);
    void goOffline(const QString &reason);
    void backOnline();
    // The checks go on: the pass kept, or one over the sites due.
    void resume();
    void reachabilityChanged(Reachability::State state);
    void retry();
    void wakeStep();
    void endWake();

    CheckEngine &m_engine;
    m &m_store;
    CanaryProbe m_probe;
    QPointer<Reachability> m_reachability;
    bool m_offline = false;
    // The engine has said that this machine is offline (and not yet that it
    // is back): one spell offline is told once, a wait after waking within it too.
    bool m_told = false;
    QString m_reason;
    int m_retrySeconds = firstRetrySeconds;
    QDateTime m_nextAsk; // UTC: when the canaries are asked again
    bool m_asleep = false;
    bool m_waking = false;
    QDateTime m_wakeUntil; // UTC: the end of the wait after waking
    qint16 m_keptMode = -1; // the pass kept while the checks waited; -1: none
    enum class Verdict { NotAsked, Online, Offline } m_passVerdict = Verdict::NotAsked;
    bool m_askingForPass = false;
};

} // namespace sentrel
