/*
 * Asks for a number or a text through Qt's modal input dialogs, or, in testing mode, takes the
 * answer from a prepared list. Both questions share one static state, so a test's answers and
 * recorded labels outlive it until setTesting is called again.
 */
#include "ui/widgets/value_question.h"

#include "ui/widgets/message_box.h"

#include <QInputDialog>

namespace sentrel {

namespace {

struct TestState
{
    bool testing = false;
    QVariantList answers;
    QStringList asked;
};

TestState &state()
{
    static TestState s;
    return s;
}

QVariant preparedAnswer(const QString &label)
{
    state().asked.append(label);
    // A question beyond the prepared answers counts as a cancel.
    return state().answers.isEmpty() ? QVariant() : state().answers.takeFirst();
}

} // namespace

std::optional<int> ValueQuestion::number(
    QWidget *parent, const QString &label, int value, int lowest, int highest)
{
    if (state().testing) {
        const QVariant answer = preparedAnswer(label);
        if (!answer.isValid())
            return std::nullopt;
        // Keeps a prepared answer within what the dialog would allow: 50 in a range of 1 to 10
        // gives 10.
        return std::clamp(answer.toInt(), lowest, highest);
    }
    bool ok = false;
    const int chosen
        = QInputDialog::getInt(parent, MessageBox::title(), label, value, lowest, highest, 1, &ok);
    return ok ? std::optional<int>(chosen) : std::nullopt;
}

std::optional<QString> ValueQuestion::text(
    QWidget *parent, const QString &label, const QString &value)
{
    if (state().testing) {
        const QVariant answer = preparedAnswer(label);
        if (!answer.isValid())
            return std::nullopt;
        return answer.toString();
    }
    bool ok = false;
    const QString chosen
        = QInputDialog::getText(parent, MessageBox::title(), label, QLineEdit::Normal, value, &ok);
    return ok ? std::optional<QString>(chosen) : std::nullopt;
}

void ValueQuestion::setTesting(bool on)
{
    // Switching either way drops old answers and labels, so setNextAnswers has to come after this
    // call.
    state() = TestState();
    state().testing = on;
}

void ValueQuestion::setNextAnswers(const QVariantList &answers)
{
    state().answers = answers;
}

QStringList ValueQuestion::askedLabels()
{
    return state().asked;
}

} // namespace sentrel
