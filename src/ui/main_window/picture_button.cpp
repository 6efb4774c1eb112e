#include "ui/main_window/picture_button.h"

#include <QDir>
#include <QMouseEvent>
#include <QPixmap>

namespace sentrel {

PictureButton::PictureButton(const ButtonArt &art, const QString &imagesDirectory, QWidget *parent)
    : ClickableLabel(parent), m_art(art), m_imagesDirectory(imagesDirectory)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    makeFocusable();
    // The built-in picture shows until the files are loaded at start-up.
    const QPixmap builtIn = QPixmap::fromImage(drawButtonArt(m_art, false));
    setPixmap(builtIn);
    fitTo(builtIn);
}

void PictureButton::showNormalPicture()
{
    showPicture(false);
}

void PictureButton::showPressedPicture()
{
    showPicture(true);
}

void PictureButton::showPicture(bool pressed)
{
    const QString file = QDir(m_imagesDirectory)
                             .filePath(QLatin1String(m_art.name)
                                 + (pressed ? QStringLiteral("h.bmp") : QStringLiteral(".bmp")));
    QPixmap picture(file);
    if (picture.isNull())
        picture = QPixmap::fromImage(drawButtonArt(m_art, pressed));
    setPixmap(picture);
    fitTo(picture);
    m_pressedShown = pressed;
}

void PictureButton::fitTo(const QPixmap &picture)
{
    // The picture and, around it, the room for the focus ring.
    const QMargins margins = contentsMargins();
    setFixedSize(picture.size().grownBy(margins));
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    showPressedPicture();
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The normal picture is back before the action runs.
    showNormalPicture();
    ClickableLabel::mouseReleaseEvent(event);
    event->accept();
}

} // namespace sentrel
