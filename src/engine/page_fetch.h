#pragma once

#include "engine/inet.h"

#include <QObject>
#include <QString>

#include <functional>

namespace sentrel {

class m;

// Fetches one site's page on demand (Load From Url) on its own transfer control
// sInet, one request at a time, with the same request a check sends.
class PageFetch : public QObject
{
    Q_OBJECT
public:
    PageFetch(m &store, TransferSession session, QObject *parent = nullptr);

    // Starts the fetch; done receives sInetContent once the request has ended:
    // the page, or the control's code, " : " and its text. While an earlier
    // fetch still runs, done receives empty text at once and nothing is sent.
    // done is never called after this object is destroyed.
    void getHtmlFromSite(qint16 idSite, std::function<void(const QString &)> done);

    QString sInetContent() const { return m_sInetContent; }
    Inet &sInet() { return m_sInet; }

private:
    void sInetStateChanged(int state);
    void endWaitIfOver();

    m &m_store;
    Inet m_sInet;
    QString m_sInetContent;
    std::function<void(const QString &)> m_done;
};

} // namespace sentrel
