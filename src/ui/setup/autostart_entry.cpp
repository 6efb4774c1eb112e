/*
 * Builds, writes, finds and removes the desktop entry that starts the program at login.
 * startCommand makes the argument list, text passes each argument through execArgument to form the
 * Exec line, and write puts the result on disk. An empty string stands for "cannot be written" all
 * along that path, and write turns it into an error message. The object keeps only the directory
 * and the command, so exists asks the disk each time.
 */
#include "ui/setup/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace sentrel {

namespace {

const QString fileName = QStringLiteral("sentrel.desktop");

} // namespace

QString AutostartEntry::userDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QStringList AutostartEntry::startCommand(const QString &program, const QString &dataDirectory)
{
    QStringList command{program, QStringLiteral("--start"), QStringLiteral("--minimized")};
    // The path is made absolute because the session need not start the command in the present
    // working directory.
    if (!dataDirectory.isEmpty())
        command << QStringLiteral("--data-dir") << QFileInfo(dataDirectory).absoluteFilePath();
    return command;
}

QString AutostartEntry::execArgument(const QString &argument)
{
    // The freedesktop desktop entry rules: an argument holding a reserved character
    // goes in double quotes, inside which " ` $ \ take a backslash; the value
    // as a whole then escapes each backslash again, and % is written %%.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must still appear, as a pair of quotes; otherwise it would vanish from the
    // line. This also leaves an empty result free to mean failure.
    bool quote = argument.isEmpty();
    QString quoted;
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
        if (reserved.contains(c))
            quote = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString value = quote ? QString(QLatin1Char('"') + quoted + QLatin1Char('"')) : argument;
    // This second round of escaping comes after the quoting: a$b becomes "a\$b" in the loop and
    // "a\\$b" here. In the other order the backslashes added by the loop would stay single.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return value;
}

AutostartEntry::AutostartEntry(const QString &directory, const QStringList &command)
    : m_directory(directory), m_command(command)
{
}

QString AutostartEntry::filePath() const
{
    return QDir(m_directory).filePath(fileName);
}

bool AutostartEntry::exists() const
{
    return QFileInfo::exists(filePath());
}

QString AutostartEntry::text() const
{
    QStringList exec;
    for (const QString &argument : m_command) {
        const QString written = execArgument(argument);
        // One argument that cannot be written voids the whole entry, since a command lacking it
        // would do something else.
        if (written.isEmpty())
            return QString();
        exec << written;
    }
    if (exec.isEmpty())
        return QString();
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sentrel\n"
                          "Comment=Starts monitoring your web sites when you log in\n"
                          "Exec=")
        + exec.join(QLatin1Char(' '))
        + QStringLiteral("\n"
                         "Icon=sentrel\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::write(QString &error) const
{
    const QString content = text();
    if (content.isEmpty()) {
        error = QStringLiteral("The program's path cannot be written in an autostart entry.");
        return false;
    }
    if (!QDir().mkpath(m_directory)) {
        error = QStringLiteral("The folder %1 cannot be made.").arg(m_directory);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the old entry only in commit, so a failure
    // before that leaves the old one intact.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(filePath(), file.errorString());
        return false;
    }
    return true;
}

bool AutostartEntry::remove(QString &error) const
{
    QFile file(filePath());
    // An entry that is already absent counts as removed.
    if (!file.exists() || file.remove())
        return true;
    error = QStringLiteral("%1 cannot be removed: %2").arg(filePath(), file.errorString());
    return false;
}

} // namespace sentrel
