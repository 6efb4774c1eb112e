#pragma once

#include "ui/button_art.h"

#include <QLabel>
#include <QString>

#include <functional>

namespace sentrel {

// A picture that works as a button: any mouse button pressed shows its pressed
// picture, the release shows the normal one again, and a completed left click
// then runs its action. Both pictures are read from their files on every
// change; a file that is missing or unreadable shows the built-in picture.
class PictureButton : public QLabel
{
    Q_OBJECT
public:
    PictureButton(const ButtonArt &art, const QString &imagesDirectory, QWidget *parent = nullptr);

    void showNormalPicture();
    void showPressedPicture();
    bool isPressedPictureShown() const { return m_pressedShown; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPicture(bool pressed);

    ButtonArt m_art;
    QString m_imagesDirectory;
    bool m_pressedShown = false;
};

} // namespace sentrel
