/*
 * Shows modal message and yes/no boxes under one title or, in testing mode, records their text and
 * takes the answers from a prepared list without opening a window. Both modes share one static
 * TestState, so a test calls setTesting and setNextAnswers before the code that asks.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace sentrel {

namespace {

struct TestState
{
    bool testing = false;
    QList<bool> answers;
    QStringList shown;
};

TestState &state()
{
    static TestState s;
    return s;
}

} // namespace

QString MessageBox::title()
{
    return QStringLiteral("Sentrel - http monitor");
}

void MessageBox::information(QWidget *parent, const QString &text)
{
    if (state().testing) {
        state().shown.append(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageBox::question(QWidget *parent, const QString &text)
{
    if (state().testing) {
        state().shown.append(text);
        // With no answer left the reply is No: the list {true} answers Yes once, then No.
        return !state().answers.isEmpty() && state().answers.takeFirst();
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MessageBox::setTesting(bool on)
{
    state().testing = on;
}

void MessageBox::setNextAnswers(const QList<bool> &answers)
{
    state().answers = answers;
}

QStringList MessageBox::shownTexts()
{
    return state().shown;
}

void MessageBox::clearShownTexts()
{
    state().shown.clear();
}

} // namespace sentrel
