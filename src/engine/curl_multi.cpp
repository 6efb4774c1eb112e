/*
 * Runs libcurl's transfers from Qt's event loop, so that none of them blocks it. libcurl says
 * through two callbacks which sockets and what time-out it waits for, and these become socket
 * notifiers and one single-shot timer. When one of them fires, act() lets libcurl work on that
 * socket or time-out, then takeEnded() hands each finished transfer to its client. A client may
 * destroy this object from that call, so both methods hold a guarded pointer to it.
 */
#include "engine/curl_multi.h"

#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace sentrel {

namespace {

// A throw from the lambda leaves the flag unset, so the next call tries again.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl cannot start");
    });
}

// Stops a notifier that may be the one whose signal is being handled: it is
// deleted once control is back in the event loop.
void retire(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    // Clears the caller's own pointer, so watch() can make a new notifier before the old one is
    // deleted.
    notifier = nullptr;
}

} // namespace

CurlMulti::CurlMulti()
{
    initCurlOnce();
    m_multi = curl_multi_init();
    m_share = curl_share_init();
    if (!m_multi || !m_share)
        throw std::runtime_error("libcurl cannot make a multi handle");
    // No lock functions are set on the share, so the transfers that use it must stay on one
    // thread.
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    // Every transfer has been removed by its control, the last of which let
    // go of this; what is left of the cache of connections closes here.
    curl_multi_cleanup(m_multi);
    // The share goes after the multi handle, whose cached connections may still use it.
    curl_share_cleanup(m_share);
    for (Watch &watch : m_watches) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMulti::add(CURL *easy)
{
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    // libcurl asks for a time-out of 0 to start the transfer at the next turn.
    return curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

// A transfer removed before its end is reported to nobody: transferEnded() is not called for it.
void CurlMulti::remove(CURL *easy)
{
    curl_multi_remove_handle(m_multi, easy);
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMulti *>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto *multi = static_cast<CurlMulti *>(self);
    // A negative time-out means no timer. Zero also goes through the timer, as libcurl must not be
    // called from its own callback. The cap of one day, 86,400,000 ms, fits an int.
    if (timeoutMs < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 60 * 60 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto found = m_watches.find(socket);
        if (found != m_watches.end()) {
            retire(found->read);
            retire(found->write);
            m_watches.erase(found);
        }
        return;
    }
    // A notifier still wanted is kept: going from IN to INOUT only adds the write one, and from
    // INOUT to OUT only retires the read one.
    Watch &watch = m_watches[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !watch.read) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this,
            [this, socket] { act(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !watch.write) {
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this,
            [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    if (!wantRead)
        retire(watch.read);
    if (!wantWrite)
        retire(watch.write);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    const QPointer<CurlMulti> self(this);
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    if (self)
        takeEnded();
}

void CurlMulti::takeEnded()
{
    const QPointer<CurlMulti> self(this);
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message is no longer valid once its handle is removed, so its fields are copied
        // first.
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        void *owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        // The private pointer must have been stored as a CurlClient pointer, since a cast from
        // void adjusts no base class offset.
        auto *client = static_cast<CurlClient *>(owner);
        curl_multi_remove_handle(m_multi, easy);
        if (client)
            client->transferEnded(result);
        if (!self)
            return;
    }
}

} // namespace sentrel
