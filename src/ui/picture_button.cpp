/*
 * Makes a label act as a button by swapping its picture on press and release. Both handlers go
 * through showPicture, which resizes the widget to the picture it found.
 */
#include "ui/picture_button.h"

#include <QDir>
#include <QMouseEvent>
#include <QPixmap>

namespace sentrel {

PictureButton::PictureButton(const ButtonArt &art, const QString &imagesDirectory, QWidget *parent)
    : QLabel(parent), m_art(art), m_imagesDirectory(imagesDirectory)
{
    setCursor(Qt::PointingHandCursor);
    // The built-in picture shows until the files are loaded at start-up.
    setPixmap(QPixmap::fromImage(drawButtonArt(m_art, false)));
    setFixedSize(m_art.size);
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
    // A name "ok" gives ok.bmp for the normal picture and okh.bmp for the pressed one.
    const QString file = QDir(m_imagesDirectory)
                             .filePath(QLatin1String(m_art.name)
                                 + (pressed ? QStringLiteral("h.bmp") : QStringLiteral(".bmp")));
    QPixmap picture(file);
    if (picture.isNull())
        picture = QPixmap::fromImage(drawButtonArt(m_art, pressed));
    setPixmap(picture);
    setFixedSize(picture.size());
    m_pressedShown = pressed;
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    showPressedPicture();
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    showNormalPicture();
    event->accept();
    // The normal picture is already back, so its size decides what counts as inside; a release
    // dragged off the button gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace sentrel
