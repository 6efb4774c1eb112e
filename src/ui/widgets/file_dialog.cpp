#include "ui/widgets/file_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace sentrel {

namespace {

// Icons and types from a file's name alone. Qt's own provider reads a file's
// first bytes when its name does not tell the type, and opening and closing a
// database file would drop every lock the store's connection holds on it.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime
            = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (!mime.isDefault())
            return mime.comment();
        return info.suffix().isEmpty() ? QStringLiteral("File")
                                       : info.suffix() + QStringLiteral(" File");
    }

private:
    QMimeDatabase m_mimeTypes;
};

struct TestState
{
    bool testing = false;
    std::optional<std::optional<QString>> next;
    FileDialog::Request last;
};

TestState &state()
{
    static TestState s;
    return s;
}

std::optional<QString> askUser(QWidget *parent, const QString &caption, const QString &directory,
    const QString &filter, bool toSave = false)
{
    // Qt's own dialog, so that the provider above is the only reader of the
    // directory: a desktop's dialog in this process would read the files itself.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(toSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(toSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> preparedAnswer()
{
    std::optional<QString> answer;
    if (state().next)
        answer = *state().next;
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
    if (!chosen || !QFileInfo(*chosen).isFile())
        return std::nullopt;
    return QFileInfo(*chosen).absoluteFilePath();
}

std::optional<QString> FileDialog::getSaveFileName(
    QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    state().last = {caption, directory, filter};
    const std::optional<QString> chosen
        = state().testing ? preparedAnswer() : askUser(parent, caption, directory, filter, true);
    if (!chosen || chosen->isEmpty())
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
