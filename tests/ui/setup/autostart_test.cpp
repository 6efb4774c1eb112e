// The autostart entry: where it goes, the command it holds, written and
// removed; and the Setup dialog's Desktop frame that sets it.
#include "support/temp_program_dir.h"
#include "ui/dialog_fixture.h"
#include "ui/setup/autostart_entry.h"
#include "ui/setup/setup_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// A file that cannot be opened gives a null QString instead of a failure here, so a missing entry
// shows up as a failed expectation on its text in the calling test.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns the first line that starts with "Exec=" without those five characters:
// "Exec=/usr/bin/sentrel --start" gives "/usr/bin/sentrel --start". A text without such a line
// gives a null string, which equals no real command.
QString execLine(const QString &text)
{
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(u"Exec="_s))
            return line.mid(5);
    return QString();
}

TEST(AutostartEntry, IsWrittenAndRemoved)
{
    TempProgramDir config;
    // Only the path is formed here. The folder does not exist yet, so the first write has to
    // create it.
    const QString directory = config.file(u"autostart"_s);
    const AutostartEntry entry(
        directory, AutostartEntry::startCommand(u"/usr/bin/sentrel"_s, QString()));
    EXPECT_EQ(entry.filePath(), directory + u"/sentrel.desktop"_s);
    EXPECT_FALSE(entry.exists());

    QString error;
    ASSERT_TRUE(entry.write(error)) << error.toStdString();
    EXPECT_TRUE(entry.exists()) << "the folder is made when missing";
    const QString text = readAll(entry.filePath());
    EXPECT_TRUE(text.startsWith(u"[Desktop Entry]\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nType=Application\n"_s));
    EXPECT_TRUE(text.contains(u"\nName=Sentrel\n"_s));
    EXPECT_EQ(execLine(text), u"/usr/bin/sentrel --start --minimized"_s);

    ASSERT_TRUE(entry.write(error)) << "written again over itself";
    ASSERT_TRUE(entry.remove(error)) << error.toStdString();
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(entry.remove(error)) << "removing what is not there is no failure";
}

TEST(AutostartEntry, NamesTheDataDirectoryAndQuotesWhatNeedsIt)
{
    // A data directory that is not empty adds --data-dir and the path as two list items of their
    // own. The list holds the plain text; quoting comes later, when text() builds the Exec line.
    const QStringList command = AutostartEntry::startCommand(
        u"/opt/my tools/sentrel"_s, u"/home/kim/100% \"sites\" $HOME\\x"_s);
    EXPECT_EQ(command,
        (QStringList{u"/opt/my tools/sentrel"_s, u"--start"_s, u"--minimized"_s, u"--data-dir"_s,
            u"/home/kim/100% \"sites\" $HOME\\x"_s}));
    // Only text() is looked at, so the folder /tmp is a placeholder and the test writes nothing
    // there.
    const QString exec = execLine(AutostartEntry(u"/tmp"_s, command).text());
    // Two layers of escaping meet here. Quoting puts a backslash before a quote, a dollar sign and
    // a backslash, and the desktop entry's string rules then double each backslash. So one
    // backslash in the path becomes four, $HOME gets two in front, and the percent sign is doubled
    // because a single one would start a field code.
    EXPECT_EQ(exec,
        uR"("/opt/my tools/sentrel" --start --minimized --data-dir "/home/kim/100%% \\"sites\\" \\$HOME\\\\x")"_s);
    EXPECT_EQ(AutostartEntry::execArgument(u"plain"_s), u"plain"_s);
    // An empty argument has to be written as a pair of quotes, or it would vanish from the command
    // line.
    EXPECT_EQ(AutostartEntry::execArgument(QString()), u"\"\""_s);
}

TEST(AutostartEntry, RefusesWhatAnExecLineCannotHold)
{
    TempProgramDir config;
    // The line break in the data directory would end the Exec line and begin a second one with
    // another command. Such a command gives an empty text, and write() then fails with an error.
    const AutostartEntry entry(config.file(u"autostart"_s),
        AutostartEntry::startCommand(u"/usr/bin/sentrel"_s, u"/data\nExec=rm -rf ~"_s));
    EXPECT_TRUE(entry.text().isEmpty());
    QString error;
    EXPECT_FALSE(entry.write(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(entry.exists()) << "nothing half-written";
}

// Setup's Desktop frame: its boxes open unticked on a database without them,
// OK stores them, and the login box writes and removes the autostart entry
// (in the test configuration directory of QStandardPaths' test mode).
TEST_F(DialogTest, SetupWritesTheDesktopSettingsAndTheAutostartEntry)
{
    // The empty command does no harm, as this object is used only for its path: to remove the
    // entry, see whether it exists and read it back.
    const AutostartEntry entry(AutostartEntry::userDirectory(), {});
    QString error;
    ASSERT_TRUE(entry.remove(error));
    const QStringList names{u"cCloseToTray"_s, u"cNotify"_s, u"cAutostart"_s};
    // The order matters. The first pass finds the boxes unticked and ticks them; the second finds
    // them ticked, which shows that the first was stored, and unticks them again.
    for (const bool on : {true, false}) {
        window->openSetup();
        frmControl *dialog = newestWindow<frmControl>(window.get());
        ASSERT_NE(dialog, nullptr);
        for (const QString &name : names) {
            auto *box = dialog->findChild<QCheckBox *>(name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            EXPECT_EQ(box->isChecked(), !on) << name.toStdString() << " as stored";
            box->setChecked(on);
        }
        click(dialog, u"OK"_s);
        EXPECT_EQ(store().settings().closeToTray, on);
        EXPECT_EQ(store().settings().desktopNotify, on);
        EXPECT_EQ(entry.exists(), on);
        if (on) {
            // The expected line is built at run time, since the path of the test executable and
            // the program directory differ from run to run. Only the text is needed, so the folder
            // is left empty.
            EXPECT_EQ(execLine(readAll(entry.filePath())),
                AutostartEntry(QString(),
                    AutostartEntry::startCommand(
                        QCoreApplication::applicationFilePath(), store().programDirectory()))
                    .text()
                    .split(u'\n')
                    .filter(u"Exec="_s)
                    .constFirst()
                    .mid(5));
            // Both sides of the comparison above come from AutostartEntry, so the two options are
            // checked once more as plain text.
            EXPECT_TRUE(execLine(readAll(entry.filePath())).contains(u" --start --minimized"_s));
        }
    }
}

} // namespace
} // namespace sentrel::test
