/*
 * Joins the parts of site checking and passes calls on to them. The scheduler's timer leads to a
 * tick run under the pass's guard, while sleep and wake-up notices go to the network part. The
 * simpler alert senders are wrapped until they fit the full form, which the pass's recorder takes.
 */
#include "engine/check_engine.h"

#include "store/store.h"

namespace sentrel {

CheckEngine::CheckEngine(m &store, TransferSession session, QObject *parent)
    : QObject(parent),
      m_backOff(*this, store.clock()),
      m_sleep(store.clock()),
      m_network(*this, store, session),
      m_scheduler(*this, store, m_backOff, m_network, m_sleep),
      m_pass(*this, store, std::move(session), m_scheduler, m_backOff, m_network, m_sleep)
{
    connect(&m_scheduler.tmrCheckSites(), &QTimer::timeout, this,
        [this] { m_pass.guardPass([this] { tmrCheckSitesTick(); }); });
    connect(&m_sleep, &SleepWatch::goingToSleep, this,
        [this] { guard([this] { m_network.goingToSleep(); }); });
    connect(&m_sleep, &SleepWatch::wokeUp, this, [this] { guard([this] { m_network.wokeUp(); }); });
}

CheckEngine::~CheckEngine()
{
    // Stopped before the pass shuts down, so that no further tick comes from the timer.
    m_scheduler.tmrCheckSites().stop();
    m_pass.shutDown();
}

void CheckEngine::setAlertSender(AlertSender sendAlerts)
{
    m_pass.recorder().setAlertSender(std::move(sendAlerts));
}

void CheckEngine::setAlertSender(std::function<void(qint16, std::function<void()>)> sendAlerts)
{
    // Only down alerts reach this kind of sender; for the other kinds done is called at once, so
    // that they still count as finished.
    setAlertSender(AlertSender(
        [sendAlerts = std::move(sendAlerts)](const SiteAlert &alert, std::function<void()> done) {
            if (alert.kind == AlertKind::Down)
                sendAlerts(alert.idSite, std::move(done));
            else
                done();
        }));
}

// A sender without a done of its own is finished when it returns. The lambda's two parameters pick
// the overload above, so it too hears of down alerts only.
void CheckEngine::setAlertSender(std::function<void(qint16)> sendAlerts)
{
    setAlertSender([sendAlerts = std::move(sendAlerts)](qint16 idSite, const std::function<void()> &done) {
        sendAlerts(idSite);
        done();
    });
}

void CheckEngine::tmrCheckSitesTick()
{
    // A site still down when its window ends alerts then.
    m_pass.recorder().releaseEndedWindows();
    m_scheduler.tmrCheckSitesTick();
}

void CheckEngine::stopChecking()
{
    m_scheduler.stopChecking();
    // A pass under way notices at once rather than at its next event.
    m_pass.pumpSoon();
}

bool CheckEngine::windDown(int graceMs)
{
    // The pass drains first, so that switching monitoring off ends no pass early.
    const bool passUnderWay = m_pass.windDown(graceMs);
    m_scheduler.stopChecking();
    return passUnderWay;
}

} // namespace sentrel
