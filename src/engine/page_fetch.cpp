/*
 * Fetches one site's page and hands the text to a callback. getHtmlFromSite prepares and starts
 * the request and keeps the callback in m_done; the control's state changes then fill
 * m_sInetContent, and endWaitIfOver delivers it. Busy and refused requests are answered at once,
 * without touching m_done.
 */
#include "engine/page_fetch.h"

#include "engine/http_operation.h"
#include "store/store.h"

namespace sentrel {

PageFetch::PageFetch(m &store, TransferSession session, QObject *parent)
    : QObject(parent), m_store(store), m_sInet(std::move(session))
{
    connect(&m_sInet, &Inet::StateChanged, this, &PageFetch::sInetStateChanged);
}

void PageFetch::getHtmlFromSite(qint16 idSite, std::function<void(const QString &)> done)
{
    if (m_sInet.StillExecuting()) {
        done(QString());
        return;
    }
    // A site that is gone has no address: the control refuses it and says so.
    const Site site = m_store.site(idSite).value_or(Site{});
    const HttpOperation operation = prepareSiteRequest(m_sInet, m_store, site, m_store.settings());

    m_sInetContent.clear();
    if (!m_sInet.Execute(operation.verb, operation.body, operation.headers)) {
        // Refused before it started: the answer says why, as a failed transfer would.
        done(QString::number(m_sInet.ResponseCode()) + QStringLiteral(" : ")
            + m_sInet.ResponseInfo());
        return;
    }
    // Kept only once the request is accepted, so a refusal, already answered above, cannot be
    // answered a second time.
    m_done = std::move(done);
}

void PageFetch::sInetStateChanged(int state)
{
    try {
        if (state == Inet::icError) {
            m_sInetContent = QString::number(m_sInet.ResponseCode()) + QStringLiteral(" : ")
                + m_sInet.ResponseInfo();
        } else if (state == Inet::icResponseCompleted) {
            // Gathered in a local string: if reading a chunk throws, the partial page is dropped
            // and the error text takes its place.
            QString body;
            for (QString piece = m_sInet.GetChunk(1024); !piece.isEmpty();
                 piece = m_sInet.GetChunk(1024))
                body += piece;
            m_sInetContent = body;
        }
    } catch (const std::exception &error) {
        m_sInetContent = QStringLiteral("0 : ") + QString::fromUtf8(error.what());
    }
    if (state == Inet::icError || state == Inet::icResponseCompleted)
        endWaitIfOver();
}

void PageFetch::endWaitIfOver()
{
    if (!m_done || (m_sInet.StillExecuting() && m_sInetContent.isEmpty()))
        return;
    // m_done is emptied before the call, so a callback that starts another fetch does not have its
    // new m_done wiped afterwards.
    auto done = std::move(m_done);
    m_done = nullptr;
    done(m_sInetContent);
}

} // namespace sentrel
