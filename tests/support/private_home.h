#pragma once
// Included by the test mains, once per test program.
//
// Qt's test locations (QStandardPaths test mode) sit under the home folder, so
// test processes running side by side would share one autostart folder and one
// settings folder, and one case's write could land in another's check. Each
// process gets a home folder of its own, removed when it ends.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

class PrivateHome
{
public:
    PrivateHome() { qputenv("HOME", QFile::encodeName(m_home.path())); }

private:
    QTemporaryDir m_home;
};
