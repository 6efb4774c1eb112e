/*
 * Checks input paths, clears the way for outputs and reports a missing input through the message
 * callback.
 */
#include "uucode/uucode.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {

namespace {

void warn(const QString &text, const QString &title)
{
    qWarning().noquote() << title << text;
}

} // namespace

// An empty std::function tests false and is replaced by warn, so checkInputFile can call
// m_showMessage without testing it.
UUCode::UUCode(MessageCallback showMessage)
    : m_showMessage(showMessage ? std::move(showMessage) : MessageCallback(warn))
{
}

bool UUCode::checkInputFile(const QString &path, QString &bareName)
{
    // Hidden files count: QFileInfo sees every file, whatever its attributes.
    const QFileInfo file(path);
    // A directory is refused like a missing file, since isFile is false for both; bareName then
    // keeps its old value.
    if (path.isEmpty() || !file.isFile()) {
        m_showMessage(u"Input file "_s + QDir::toNativeSeparators(path) + u" does not exist!"_s,
            u"Input file does not exist..."_s);
        return false;
    }
    bareName = file.fileName();
    return true;
}

bool UUCode::removeFile(const QString &path)
{
    // Existing outputs are replaced without asking.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    return true;
}

} // namespace sentrel
