#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace sentrel::test {

// Another program on the database: sentrel-sqlite-probe runs one statement in a
// process of its own, opening and closing the file as any SQLite client does.
// Answers its output (rows on lines, columns joined by "|"), or a text starting
// with "<failed" when it did not run to its end.
inline QString probeDatabase(const QString &database, const QString &sql)
{
    QProcess probe;
    probe.start(QStringLiteral(SENTREL_SQLITE_PROBE), {database, sql});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return QStringLiteral("<failed: %1>")
            .arg(QString::fromUtf8(probe.readAllStandardError()).trimmed());
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace sentrel::test
