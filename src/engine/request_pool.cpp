// The request slots of a pass: created for the pass, each running one request
// at a time, and destroyed when the pass ends.
#include "engine/check_engine.h"

#include "base/clock.h"
#include "engine/inet.h"
#include "store/store.h"

namespace sentrel {

void CheckEngine::initSockets(const QList<Site> &sites)
{
    killAllSockets();
    m_entries.clear();
    for (const Site &site : sites) {
        if (!site.url.isEmpty())
            m_entries.append({site, {}});
    }
    m_socketCount = std::min(maxSockets, siteCount());
    const int timeout = m_socketCount > 0 ? m_store.settings().timeoutSeconds() : 0;
    for (int i = 0; i < m_socketCount; ++i) {
        RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        slot = RequestSlot{};
        slot.inet = new Inet(m_session, this);
        slot.inet->setRequestTimeout(timeout);
        connect(slot.inet, &Inet::StateChanged, this,
            [this, i](int state) { guardPass([this, i, state] { slotStateChanged(i, state); }); });
    }
    m_tmrInet.stop();
}

void CheckEngine::killAllSockets()
{
    for (RequestSlot &slot : m_slots) {
        if (Inet *inet = slot.inet) {
            inet->disconnect(this);
            inet->Cancel();
            inet->deleteLater();
        }
        slot.inet = nullptr;
    }
}

QList<int> CheckEngine::getAryFreeSockets() const
{
    QList<int> free;
    for (int i = 0; i < m_socketCount; ++i) {
        const RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        if (slot.state == 0 && slot.inet && !slot.inet->StillExecuting())
            free.append(i);
    }
    return free;
}

int CheckEngine::pagesHeld() const
{
    int held = 0;
    for (const PassEntry &entry : m_entries)
        held += entry.result.content.isEmpty() ? 0 : 1;
    for (const RequestSlot &slot : m_slots)
        held += slot.result.content.isEmpty() ? 0 : 1;
    return held;
}

void CheckEngine::testInetConnection()
{
    for (int i = 0; i < m_socketCount; ++i) {
        RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        if (slot.inet && !slot.inet->StillExecuting())
            slot.state = 0;
    }
}

void CheckEngine::saveSocketData(int slot)
{
    RequestSlot &from = m_slots[static_cast<size_t>(slot)];
    m_entries[from.entry].result = std::exchange(from.result, {});
}

void CheckEngine::recordSlotFailure(int slot, int code, const QString &text)
{
    RequestSlot &ended = m_slots[static_cast<size_t>(slot)];
    ended.result = {QStringLiteral("11:") + text, code, text, 0, {}};
    ended.done = true;
}

void CheckEngine::slotStateChanged(int slot, int state)
{
    if (slot >= m_socketCount || !m_slots[static_cast<size_t>(slot)].inet)
        return;
    RequestSlot &ended = m_slots[static_cast<size_t>(slot)];
    Inet &inet = *ended.inet;
    ended.state = state;
    try {
        if (state == Inet::icError) {
            recordSlotFailure(slot, inet.ResponseCode(), inet.ResponseInfo());
        } else if (state == Inet::icResponseCompleted) {
            QString body;
            for (QString piece = inet.GetChunk(1024); !piece.isEmpty(); piece = inet.GetChunk(1024))
                body += piece;
            ended.result.content = body;
            ended.result.httpStatus = inet.HttpStatus().value_or(0);
            ended.done = true;
        }
    } catch (const std::exception &error) {
        ended.result = {QStringLiteral("ERROR"), 0, QString::fromUtf8(error.what()), 0, {}};
        ended.done = true;
    }
    // An ended request frees its slot at once rather than at the next tick.
    if (state == Inet::icError || state == Inet::icResponseCompleted) {
        ended.result.measures = {inet.ResponseMs(), inet.HttpStatus(),
            wholeDaysUntil(inet.CertificateExpiry(), m_store.clock().nowUtc())};
        testInetConnection();
        pumpSoon();
    }
}

} // namespace sentrel
