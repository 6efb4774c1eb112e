#pragma once

#include <QObject>
#include <QString>

namespace sentrel::test {

// The object under root whose objectName is this control name, or null.
template <typename T> T *named(const QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace sentrel::test
