#pragma once

#include "ads/ad_data.h"
#include "ads/ad_source.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

namespace sentrel {

class AlertDispatch;
class ClickableLabel;
class Inet;
class m;

// The advertising panel of the main window: rotates the ads of data.txt in
// Image1, one every adInterval + 1 ticks of tmrAdRotator, and opens the link of
// the ad on show when Image1 is clicked. Downloads never overlap: a rotation
// step asked for while one runs waits for it, and the ticks wait with it.
class AdPanel : public QObject
{
    Q_OBJECT
public:
    AdPanel(ClickableLabel &image1, Inet &adInet, m &store, AlertDispatch &alerts,
        QObject *parent = nullptr);

    // Downloads the list afresh and starts the rotation over at its first ad.
    void loadAdData();
    // Shows the next ad; after the last one the list is downloaded again.
    void showNextAd();
    // One tick of tmrAdRotator, which calls it once a second.
    void onAdRotatorTick();
    // A click on Image1: opens the link of the ad on show when it is a web address.
    void onImage1Click();

    QTimer &tmrAdRotator() { return m_tmrAdRotator; }
    bool downloading() const { return m_downloading; }
    qint16 adCount() const { return m_adCount; }
    qint16 adInterval() const { return m_adInterval; }

private:
    enum class Step { Load, ShowNext };

    void ask(Step step);
    void runWaitingSteps();
    void startLoad();
    void startShowNext();
    void finishLoad(const AdList &list);
    void finishShowNext(const AdEntry &entry, const QImage &picture);

    ClickableLabel &m_Image1;
    AlertDispatch &m_alerts;
    AdSource m_source;
    QTimer m_tmrAdRotator;
    std::deque<Step> m_waitingSteps;
    bool m_downloading = false;

    AdList m_adData;
    qint16 m_adIndex = 1;
    qint16 m_adCount = 0;
    QString m_adLink;
    QString m_adSettings = defaultAdSettings;
    qint16 m_adInterval = 10;
    qint16 m_adTick = 0;
};

} // namespace sentrel
