#pragma once

#include <QObject>

class QBoxLayout;
class QKeySequence;
class QString;
class QWidget;

namespace sentrel {

class ClickableLabel;
class PictureButton;

// The row along the main window's top: the small logo `imgLogoSmall`, the
// picture buttons Start, Stop, New and Setup (`imgStart`, `imgStop`, `imgNew`,
// `imgSetup`) and the Online Help link; what a screen reader says of each, and
// the keys of their commands, which work anywhere in the window and which
// their tooltips name. Each command is asked for by its signal.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    // The controls of parent's, their pictures read from imagesDirectory, in a
    // row at the end of column; the keys work in window.
    CommandBar(
        const QString &imagesDirectory, QWidget &window, QWidget &parent, QBoxLayout &column);

    void showNormalPictures();
    // The window is going away: no click or key asks for anything more.
    void stop();

Q_SIGNALS:
    void startRequested();
    void stopRequested();
    void newSiteRequested();
    void setupRequested();
    void helpRequested();
    void reportRequested();
    void homePageRequested();
    void quitRequested();

private:
    void addShortcut(QWidget &window, const QKeySequence &keys, void (CommandBar::*command)());

    ClickableLabel *m_imgLogoSmall;
    PictureButton *m_imgStart;
    PictureButton *m_imgStop;
    PictureButton *m_imgNew;
    PictureButton *m_imgSetup;
    ClickableLabel *m_report; // made before the help link, which Tab reaches after it
    ClickableLabel *m_onlineHelp;
};

} // namespace sentrel
