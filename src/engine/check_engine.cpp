#include "engine/check_engine.h"

#include "engine/inet.h"

namespace sentrel {

CheckEngine::CheckEngine(m &store, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_store(store), m_manager(manager)
{
    m_tmrCheckSites.setInterval(1000);
    connect(&m_tmrCheckSites, &QTimer::timeout, this,
        [this] { guarded([this] { tmrCheckSitesTick(); }); });

    m_tmrInet.setInterval(1000);
    connect(&m_tmrInet, &QTimer::timeout, this, [this] {
        guarded([this] {
            testInetConnection();
            pump();
        });
    });

    // The pass resumes from the event loop, once for any number of reasons to.
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setInterval(0);
    connect(&m_pumpTimer, &QTimer::timeout, this, [this] { guarded([this] { pump(); }); });

    m_dimColor[0] = rgb(160, 0, 0);
    m_dimColor[1] = rgb(160, 160, 0);
    m_dimColor[2] = rgb(0, 160, 0);
    for (int i = 0; i < 3; ++i)
        m_indicatorColor[i] = m_dimColor[i];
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

void CheckEngine::setAlertSender(std::function<void(qint16)> sendAlerts)
{
    m_sendAlerts = [sendAlerts = std::move(sendAlerts)](qint16 idSite, std::function<void()> done) {
        sendAlerts(idSite);
        done();
    };
}

void CheckEngine::pumpSoon()
{
    if (m_phase != Phase::Idle)
        m_pumpTimer.start();
}

void CheckEngine::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &error) { // StoreError included: what() is its message
        if (m_isChecking)
            finish();
        Q_EMIT failed(QString::fromUtf8(error.what()));
    }
}

} // namespace sentrel
