#pragma once

#include "engine/curl_multi.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace sentrel {

class Inet;
class ProxyConfig;

// Asks the canary addresses whether this machine reaches the network: all are
// asked at once (HEAD, so that no page is read) through the proxy the checks
// take, and any whole HTTP answer, whatever its status, from any of them is
// enough.
class CanaryProbe : public QObject
{
    Q_OBJECT
public:
    // At most this many addresses are asked, each for at most this long.
    static constexpr int maxAddresses = 10;
    static constexpr int maxWaitSeconds = 10;
    // answered: one of them answered; else failure says why the first did not
    // ("http://... : Connection refused").
    using Done = std::function<void(bool answered, const QString &failure)>;

    explicit CanaryProbe(TransferSession session, QObject *parent = nullptr);
    ~CanaryProbe() override;

    // The addresses of the setting: one a line, blank lines and lines that
    // are no http(s) address (one could never answer) left out, the first
    // maxAddresses.
    static QStringList addressesOf(const QString &setting);
    // The first line of the setting that is no http(s) address, and why
    // ("line 2: \"ftp://...\" is not http or https"); empty when there is none.
    static QString lineProblemOf(const QString &setting);

    // Asks the addresses through proxy, each for at most waitSeconds (and
    // maxWaitSeconds); done follows from the event loop, once, unless the
    // probe is cancelled.
    void start(const QStringList &addresses, int waitSeconds, const ProxyConfig &proxy, Done done);
    bool isRunning() const { return static_cast<bool>(m_done); }
    // Nothing more is asked or told.
    void cancel();

private:
    void ended(int index, bool answered, const QString &failure);

    TransferSession m_session;
    QList<QPointer<Inet>> m_asks;
    QStringList m_addresses;
    QStringList m_failures; // by address, empty while it is asked
    int m_open = 0;
    quint64 m_run = 0; // tells this probe's endings from those of one before
    Done m_done;
};

} // namespace sentrel
