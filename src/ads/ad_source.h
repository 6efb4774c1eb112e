#pragma once

#include "ads/ad_data.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace sentrel {

class Inet;
class m;

// Downloads the advertisements through the panel's own transfer control: the
// list from data.txt and each picture, which is kept as ad.jpg in the program
// directory. One download at a time; each answer comes on the event loop, and
// none comes when the control is cancelled.
class AdSource : public QObject
{
    Q_OBJECT
public:
    AdSource(Inet &adInet, m &store, QObject *parent = nullptr);

    // The list from data.txt; an empty list with the default settings when it
    // cannot be downloaded or read.
    void getAdData(const std::function<void(const AdList &)> &done);
    // The picture at imgLocation, else default.jpg, else a null image when that
    // cannot be loaded either.
    void getAdImage(
        const QString &imgLocation, const std::function<void(const QImage &)> &done);

private:
    QImage keepAndLoad(const QByteArray &bytes) const;
    QImage defaultImage() const;
    QString programFile(const QString &name) const;
    void answerLater(std::function<void()> answer);

    Inet &m_adInet;
    m &m_store;
};

} // namespace sentrel
