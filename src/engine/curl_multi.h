#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

#include "engine/curl_client.h"

#include <curl/curl.h>

class QSocketNotifier;

namespace sentrel {

// libcurl's multi interface driven by the Qt event loop: a socket notifier for
// each socket libcurl watches and one timer for its time-outs, so that every
// transfer runs on the thread of the loop, without a thread of its own and
// without waiting. Transfers added together share its cache of connections and
// of host names, and one jar of cookies kept in memory. A transfer's
// CURLOPT_PRIVATE is its CurlClient, told when it ends.
class CurlMulti : public QObject
{
    Q_OBJECT
public:
    CurlMulti();
    ~CurlMulti() override;

    // Starts the easy handle's transfer; its CURLOPT_PRIVATE is its CurlClient.
    bool add(CURL *easy);
    // Stops a transfer; nothing more is reported for it.
    void remove(CURL *easy);

private:
    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void takeEnded();

    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    CURLM *m_multi;
    CURLSH *m_share;
    QHash<curl_socket_t, Watch> m_watches;
    QTimer m_timer;
};

// The transfers that share one multi handle: every transfer control made with
// it holds it, so it lasts as long as the last of them, whoever made it.
using TransferSession = std::shared_ptr<CurlMulti>;

inline TransferSession newTransferSession()
{
    return std::make_shared<CurlMulti>();
}

} // namespace sentrel
