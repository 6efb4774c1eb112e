#pragma once

#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace sentrel {

// Every message box and question of the program goes through here: the
// application's title, no icon, OK for information, Yes and No for questions.
// Tests answer in advance; a prepared answer shows nothing and is recorded.
class MessageBox
{
public:
    static QString title();

    static void information(QWidget *parent, const QString &text);
    // A notice that waits for nobody: it opens beside the window, which goes
    // on, and goes when the user closes it. Null while testing is on.
    static QMessageBox *notice(QWidget *parent, const QString &text);
    // True only when the user answered Yes.
    static bool question(QWidget *parent, const QString &text);

    // Every box closes as soon as it is shown, answering No to a question: for
    // a run with nobody at the screen (SENTREL_QUIT_AFTER_START).
    static void setCloseAtOnce(bool on);

    // Test seam: the next questions answer these values in order, and while
    // testing is on no box is shown; every text is recorded.
    static void setTesting(bool on);
    static void setNextAnswers(const QList<bool> &answers);
    static QStringList shownTexts();
    static void clearShownTexts();
};

} // namespace sentrel
