#include "engine/check_engine.h"

#include "base/clock.h"
#include "engine/inet.h"
#include "engine/mute.h"
#include "store/store.h"

namespace sentrel {

CheckEngine::CheckEngine(m &store, TransferSession session, QObject *parent)
    : QObject(parent), m_store(store), m_session(std::move(session))
{
    m_tmrCheckSites.setInterval(1000);
    connect(&m_tmrCheckSites, &QTimer::timeout, this,
        [this] { guardPass([this] { tmrCheckSitesTick(); }); });

    m_tmrInet.setInterval(1000);
    connect(&m_tmrInet, &QTimer::timeout, this, [this] {
        guardPass([this] {
            testInetConnection();
            pump();
        });
    });

    // The pass resumes from the event loop, once for any number of reasons to.
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setInterval(0);
    connect(&m_pumpTimer, &QTimer::timeout, this, [this] { guardPass([this] { pump(); }); });
}

CheckEngine::~CheckEngine()
{
    m_pumpTimer.stop();
    m_tmrInet.stop();
    m_tmrCheckSites.stop();
    killAllSockets();
}

void CheckEngine::setAlertSender(AlertSender sendAlerts)
{
    m_sendAlerts = std::move(sendAlerts);
}

void CheckEngine::setAlertSender(std::function<void(qint16, std::function<void()>)> sendAlerts)
{
    m_sendAlerts
        = [sendAlerts = std::move(sendAlerts)](const SiteAlert &alert, std::function<void()> done) {
              if (alert.kind == AlertKind::Down)
                  sendAlerts(alert.idSite, std::move(done));
              else
                  done();
          };
}

void CheckEngine::setAlertSender(std::function<void(qint16)> sendAlerts)
{
    setAlertSender([sendAlerts = std::move(sendAlerts)](qint16 idSite, std::function<void()> done) {
        sendAlerts(idSite);
        done();
    });
}

bool CheckEngine::isMuted() const
{
    return mute::isMuted(m_mutedUntil, m_store.clock().nowUtc());
}

void CheckEngine::pumpSoon()
{
    if (m_phase != Phase::Idle)
        m_pumpTimer.start();
}

void CheckEngine::guardPass(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &error) { // StoreError included: what() is its message
        m_failing = true;
        if (m_isChecking)
            finish();
        m_failing = false;
        reportFailure(QString::fromUtf8(error.what()));
    }
}

void CheckEngine::reportFailure(const QString &message)
{
    // The checks wait from the failure on, whoever reads its notice and when:
    // nothing the receiver does holds them up.
    const bool firstOfARun = m_failure.isEmpty();
    m_failure = message;
    m_retryAt = m_store.clock().nowUtc().addSecs(backOffSeconds);
    backingOff();
    // Failures after the first, until a pass succeeds again, show on the status line only.
    if (firstOfARun)
        Q_EMIT failed(message);
}

bool CheckEngine::backingOff()
{
    if (!m_retryAt.isValid())
        return false;
    const qint64 wait = m_store.clock().nowUtc().secsTo(m_retryAt);
    if (wait <= 0)
        return false;
    if (!m_isChecking)
        Q_EMIT statusText(QStringLiteral("Store error, next check in %1: %2")
                              .arg(formatCountdown(static_cast<qint32>(wait)), m_failure));
    return true;
}

void CheckEngine::endBackOff()
{
    m_failure.clear();
    m_retryAt = QDateTime();
}

} // namespace sentrel
