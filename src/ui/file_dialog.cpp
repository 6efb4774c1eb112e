/*
 * Asks the user for an existing file, or in testing mode takes a prepared answer instead of
 * opening a dialog. Both ways pass through getOpenFileName, which records the request and checks
 * the result, with the shared state in one function-local static.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace sentrel {

namespace {

struct TestState
{
    bool testing = false;
    // The outer optional tells whether an answer was prepared, the inner one whether it names a
    // file; an empty inner value stands for a cancelled dialog.
    std::optional<std::optional<QString>> next;
    FileDialog::Request last;
};

TestState &state()
{
    static TestState s;
    return s;
}

std::optional<QString> askUser(
    QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> preparedAnswer()
{
    std::optional<QString> answer;
    if (state().next)
        answer = *state().next;
    // An answer serves one call; the next call without a new one counts as cancelled.
    state().next.reset();
    return answer;
}

} // namespace

std::optional<QString> FileDialog::getOpenFileName(
    QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    state().last = {caption, directory, filter};
    const std::optional<QString> chosen
        = state().testing ? preparedAnswer() : askUser(parent, caption, directory, filter);
    // Prepared names are checked too, so a missing file or a directory gives nullopt.
    if (!chosen || !QFileInfo(*chosen).isFile())
        return std::nullopt;
    return QFileInfo(*chosen).absoluteFilePath();
}

FileDialog::Request FileDialog::lastRequest()
{
    return state().last;
}

void FileDialog::setTesting(bool on)
{
    state().testing = on;
}

void FileDialog::setNextFileName(std::optional<QString> fileName)
{
    state().next = std::move(fileName);
}

} // namespace sentrel
