#pragma once

#include <QString>
#include <QTemporaryDir>

namespace sentrel::test {

// A fresh, empty program directory for one test case, removed afterwards.
class TempProgramDir
{
public:
    TempProgramDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace sentrel::test
