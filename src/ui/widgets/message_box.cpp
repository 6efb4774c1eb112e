/*
 * Shows the program's message boxes, or in testing records their texts and answers from a prepared
 * list. Each call looks at the shared state first; testing wins over closing at once, because it
 * returns before a box is made.
 */
#include "ui/widgets/message_box.h"

#include <QMessageBox>
#include <QTimer>

namespace sentrel {

namespace {

struct TestState
{
    bool closeAtOnce = false;
    bool testing = false;
    QList<bool> answers;
    QStringList shown;
};

TestState &state()
{
    static TestState s;
    return s;
}

int run(QMessageBox &box)
{
    // The timer is set before exec(), which blocks, and fires inside the box's own event loop. A
    // rejected box does not return Yes.
    if (state().closeAtOnce)
        QTimer::singleShot(0, &box, &QDialog::reject);
    return box.exec();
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
    run(box);
}

QMessageBox *MessageBox::notice(QWidget *parent, const QString &text)
{
    if (state().testing) {
        state().shown.append(text);
        return nullptr;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    // The box deletes itself when closed, so the returned pointer must not be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    if (state().closeAtOnce)
        QTimer::singleShot(0, box, &QDialog::reject);
    return box;
}

bool MessageBox::question(QWidget *parent, const QString &text)
{
    if (state().testing) {
        state().shown.append(text);
        // Prepared answers are used up in order: after {true} the first question gets Yes and
        // later ones No.
        return !state().answers.isEmpty() && state().answers.takeFirst();
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return run(box) == QMessageBox::Yes;
}

void MessageBox::setCloseAtOnce(bool on)
{
    state().closeAtOnce = on;
}

void MessageBox::setTesting(bool on)
{
    state().testing = on;
}

void MessageBox::setNextAnswers(const QList<bool> &answers)
{
    // Replaces answers still left over.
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
