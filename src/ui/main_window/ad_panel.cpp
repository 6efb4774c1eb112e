#include "ui/main_window/ad_panel.h"

#include "alerts/alert_dispatch.h"
#include "ui/main_window/ad_art.h"
#include "ui/widgets/clickable_label.h"

#include <QPixmap>

namespace sentrel {

AdPanel::AdPanel(
    ClickableLabel &image1, Inet &adInet, m &store, AlertDispatch &alerts, QObject *parent)
    : QObject(parent), m_Image1(image1), m_alerts(alerts), m_source(adInet, store)
{
    // Pictures show at their own size, from the top left corner.
    m_Image1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Image1.setPixmap(QPixmap::fromImage(drawAdBanner(placeholderBanner)));
    connect(&m_tmrAdRotator, &QTimer::timeout, this, &AdPanel::onAdRotatorTick);
    connect(&m_Image1, &ClickableLabel::clicked, this, &AdPanel::onImage1Click);
}

void AdPanel::loadAdData()
{
    ask(Step::Load);
}

void AdPanel::showNextAd()
{
    ask(Step::ShowNext);
}

void AdPanel::onAdRotatorTick()
{
    // While a download runs the rotation stands still, as it would while a
    // blocking download held the window.
    if (m_downloading)
        return;
    ++m_adTick;
    if (m_adTick > m_adInterval) {
        showNextAd();
        m_adTick = 0;
    }
}

void AdPanel::onImage1Click()
{
    if (isWebLink(m_adLink))
        m_alerts.openFileFromSystem(m_adLink);
}

void AdPanel::ask(Step step)
{
    m_waitingSteps.push_back(step);
    runWaitingSteps();
}

void AdPanel::runWaitingSteps()
{
    while (!m_downloading && !m_waitingSteps.empty()) {
        const Step step = m_waitingSteps.front();
        m_waitingSteps.pop_front();
        if (step == Step::Load)
            startLoad();
        else
            startShowNext();
    }
}

void AdPanel::startLoad()
{
    m_tmrAdRotator.stop();
    m_tmrAdRotator.setInterval(1000);
    m_downloading = true;
    m_source.getAdData([this](const AdList &list) { finishLoad(list); });
}

void AdPanel::finishLoad(const AdList &list)
{
    m_adData = list;
    m_adIndex = 1;
    m_adCount = qint16(list.entries.size());
    // The link stays with the ad on show: a reload after the last ad must not
    // leave that ad, still showing, unclickable.
    m_adSettings = list.settings;
    m_adInterval = adIntervalOf(m_adSettings);
    m_adTick = 0;
    m_tmrAdRotator.start();
    m_downloading = false;
    runWaitingSteps();
}

void AdPanel::startShowNext()
{
    // An empty list (the site was unreachable) is asked for again.
    if (m_adCount == 0) {
        startLoad();
        return;
    }
    const AdEntry entry = m_adData.entries.at(m_adIndex - 1);
    m_downloading = true;
    m_source.getAdImage(
        entry.imageUrl, [this, entry](const QImage &picture) { finishShowNext(entry, picture); });
}

void AdPanel::finishShowNext(const AdEntry &entry, const QImage &picture)
{
    // Without even default.jpg the picture stays as it was.
    if (!picture.isNull())
        m_Image1.setPixmap(QPixmap::fromImage(picture));
    m_adLink = entry.linkUrl;
    m_Image1.setToolTip(m_adLink);
    ++m_adIndex;
    m_downloading = false;
    // After a full pass the list is downloaded afresh, before any step that waits.
    if (m_adIndex > m_adCount)
        startLoad();
    runWaitingSteps();
}

} // namespace sentrel
