/*
 * Draws the main window's buttons and the program's icon with QPainter. A button is an opaque
 * picture with a shaded face, a shadowed caption and a second look for the pressed state. The icon
 * keeps a transparent ground and is measured in fractions of its size, so one drawing serves any
 * size.
 */
#include "ui/main_window/button_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sentrel {

QImage drawButtonArt(const ButtonArt &button, bool pressed)
{
    QImage image(button.size, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline inside the picture: a 61 x 22 button gets a face of 58 x 19.
    const QRectF face = QRectF(image.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    const QColor top = pressed ? QColor(70, 120, 170) : QColor(120, 175, 225);
    const QColor bottom = pressed ? QColor(110, 160, 210) : QColor(40, 95, 160);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(QPen(QColor(30, 60, 100), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(face, 4, 4);

    QFont font(QStringLiteral("DejaVu Sans"));
    // The letters follow the height: 22 gives 12 pixels, 24 gives 13.
    font.setPixelSize(button.size.height() / 2 + 1);
    font.setBold(true);
    painter.setFont(font);
    // A pressed caption moves one pixel right and down, and its shadow moves with it.
    const QRectF text = face.translated(pressed ? 1 : 0, pressed ? 1 : 0);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawText(text.translated(1, 1), Qt::AlignCenter, QString::fromLatin1(button.caption));
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignCenter, QString::fromLatin1(button.caption));
    return image;
}

QImage drawAppIcon(int size, const QColor &pulseColour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 44, 64));
    painter.drawEllipse(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s));
    QPainterPath pulse;
    pulse.moveTo(0.14 * s, 0.55 * s);
    pulse.lineTo(0.36 * s, 0.55 * s);
    pulse.lineTo(0.44 * s, 0.30 * s);
    pulse.lineTo(0.54 * s, 0.75 * s);
    pulse.lineTo(0.62 * s, 0.48 * s);
    pulse.lineTo(0.86 * s, 0.48 * s);
    // The line is 0.08 of the size wide, so 1.92 pixels in an icon of 24.
    painter.setPen(QPen(pulseColour, 0.08 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pulse);
    return image;
}

} // namespace sentrel
