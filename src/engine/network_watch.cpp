// Whether this machine is offline, asleep or waiting for its network after
// waking, and when the checks go on.
#include "engine/network_watch.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/proxy_config.h"
#include "store/check_result.h"
#include "store/store.h"

#include <QNetworkReply>

#include <algorithm>

namespace sentrel {

bool failedAtNetworkLevel(const CheckResult &result)
{
    // The codes the transfer gives these failures (transfer_outcome.cpp): a
    // refused or failed connect, a name not resolved, a time-out, a TLS
    // handshake that did not complete; through a proxy, the proxy not reached
    // or its name not resolved (the way out of this machine is gone).
    switch (result.errCode) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return m::isFailureText(result.content);
    default:
        return false;
    }
}

NetworkWatch::NetworkWatch(CheckEngine &engine, m &store, TransferSession session)
    : m_engine(engine), m_store(store), m_probe(std::move(session))
{
}

void NetworkWatch::setReachability(Reachability *reachability)
{
    if (m_reachability)
        m_reachability->disconnect(&m_engine);
    m_reachability = reachability;
    if (!reachability)
        return;
    QObject::connect(
        reachability, &Reachability::changed, &m_engine, [this](Reachability::State state) {
            m_engine.guard([this, state] { reachabilityChanged(state); });
        });
}

bool NetworkWatch::systemDisconnected() const
{
    return m_reachability && m_reachability->state() == Reachability::State::Disconnected;
}

QStringList NetworkWatch::canaries()
{
    return CanaryProbe::addressesOf(m_store.settings().canaryUrls);
}

bool NetworkWatch::holdsChecks()
{
    if (!m_engine.isRunning())
        return false;
    if (!m_asleep && !m_waking && systemDisconnected())
        goOffline(systemOffline);
    const bool holds = m_asleep || m_waking || m_offline;
    if (holds && !m_asleep && !m_engine.isChecking())
        Q_EMIT m_engine.statusText(m_waking ? wakingText : offlineText);
    return holds;
}

bool NetworkWatch::mayStartPass(qint16 mode)
{
    if (!holdsChecks())
        return true;
    m_keptMode = std::max(m_keptMode, mode);
    return false;
}

void NetworkWatch::tick()
{
    if (!m_engine.isRunning())
        return;
    if (m_waking)
        wakeStep();
    else if (m_offline && !m_asleep)
        retry();
}

void NetworkWatch::reset()
{
    m_probe.cancel();
    m_askingForPass = false;
    m_asleep = false;
    m_waking = false;
    m_keptMode = -1;
    backOnline();
}

void NetworkWatch::goingToSleep()
{
    m_asleep = true;
    m_probe.cancel();
    m_askingForPass = false;
    // The requests in flight would only fail across the sleep: the pass ends
    // without recording them, and their sites stay due.
    m_engine.abandonPass();
}

void NetworkWatch::wokeUp()
{
    m_asleep = false;
    m_engine.abandonPass(); // a pass that ran across the sleep, noticed only now
    if (!m_engine.isRunning())
        return;
    const QDateTime now = m_store.clock().nowUtc();
    m_waking = true;
    m_wakeUntil = now.addSecs(wakeWaitSeconds);
    m_nextAsk = now;
    m_keptMode = std::max<qint16>(m_keptMode, 0);
    Q_EMIT m_engine.statusText(wakingText);
    wakeStep();
}

void NetworkWatch::passEnded()
{
    // With monitoring off (Check Now on chosen sites) no check waits for the
    // network: a spell offline ends with the pass that found it.
    if (!m_offline || !m_engine.isRunning())
        backOnline();
}

void NetworkWatch::beginPass()
{
    m_passVerdict = Verdict::NotAsked;
    if (std::exchange(m_askingForPass, false))
        m_probe.cancel(); // for a pass that ended while they were asked
}

NetworkWatch::Judgement NetworkWatch::judgeNetworkFailure(const std::function<void()> &resume)
{
    if (systemDisconnected()) {
        goOffline(systemOffline);
        return Judgement::Inconclusive;
    }
    switch (m_passVerdict) {
    case Verdict::Online:
        return Judgement::Conclusive;
    case Verdict::Offline:
        return Judgement::Inconclusive;
    case Verdict::NotAsked:
        break;
    }
    if (m_askingForPass)
        return Judgement::Wait;
    if (canaries().isEmpty()) {
        m_passVerdict = Verdict::Online;
        return Judgement::Conclusive;
    }
    m_askingForPass = true;
    Q_EMIT m_engine.statusText(QStringLiteral("Checking the canary addresses ..."));
    ask([this, resume](bool answered, const QString &failure) {
        m_askingForPass = false;
        m_passVerdict = answered ? Verdict::Online : Verdict::Offline;
        if (!answered)
            goOffline(QStringLiteral("no canary address answered (%1)").arg(failure));
        resume();
    });
    return Judgement::Wait;
}

void NetworkWatch::ask(const std::function<void(bool, const QString &)> &done)
{
    const Settings &settings = m_store.settings();
    m_probe.start(canaries(), settings.timeoutSeconds(), ProxyConfig::fromSettings(settings),
        [this, done](bool answered, const QString &failure) {
            m_engine.guard([&] { done(answered, failure); });
            Q_EMIT m_engine.canariesAsked(answered);
        });
}

void NetworkWatch::goOffline(const QString &reason)
{
    if (m_offline)
        return;
    m_offline = true;
    m_retrySeconds = firstRetrySeconds;
    m_nextAsk = m_store.clock().nowUtc().addSecs(m_retrySeconds);
    if (std::exchange(m_told, true))
        return;
    m_reason = reason;
    Q_EMIT m_engine.offlineChanged(true, reason);
    Q_EMIT m_engine.statusText(offlineText);
}

void NetworkWatch::backOnline()
{
    m_offline = false;
    if (!std::exchange(m_told, false))
        return;
    m_reason.clear();
    Q_EMIT m_engine.offlineChanged(false, QString());
}

void NetworkWatch::resume()
{
    m_engine.recomputeCountdown();
    if (!m_engine.isRunning() || m_engine.isChecking())
        return;
    const qint16 mode = std::max<qint16>(std::exchange(m_keptMode, -1), 0);
    m_engine.checkSites(mode);
}

void NetworkWatch::reachabilityChanged(Reachability::State state)
{
    if (!m_engine.isRunning() || m_asleep)
        return;
    if (state == Reachability::State::Disconnected) {
        if (!m_waking)
            goOffline(systemOffline);
        return;
    }
    if (state != Reachability::State::Connected)
        return;
    if (m_waking) {
        endWake();
    } else if (m_offline) {
        backOnline();
        resume();
    }
}

void NetworkWatch::retry()
{
    // The system's own word comes by itself; the canaries are asked.
    const QDateTime now = m_store.clock().nowUtc();
    if (systemDisconnected() || m_probe.isRunning() || now < m_nextAsk)
        return;
    if (canaries().isEmpty()) {
        // Offline by the system's word: its "connected" comes by itself,
        // however long it connects. With the reachability taken away, nothing
        // more comes: go on.
        if (m_reachability && m_reachability->hasBackend())
            return;
        backOnline();
        resume();
        return;
    }
    ask([this](bool answered, const QString &) {
        if (answered) {
            backOnline();
            resume();
            return;
        }
        m_retrySeconds = std::min(m_retrySeconds * 2, lastRetrySeconds);
        m_nextAsk = m_store.clock().nowUtc().addSecs(m_retrySeconds);
    });
}

void NetworkWatch::wakeStep()
{
    const bool hasBackend = m_reachability && m_reachability->hasBackend();
    const QStringList addresses = canaries();
    const QDateTime now = m_store.clock().nowUtc();
    if ((!hasBackend && addresses.isEmpty())
        || (hasBackend && m_reachability->state() == Reachability::State::Connected)
        || now >= m_wakeUntil) {
        endWake();
        return;
    }
    if (addresses.isEmpty() || m_probe.isRunning() || now < m_nextAsk)
        return;
    ask([this](bool answered, const QString &) {
        if (!m_waking)
            return;
        if (answered)
            endWake();
        else
            m_nextAsk = m_store.clock().nowUtc().addSecs(wakeRetrySeconds);
    });
}

void NetworkWatch::endWake()
{
    // The checks go on, whatever this machine was before it slept; a pass
    // that finds it offline says so only if that was not said already.
    m_waking = false;
    m_offline = false;
    m_probe.cancel();
    resume();
}

} // namespace sentrel
