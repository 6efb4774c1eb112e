// The check log, and compaction of the database file.
#include "store/m.h"

#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace sentrel {

namespace {

const QString backupFileName = QStringLiteral("backup.db");
const QString tempFileName = QStringLiteral("temp.db");

// Copies a file onto a path through a temporary file that is synced and then
// renamed over the target, so the target is either the old or the whole new file.
bool copyDurably(const QString &from, const QString &to, QString *reason)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    if (!target.open(QIODevice::WriteOnly)) {
        *reason = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            *reason = target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        *reason = source.errorString();
        target.cancelWriting();
        return false;
    }
    if (!target.commit()) {
        *reason = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    return true;
}

} // namespace

void m::writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, const QString &content)
{
    if (!getControl(QStringLiteral("clogs")).toBool())
        return;
    m_conn.run(QStringLiteral("insert into log (idSite,url,status,errCode,errDescription,content,"
                              "dateStamp) values (?, ?, ?, ?, ?, ?, now())"),
        {idSite, url, status, errCode, errDescription, content});
}

void m::clearLog()
{
    m_conn.run(QStringLiteral("delete from log"));
}

bool m::compact()
{
    const QDir dir(m_programDirectory);
    const QString backupPath = dir.filePath(backupFileName);
    const QString tempPath = dir.filePath(tempFileName);

    closeConnection();

    // The backup: the file exactly as it was, replacing an older backup.
    QString reason;
    if (!copyDurably(m_databasePath, backupPath, &reason)) {
        showMessage(QStringLiteral("Aborting compact:\r\n") + reason);
        openConnection();
        return false;
    }

    QFile::remove(tempPath);

    // The compacted copy, written by the engine from the database file.
    bool compacted = true;
    try {
        SqliteConnection source;
        source.open(m_databasePath);
        source.run(QStringLiteral("VACUUM INTO ?"), {tempPath});
    } catch (const StoreError &) {
        compacted = false;
    }

    // The compacted copy takes the database's place in one atomic rename and
    // temp.db stays beside it. When that fails the old file is still in place,
    // uncompacted, and the answer says so.
    if (compacted)
        compacted = copyDurably(tempPath, m_databasePath, &reason);

    openConnection();
    return compacted;
}

} // namespace sentrel
