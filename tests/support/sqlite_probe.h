#pragma once

#include "support/wait.h"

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
    if (!probe.waitForFinished(waitMs) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return QStringLiteral("<failed: %1>")
            .arg(QString::fromUtf8(probe.readAllStandardError()).trimmed());
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Another program that keeps the database open: it runs one statement and
// holds the file (and any transaction the statement began) until release()
// or the end of this object.
class HeldDatabase
{
public:
    HeldDatabase(const QString &database, const QString &sql)
    {
        m_probe.start(
            QStringLiteral(SENTREL_SQLITE_PROBE), {QStringLiteral("--hold"), database, sql});
        while (!m_output.endsWith("held\n") && m_probe.waitForReadyRead(waitMs))
            m_output += m_probe.readAllStandardOutput();
        m_held = m_output.endsWith("held\n");
    }
    ~HeldDatabase() { release(); }
    HeldDatabase(const HeldDatabase &) = delete;
    HeldDatabase &operator=(const HeldDatabase &) = delete;

    // True once the statement has run and the file is held.
    bool isHeld() const { return m_held; }
    // The statement's rows, or why it did not run.
    QString output()
    {
        return QString::fromUtf8(m_output + m_probe.readAllStandardError()).trimmed();
    }
    // The program closes the file and ends.
    void release()
    {
        if (m_probe.state() == QProcess::NotRunning)
            return;
        m_probe.closeWriteChannel();
        if (!m_probe.waitForFinished(waitMs))
            m_probe.kill();
        m_probe.waitForFinished(waitMs);
        m_held = false;
    }

    // The program is killed with the file open, as a crash ends a program.
    void kill()
    {
        m_probe.kill();
        m_probe.waitForFinished(waitMs);
        m_held = false;
    }

private:
    QProcess m_probe;
    QByteArray m_output;
    bool m_held = false;
};

} // namespace sentrel::test
