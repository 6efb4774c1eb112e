#pragma once

#include <QString>
#include <QStringList>

namespace sentrel {

// The XDG autostart entry that starts Sentrel when the user logs in:
// sentrel.desktop in the autostart directory, whose Exec line is the command.
class AutostartEntry
{
public:
    // $XDG_CONFIG_HOME/autostart, ~/.config/autostart by default.
    static QString userDirectory();
    // The command that starts this program monitoring and in the tray, on its
    // data directory when one was given (dataDirectory empty: the usual one).
    static QStringList startCommand(const QString &program, const QString &dataDirectory);
    // One argument of an Exec line: quoted and escaped as desktop entries
    // require, or empty when it cannot be written there (a control character).
    static QString execArgument(const QString &argument);

    AutostartEntry(const QString &directory, const QStringList &command);

    QString filePath() const;
    bool exists() const;
    // The entry's text; empty when the command cannot be written.
    QString text() const;
    // Writes the entry whole (or leaves the old one) or removes it; false with
    // the reason in error on failure.
    bool write(QString &error) const;
    bool remove(QString &error) const;

private:
    QString m_directory;
    QStringList m_command;
};

} // namespace sentrel
