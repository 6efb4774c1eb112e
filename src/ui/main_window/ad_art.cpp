/*
 * Paints one banner into an image in memory from two texts and a ground colour, so no picture file
 * is needed. Ground, green strip, icon and words go on in that order, since each step paints over
 * the ones before.
 */
#include "ui/main_window/ad_art.h"

#include "ui/main_window/button_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace sentrel {

QImage drawAdBanner(const AdBannerArt &art)
{
    // The pixels are undefined until the gradient below has filled the image edge to edge.
    QImage image(adBannerWidth, adBannerHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor ground = QColor::fromRgb(art.ground);
    QLinearGradient shade(0, 0, adBannerWidth, 0);
    shade.setColorAt(0, ground.darker(130));
    shade.setColorAt(1, ground.lighter(150));
    painter.fillRect(image.rect(), shade);
    painter.fillRect(0, adBannerHeight - 3, adBannerWidth, 3, QColor(115, 219, 159));
    painter.drawImage(6, 5, drawAppIcon(48));

    QFont headline(QStringLiteral("DejaVu Sans"));
    headline.setPixelSize(19);
    headline.setBold(true);
    painter.setFont(headline);
    painter.setPen(Qt::white);
    // Text starts at 64, ten pixels past the icon's right edge at 6 + 48 = 54.
    painter.drawText(QRect(64, 4, adBannerWidth - 70, 28), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromUtf8(art.headline));

    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(12);
    painter.setFont(line);
    painter.setPen(QColor(220, 230, 240));
    painter.drawText(QRect(64, 31, adBannerWidth - 70, 22), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromUtf8(art.line));
    return image;
}

} // namespace sentrel
