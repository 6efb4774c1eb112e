// The request slots of a pass: created for the pass, each running one request
// at a time, and destroyed when the pass ends.
#include "engine/request_pool.h"

#include "base/clock.h"
#include "base/status_ranges.h"
#include "engine/inet.h"
#include "store/store.h"

namespace sentrel {

// Runs a pass's requests over a fixed array of slots. initSockets drops the previous pass and
// connects the new transfer controls, whose states go to the handler given here; slotStateChanged
// is what turns such a state into a result on the slot. From there saveSocketData moves the result
// to the entry that the slot's entry index names, so that index must be set before a result is
// judged or saved. Slots and entries share that index, and both are rebuilt together.
RequestPool::RequestPool(
    m &store, TransferSession session, QObject &owner, StateHandler stateChanged)
    : m_store(store),
      m_session(std::move(session)),
      m_owner(owner),
      m_stateChanged(std::move(stateChanged))
{
}

void RequestPool::initSockets(const QList<Site> &sites)
{
    killAllSockets();
    m_entries.clear();
    for (const Site &site : sites) {
        // Skipped sites get no entry, so an entry's index can differ from the site's place in the
        // list passed in.
        if (!site.url.isEmpty())
            m_entries.append({site, {}});
    }
    // Three sites, one of them without an address, give two slots; eight with addresses give five.
    m_socketCount = std::min(maxSockets, siteCount());
    const int timeout = m_socketCount > 0 ? m_store.settings().timeoutSeconds() : 0;
    for (int i = 0; i < m_socketCount; ++i) {
        RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        // killAllSockets clears just the control, so the state, done flag, entry and result of the
        // last pass are wiped here.
        slot = RequestSlot{};
        slot.inet = new Inet(m_session, &m_owner);
        slot.inet->setRequestTimeout(timeout);
        QObject::connect(slot.inet, &Inet::StateChanged, &m_owner,
            [this, i](int state) { m_stateChanged(i, state); });
    }
}

void RequestPool::killAllSockets()
{
    for (RequestSlot &slot : m_slots) {
        if (Inet *inet = slot.inet) {
            // Disconnected before Cancel, so that a state reported while cancelling does not reach
            // the handler for a slot being torn down.
            inet->disconnect(&m_owner);
            inet->Cancel();
            // Deletion waits for the event loop, as the control may be in the middle of emitting
            // the signal that led here.
            inet->deleteLater();
        }
        slot.inet = nullptr;
    }
}

QList<int> RequestPool::getAryFreeSockets() const
{
    QList<int> free;
    for (int i = 0; i < m_socketCount; ++i) {
        const RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        // The done flag is not looked at: a slot whose result is still untaken is listed too, so
        // take that result before reusing the slot.
        if (slot.state == 0 && slot.inet && !slot.inet->StillExecuting())
            free.append(i);
    }
    return free;
}

int RequestPool::pagesHeld() const
{
    int held = 0;
    const auto holdsPage = [](const CheckResult &result) {
        return !result.content.isEmpty() || !result.response.failedPage.isEmpty();
    };
    for (const PassEntry &entry : m_entries)
        held += holdsPage(entry.result) ? 1 : 0;
    // saveSocketData empties the slot's result as it moves it, so a page is not counted twice.
    for (const RequestSlot &slot : m_slots)
        held += holdsPage(slot.result) ? 1 : 0;
    return held;
}

void RequestPool::testInetConnection()
{
    for (int i = 0; i < m_socketCount; ++i) {
        RequestSlot &slot = m_slots[static_cast<size_t>(i)];
        if (slot.inet && !slot.inet->StillExecuting())
            slot.state = 0;
    }
}

void RequestPool::saveSocketData(int slot)
{
    RequestSlot &from = m_slots[static_cast<size_t>(slot)];
    m_entries[from.entry].result = std::exchange(from.result, {});
}

void RequestPool::recordSlotFailure(int slot, int code, const QString &text)
{
    RequestSlot &ended = m_slots[static_cast<size_t>(slot)];
    ended.result = {QStringLiteral("11:") + text, code, text, 0, {}, {}};
    ended.done = true;
}

void RequestPool::failUnexpectedStatus(int slot)
{
    RequestSlot &ended = m_slots[static_cast<size_t>(slot)];
    const QString &expected = m_entries[ended.entry].site.request->expectStatus;
    if (expected.trimmed().isEmpty())
        return;
    const StatusRanges ranges = StatusRanges::parse(expected);
    // A blank expectation has already returned above; one that cannot be parsed fails the check
    // just as a status outside its ranges does.
    if (!ranges.error() && ranges.expects(ended.result.httpStatus))
        return;
    // The failure's text becomes the check's content; the page stays for the
    // check's evidence.
    QString page = std::move(ended.result.content);
    // This replaces the whole result, so the page is moved out before it and put back after it.
    recordSlotFailure(slot, codeUnexpectedStatus,
        ranges.error() ? QStringLiteral("The expected statuses cannot be read: ") + *ranges.error()
                       : StatusRanges::unexpectedText(ended.result.httpStatus));
    ended.result.response.failedPage = std::move(page);
}

bool RequestPool::slotStateChanged(int slot, int state)
{
    if (slot >= m_socketCount || !m_slots[static_cast<size_t>(slot)].inet)
        return false;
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
            ended.result.content = std::move(body);
            ended.result.httpStatus = inet.HttpStatus().value_or(0);
            ended.done = true;
            // Needs the content and status set above, since it judges the one and sets the other
            // aside.
            failUnexpectedStatus(slot);
        }
    } catch (const std::exception &error) {
        ended.result = {QStringLiteral("ERROR"), 0, QString::fromUtf8(error.what()), 0, {}, {}};
        ended.done = true;
    }
    // Other states are just noted on the slot, which keeps it from being listed as free.
    if (state != Inet::icError && state != Inet::icResponseCompleted)
        return false;
    const QDateTime expiry = inet.CertificateExpiry();
    // Filled in after the outcome is settled, because a recorded failure overwrites the whole
    // result; failed requests thus carry measures too.
    ended.result.measures = {inet.ResponseMs(), inet.HttpStatus(),
        wholeDaysUntil(expiry, m_store.clock().nowUtc()),
        expiry.isValid() ? std::optional(expiry.toSecsSinceEpoch()) : std::nullopt};
    ended.result.response = {inet.StatusLine(), inet.ResponseHeaders(), inet.RemoteAddress(),
        inet.BodyBytes(), std::move(ended.result.response.failedPage)};
    // An ended request frees its slot at once rather than at the next tick.
    testInetConnection();
    return true;
}

} // namespace sentrel
