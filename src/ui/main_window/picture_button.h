#pragma once

#include "ui/main_window/button_art.h"
#include "ui/widgets/clickable_label.h"

#include <QString>

namespace sentrel {

// A picture that works as a button: any mouse button pressed shows its pressed
// picture, the release shows the normal one again, and a completed left click
// then runs its action. Both pictures are read from their files on every
// change; a file that is missing or unreadable shows the built-in picture.
// With the focus, Space shows the pressed picture while it is down and runs
// the action when it goes up; Return runs it at once.
class PictureButton : public ClickableLabel
{
    Q_OBJECT
public:
    PictureButton(const ButtonArt &art, const QString &imagesDirectory, QWidget *parent = nullptr);

    void showNormalPicture();
    void showPressedPicture();
    bool isPressedPictureShown() const { return m_pressedShown; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    void showHeldDown(bool down) override { showPicture(down); }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPicture(bool pressed);
    void fitTo(const QPixmap &picture);

    ButtonArt m_art;
    QString m_imagesDirectory;
    bool m_pressedShown = false;
};

} // namespace sentrel
