#include "ads/ad_source.h"

#include "engine/inet.h"
#include "store/store.h"
#include "store/store_error.h"

#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace sentrel {

namespace {

// The picture in a file, whatever its name says its format is.
QImage loadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

AdSource::AdSource(Inet &adInet, m &store, QObject *parent)
    : QObject(parent), m_adInet(adInet), m_store(store)
{
}

void AdSource::getAdData(const std::function<void(const AdList &)> &done)
{
    // The time-out is the one the last picture download left on the control;
    // the proxy is Setup's (a file of the bundled site takes none).
    try {
        m_adInet.setProxy(ProxyConfig::fromSettings(m_store.settings()));
    } catch (const StoreError &) {
        // The store fails: the list comes direct, as before any proxy.
    }
    const QString directory = adsDirectoryUrl(m_store.programDirectory());
    const QPointer<AdSource> self(this);
    const bool started = m_adInet.OpenURL(directory + QStringLiteral("data.txt"),
        [self, directory, done](const QByteArray &body, bool ok) {
            if (self)
                done(ok ? parseAdData(QString::fromUtf8(body), directory) : AdList());
        });
    if (!started)
        answerLater([done] { done(AdList()); });
}

void AdSource::getAdImage(
    const QString &imgLocation, const std::function<void(const QImage &)> &done)
{
    const QUrl location(imgLocation.trimmed());
    if (location.isLocalFile() && m_store.isStoreFile(location.toLocalFile())) {
        answerLater([this, done] { done(defaultImage()); });
        return;
    }
    try {
        const Settings settings = m_store.settings();
        m_adInet.setRequestTimeout(settings.timeoutSeconds());
        m_adInet.setProxy(ProxyConfig::fromSettings(settings));
    } catch (const StoreError &) {
        answerLater([this, done] { done(defaultImage()); });
        return;
    }
    const QPointer<AdSource> self(this);
    const bool started
        = m_adInet.OpenURL(imgLocation, [self, done](const QByteArray &body, bool ok) {
              if (!self)
                  return;
              const QImage picture = ok ? self->keepAndLoad(body) : QImage();
              done(picture.isNull() ? self->defaultImage() : picture);
          });
    if (!started)
        answerLater([this, done] { done(defaultImage()); });
}

QImage AdSource::keepAndLoad(const QByteArray &bytes) const
{
    // ad.jpg changes only once the whole download is in hand.
    QSaveFile file(programFile(QStringLiteral("ad.jpg")));
    // An open failure, a short write or a failed commit gives a null image, which getAdImage
    // replaces with the default picture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QImage();
    return loadPicture(file.fileName());
}

QImage AdSource::defaultImage() const
{
    return loadPicture(programFile(QStringLiteral("default.jpg")));
}

QString AdSource::programFile(const QString &name) const
{
    return QDir(m_store.programDirectory()).filePath(name);
}

void AdSource::answerLater(std::function<void()> answer)
{
    // Answers always come from the event loop, never inside the call.
    QTimer::singleShot(0, this, std::move(answer));
}

} // namespace sentrel
