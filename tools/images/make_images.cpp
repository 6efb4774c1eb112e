// Draws the program's own pictures into resources/: the main window's button
// pictures (normal and pressed), the report's bar pictures, the icon, and the
// bundled advertisements with default.jpg.
// Run it after changing a picture: sentrel-make-images <repository>/resources
#include "ui/main_window/ad_art.h"
#include "ui/main_window/button_art.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

// A bar of the status report: a soft vertical gradient, stretched by the page.
QImage reportBar(const QColor &colour)
{
    QImage image(100, 12, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 12);
    gradient.setColorAt(0, colour.lighter(140));
    gradient.setColorAt(0.5, colour);
    gradient.setColorAt(1, colour.darker(130));
    painter.fillRect(image.rect(), gradient);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (image.save(path, nullptr, 95))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sentrel-make-images RESOURCES_DIRECTORY\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(resources.filePath(QStringLiteral("images")));
    bool ok = save(
        reportBar(QColor(30, 170, 60)), resources.filePath(QStringLiteral("images/green.jpg")));
    ok = save(reportBar(QColor(200, 40, 40)), resources.filePath(QStringLiteral("images/red.jpg")))
        && ok;
    for (const sentrel::ButtonArt &button :
        {sentrel::startButton, sentrel::stopButton, sentrel::newButton, sentrel::setupButton}) {
        const QString base
            = resources.filePath(QStringLiteral("images/") + QLatin1String(button.name));
        ok = save(sentrel::drawButtonArt(button, false), base + QStringLiteral(".bmp")) && ok;
        ok = save(sentrel::drawButtonArt(button, true), base + QStringLiteral("h.bmp")) && ok;
    }
    ok = save(sentrel::drawAppIcon(256), resources.filePath(QStringLiteral("sentrel.png"))) && ok;
    ok = save(sentrel::drawAdBanner(sentrel::placeholderBanner),
             resources.filePath(QStringLiteral("default.jpg")))
        && ok;
    // The banners that coding/sentrel/ads/data.txt names.
    const QString ads = QStringLiteral("coding/sentrel/ads/");
    QDir().mkpath(resources.filePath(ads));
    const sentrel::AdBannerArt banners[]
        = {sentrel::watchBanner, sentrel::alertBanner, sentrel::reportBanner};
    for (int i = 0; i < 3; ++i)
        ok = save(sentrel::drawAdBanner(banners[i]),
                 resources.filePath(ads + QStringLiteral("banner%1.jpg").arg(i + 1)))
            && ok;
    return ok ? 0 : 1;
}
