#pragma once

#include "engine/curl_multi.h"
#include "store/check_result.h"
#include "store/site_record.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

namespace sentrel {

class Inet;
class m;

// One site of a check pass and the result taken over from the slot that fetched it.
struct PassEntry
{
    Site site;
    CheckResult result;
};

// One of the pass's request slots: its transfer control, the last state it
// reported (0 when idle), whether its request has ended with a result not yet
// taken, the entry of the pass it fetches and that result.
struct RequestSlot
{
    QPointer<Inet> inet;
    int state = 0;
    bool done = false;
    int entry = 0;
    CheckResult result;
};

// The request slots of a pass and the sites they fetch: the slots are created
// for the pass, each running one request at a time, and destroyed when the
// pass ends. Slots are numbered from 0; the first socketCount serve the pass.
class RequestPool
{
public:
    static constexpr int maxSockets = 5;
    // The failure code of an answer whose status the site does not expect.
    static constexpr int codeUnexpectedStatus = 499;
    // Called from the event loop with each state a slot's transfer control reports.
    using StateHandler = std::function<void(int slot, int state)>;

    // The slots' controls belong to owner and run in session.
    RequestPool(m &store, TransferSession session, QObject &owner, StateHandler stateChanged);

    // A pass over these sites (those without an address are left out).
    void initSockets(const QList<Site> &sites);
    // Cancels and destroys every request slot.
    void killAllSockets();
    QList<int> getAryFreeSockets() const;
    // Marks the slots whose request has ended idle.
    void testInetConnection();
    // Moves a slot's result to its site's entry.
    void saveSocketData(int slot);
    // A request the slot could not make or complete: its result is that failure.
    void recordSlotFailure(int slot, int code, const QString &text);
    // Takes a state the slot's control reported: an ended request's result is
    // kept on the slot. True when the request has ended.
    bool slotStateChanged(int slot, int state);

    RequestSlot &slot(int slot) { return m_slots[static_cast<size_t>(slot)]; }
    PassEntry &entry(int entry) { return m_entries[entry]; }
    const QList<PassEntry> &entries() const { return m_entries; }
    int siteCount() const { return static_cast<int>(m_entries.size()); }
    int socketCount() const { return m_socketCount; }
    // How many fetched pages the pool holds: those of requests that have
    // ended and whose results are not yet taken.
    int pagesHeld() const;

private:
    // A whole answer whose status the site's expectStatus leaves out fails.
    void failUnexpectedStatus(int slot);

    m &m_store;
    TransferSession m_session;
    QObject &m_owner;
    StateHandler m_stateChanged;
    QList<PassEntry> m_entries; // the pass's sites, in site order
    std::array<RequestSlot, maxSockets> m_slots;
    int m_socketCount = 0;
};

} // namespace sentrel
