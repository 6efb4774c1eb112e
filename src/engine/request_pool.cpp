// The request slots of a pass: created for the pass, each running one request
// at a time, and destroyed when the pass ends.
#include "engine/check_engine.h"

#include "engine/inet.h"
#include "engine/site_request.h"

namespace sentrel {

void CheckEngine::initSockets(const QStringList &urls)
{
    killAllSockets();
    m_socketCount = maxSockets;
    m_siteUrls = QStringList{QString()};
    for (qsizetype i = 1; i < urls.size(); ++i) {
        if (!urls.at(i).isEmpty())
            m_siteUrls.append(urls.at(i));
    }
    m_siteCount = static_cast<int>(m_siteUrls.size()) - 1;
    if (m_siteCount < m_socketCount)
        m_socketCount = m_siteCount;

    const qsizetype sites = m_siteCount + 1;
    const qsizetype slots = m_socketCount + 1;
    m_siteContent = QStringList(sites);
    m_siteErrCode = QList<qint32>(sites, 0);
    m_siteErrDescription = QStringList(sites);
    m_socketState = QList<qint32>(slots, 0);
    m_socketDone = QList<bool>(slots, false);
    m_socketContent = QStringList(slots);
    m_socketSite = QList<qint32>(slots, 0);
    m_socketErrCode = QList<qint32>(slots, 0);
    m_socketErrDescription = QStringList(slots);

    m_inet.assign(1, nullptr);
    const int timeout = m_socketCount > 0 ? requestTimeoutSeconds(m_store) : 0;
    for (int i = 1; i <= m_socketCount; ++i) {
        auto *slot = new Inet(m_manager, this);
        slot->setRequestTimeout(timeout);
        connect(slot, &Inet::StateChanged, this,
            [this, i](int state) { guarded([this, i, state] { slotStateChanged(i, state); }); });
        m_inet.push_back(slot);
    }
    m_tmrInet.stop();
}

void CheckEngine::killAllSockets()
{
    for (size_t i = 1; i < m_inet.size(); ++i) {
        if (Inet *slot = m_inet[i]) {
            slot->disconnect(this);
            slot->Cancel();
            slot->deleteLater();
        }
    }
    m_inet.assign(1, nullptr);
}

QList<int> CheckEngine::getAryFreeSockets() const
{
    QList<int> free{0};
    for (int i = 1; i <= m_socketCount && i < static_cast<int>(m_inet.size()); ++i) {
        if (m_socketState[i] == 0 && m_inet[i] && !m_inet[i]->StillExecuting())
            free.append(i);
    }
    return free;
}

void CheckEngine::testInetConnection()
{
    for (int i = 1; i <= m_socketCount && i < static_cast<int>(m_inet.size()); ++i) {
        if (m_inet[i] && !m_inet[i]->StillExecuting())
            m_socketState[i] = 0;
    }
}

void CheckEngine::saveSocketData(qint16 iSocketID)
{
    const int k = m_socketSite[iSocketID];
    m_siteErrDescription[k] = m_socketErrDescription[iSocketID];
    m_siteErrCode[k] = m_socketErrCode[iSocketID];
    m_siteContent[k] = m_socketContent[iSocketID];
    m_socketErrDescription[iSocketID].clear();
    m_socketErrCode[iSocketID] = 0;
    m_socketContent[iSocketID].clear();
}

void CheckEngine::recordSlotFailure(int index, int code, const QString &text)
{
    m_socketErrCode[index] = code;
    m_socketErrDescription[index] = text;
    m_socketContent[index] = QStringLiteral("11:") + text;
    m_socketDone[index] = true;
}

void CheckEngine::slotStateChanged(int index, int state)
{
    if (index >= static_cast<int>(m_inet.size()) || !m_inet[index])
        return;
    Inet &slot = *m_inet[index];
    m_socketState[index] = state;
    try {
        if (state == Inet::icError) {
            recordSlotFailure(index, slot.ResponseCode(), slot.ResponseInfo());
        } else if (state == Inet::icResponseCompleted) {
            QString body;
            for (QString piece = slot.GetChunk(1024); !piece.isEmpty(); piece = slot.GetChunk(1024))
                body += piece;
            m_socketContent[index] = body;
            m_socketDone[index] = true;
        }
    } catch (const std::exception &error) {
        m_socketContent[index] = QStringLiteral("ERROR");
        m_socketErrCode[index] = 0;
        m_socketErrDescription[index] = QString::fromUtf8(error.what());
        m_socketDone[index] = true;
    }
    // An ended request frees its slot at once rather than at the next tick.
    if (state == Inet::icError || state == Inet::icResponseCompleted) {
        testInetConnection();
        pumpSoon();
    }
}

} // namespace sentrel
