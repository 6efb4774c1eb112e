// What the command line asks for, and which lines open the window.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::cli {
namespace {

using Action = CommandLine::Action;

// One command line with the result that parsing it must give. An empty dataDirectory or
// mailAddress is an expectation as well: BothCommands holds a well-formed address, yet the line is
// refused and mailAddress must stay empty.
struct ParseCase
{
    // Becomes the last part of the test's name, so GoogleTest takes only letters, digits and
    // underscores here, and no name twice within one suite. FormatAlone may stand in both Lines
    // and HistoryLines because the suites' prefixes differ.
    const char *name;
    QStringList arguments; // after the program's name
    // Also decides whether an error text is expected: ReadsTheAction wants one for Invalid and
    // none for the other actions.
    Action action;
    QString dataDirectory;
    QString mailAddress;
};

// GoogleTest finds this overload through the namespace of ParseCase, so it has to stay beside the
// type. Without it a failure would show the parameter as raw bytes instead of its name.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has no state of its own; TEST_P needs a class to bind the parameter type to, and both the Lines
// and the HistoryLines suites run through it.
class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Runs once for each ParseCase of both suites. It checks the action, the two values and the error;
// values such as the format or the report's dates have tests of their own.
TEST_P(ParseTest, ReadsTheAction)
{
    const ParseCase &c = GetParam();
    // The parser expects the program's name as the first entry, as in argv, so the case Nothing
    // passes a list of one entry and not an empty list.
    const CommandLine command = parseCommandLine(QStringList{u"sentrel"_s} + c.arguments);
    EXPECT_EQ(command.action, c.action) << command.error.toStdString();
    EXPECT_EQ(command.dataDirectory, c.dataDirectory);
    EXPECT_EQ(command.mailAddress, c.mailAddress);
    // Holds in both directions: a refused line without an explanation fails here, and so does an
    // accepted line that carries an error.
    EXPECT_EQ(command.error.isEmpty(), c.action != Action::Invalid) << command.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseTest,
    ::testing::Values(ParseCase{"Nothing", {}, Action::Window, {}, {}},
        ParseCase{"DataDir", {u"--data-dir"_s, u"/d"_s}, Action::Window, u"/d"_s, {}},
        ParseCase{"DataDirJoined", {u"--data-dir=/d"_s}, Action::Window, u"/d"_s, {}},
        ParseCase{"DataDirEmpty", {u"--data-dir="_s}, Action::Invalid, {}, {}},
        ParseCase{"DataDirMissing", {u"--data-dir"_s}, Action::Invalid, {}, {}},
        ParseCase{"Help", {u"--help"_s}, Action::Help, {}, {}},
        ParseCase{"ShortHelp", {u"-h"_s}, Action::Help, {}, {}},
        ParseCase{"Version", {u"--version"_s}, Action::Version, {}, {}},
        ParseCase{"CheckNow", {u"--check-now"_s, u"--data-dir"_s, u"/d"_s}, Action::CheckNow,
            u"/d"_s, {}},
        ParseCase{"TestMail", {u"--send-test-mail"_s, u"ops@example.org"_s}, Action::SendTestMail,
            {}, u"ops@example.org"_s},
        ParseCase{"TestMailNoAddress", {u"--send-test-mail"_s, u"ops"_s}, Action::Invalid, {}, {}},
        ParseCase{"TestMailBlank", {u"--send-test-mail"_s, u"a b@example.org"_s}, Action::Invalid,
            {}, {}},
        ParseCase{"BothCommands", {u"--check-now"_s, u"--send-test-mail"_s, u"ops@example.org"_s},
            Action::Invalid, {}, {}},
        ParseCase{"Serve", {u"--serve"_s, u"--data-dir=/d"_s}, Action::Serve, u"/d"_s, {}},
        ParseCase{"ServeAndCheck", {u"--serve"_s, u"--check-now"_s}, Action::Invalid, {}, {}},
        ParseCase{"ExportTargets", {u"--export-targets"_s, u"-"_s}, Action::ExportTargets, {}, {}},
        ParseCase{"ExportTargetsEmpty", {u"--export-targets="_s}, Action::Invalid, {}, {}},
        ParseCase{"ExportAndServe", {u"--export-targets"_s, u"t.json"_s, u"--serve"_s},
            Action::Invalid, {}, {}},
        ParseCase{"Nagios", {u"--check-now"_s, u"--format"_s, u"nagios"_s}, Action::CheckNow, {},
            {}},
        ParseCase{"FormatAlone", {u"--format"_s, u"nagios"_s}, Action::Invalid, {}, {}},
        ParseCase{"FormatUnknown", {u"--check-now"_s, u"--format=json"_s}, Action::Invalid, {}, {}},
        ParseCase{"Unknown", {u"--check-later"_s}, Action::Invalid, {}, {}},
        ParseCase{"Positional", {u"extra"_s}, Action::Invalid, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// --evidence and --report, with their own options.
INSTANTIATE_TEST_SUITE_P(HistoryLines, ParseTest,
    ::testing::Values(ParseCase{"Evidence", {u"--evidence"_s, u"3"_s}, Action::Evidence, {}, {}},
        ParseCase{"EvidenceShow", {u"--evidence"_s, u"3"_s, u"--show"_s, u"2"_s}, Action::Evidence,
            {}, {}},
        ParseCase{"EvidenceNoId", {u"--evidence"_s, u"shop"_s}, Action::Invalid, {}, {}},
        ParseCase{"EvidenceIdTooLarge", {u"--evidence"_s, u"40000"_s}, Action::Invalid, {}, {}},
        ParseCase{
            "ShowZero", {u"--evidence"_s, u"3"_s, u"--show"_s, u"0"_s}, Action::Invalid, {}, {}},
        ParseCase{"ShowAlone", {u"--show"_s, u"1"_s}, Action::Invalid, {}, {}},
        ParseCase{
            "Report", {u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s}, Action::Report, {}, {}},
        ParseCase{"ReportOneDay", {u"--report"_s, u"2026-03-01"_s, u"2026-03-01"_s}, Action::Report,
            {}, {}},
        ParseCase{"ReportCsvToFile",
            {u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s, u"--format"_s, u"csv"_s,
                u"--output"_s, u"/tmp/r.csv"_s},
            Action::Report, {}, {}},
        ParseCase{"FromAfterTo", {u"--report"_s, u"2026-03-02"_s, u"2026-03-01"_s}, Action::Invalid,
            {}, {}},
        ParseCase{"NoSuchDay", {u"--report"_s, u"2026-02-30"_s, u"2026-03-01"_s}, Action::Invalid,
            {}, {}},
        ParseCase{
            "NotADate", {u"--report"_s, u"2026-03-01"_s, u"yesterday"_s}, Action::Invalid, {}, {}},
        ParseCase{
            "ShortDate", {u"--report"_s, u"2026-3-1"_s, u"2026-03-31"_s}, Action::Invalid, {}, {}},
        ParseCase{"ReportOneDate", {u"--report"_s, u"2026-03-01"_s}, Action::Invalid, {}, {}},
        ParseCase{"ReportThreeDates",
            {u"--report"_s, u"2026-03-01"_s, u"2026-03-02"_s, u"2026-03-03"_s}, Action::Invalid, {},
            {}},
        ParseCase{"OtherFormat",
            {u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s, u"--format"_s, u"pdf"_s},
            Action::Invalid, {}, {}},
        ParseCase{"FormatAlone", {u"--format"_s, u"csv"_s}, Action::Invalid, {}, {}},
        ParseCase{"TwoCommands",
            {u"--check-now"_s, u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s}, Action::Invalid,
            {}, {}},
        ParseCase{"EvidenceAndReport",
            {u"--evidence"_s, u"1"_s, u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s},
            Action::Invalid, {}, {}},
        ParseCase{
            "EvidenceAndServe", {u"--evidence"_s, u"1"_s, u"--serve"_s}, Action::Invalid, {}, {}},
        ParseCase{"ReportAndExport",
            {u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s, u"--export"_s, u"s.csv"_s},
            Action::Invalid, {}, {}},
        ParseCase{"ReportInThePluginsFormat",
            {u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s, u"--format"_s, u"nagios"_s},
            Action::Invalid, {}, {}},
        ParseCase{
            "CheckNowAsCsv", {u"--check-now"_s, u"--format"_s, u"csv"_s}, Action::Invalid, {}, {}},
        ParseCase{"OutputAlone", {u"--check-now"_s, u"--output"_s, u"r.html"_s}, Action::Invalid,
            {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// --format and --export-targets carry their values; a wrong line that asks
// for the plugin's format is still answered in it.
TEST(CommandLineTest, TheFormatAndTheTargetsFileAreRead)
{
    // Without --format a check answers in Lines, so a caller that wants the plugin's output has to
    // ask for it.
    EXPECT_EQ(parseCommandLine({u"sentrel"_s, u"--check-now"_s}).format, CommandLine::Format::Lines);
    EXPECT_EQ(parseCommandLine({u"sentrel"_s, u"--check-now"_s, u"--format=nagios"_s}).format,
        CommandLine::Format::Nagios);
    // The unknown --x makes the line Invalid, but the format must be filled in all the same,
    // because whoever reports the error picks the form of the answer from this field.
    const CommandLine wrong
        = parseCommandLine({u"sentrel"_s, u"--check-now"_s, u"--format"_s, u"nagios"_s, u"--x"_s});
    EXPECT_EQ(wrong.action, Action::Invalid);
    EXPECT_EQ(wrong.format, CommandLine::Format::Nagios);
    // Nothing creates this path, so parsing has to hand it on as text without looking for the
    // file.
    EXPECT_EQ(parseCommandLine({u"sentrel"_s, u"--export-targets"_s, u"/t/sd.json"_s}).targetsFile,
        u"/t/sd.json"_s);
    // The message names the commands in an order of its own: --serve was typed first, yet
    // --check-now comes first in the text.
    EXPECT_EQ(parseCommandLine({u"sentrel"_s, u"--serve"_s, u"--check-now"_s}).error,
        u"--check-now and --serve cannot go together."_s);
}

TEST(CommandLineTest, HelpNamesEveryOption)
{
    const CommandLine command = parseCommandLine({u"sentrel"_s, u"--help"_s});
    // The list is kept by hand, so a new option is covered only once it is added here. The options
    // of --evidence and --report are looked for in the history commands' test.
    for (const char *option : {"--help", "--version", "--data-dir", "--check-now",
             "--send-test-mail", "--start", "--minimized", "--serve", "--format",
             "--export-targets"})
        EXPECT_TRUE(command.helpText.contains(QLatin1String(option))) << option;
}

// The window's start options: monitoring at once, hidden in the tray.
TEST(CommandLineTest, StartAndMinimizedShapeTheWindowsStart)
{
    // The four rows are the combinations of two flags. Each flag must set its own field and leave
    // the other alone, so starting hidden does not start monitoring and the reverse.
    const struct
    {
        QStringList arguments;
        bool start;
        bool minimized;
    } table[] = {{{}, false, false}, {{u"--start"_s}, true, false},
        {{u"--minimized"_s}, false, true}, {{u"--start"_s, u"--minimized"_s}, true, true}};
    for (const auto &row : table) {
        const CommandLine command = parseCommandLine(QStringList{u"sentrel"_s} + row.arguments);
        // Neither flag is a command: with both given the action is still Window.
        EXPECT_EQ(command.action, Action::Window) << row.arguments.join(u' ').toStdString();
        EXPECT_EQ(command.startMonitoring, row.start);
        EXPECT_EQ(command.minimized, row.minimized);
    }
}

// A raw command line and whether it leads to a window. The arguments are C strings because
// opensWindow takes argc and argv as main receives them, not a QStringList.
struct WindowCase
{
    const char *name;
    // Without the program's name, which the test puts in front.
    std::vector<const char *> arguments;
    bool opensWindow;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpensWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(OpensWindowTest, OnlyAWindowLineNeedsADisplay)
{
    // The casts only satisfy the char pointers of argv. The strings are literals, so opensWindow
    // may read them but must not write to them.
    std::vector<char *> argv{const_cast<char *>("sentrel")};
    for (const char *argument : GetParam().arguments)
        argv.push_back(const_cast<char *>(argument));
    // The count includes the program's name, so the case Nothing passes 1. The vector ends without
    // a null pointer, which leaves the count as the only bound.
    EXPECT_EQ(opensWindow(int(argv.size()), argv.data()), GetParam().opensWindow);
}

// An unknown long option such as --colour needs no display, as its line ends in an error. A
// single-dash option of Qt such as -platform leaves the window alone, while -h and -v do not open
// one. After "--" the word --check-now is no longer read as an option, so that line still counts
// as one for the window.
INSTANTIATE_TEST_SUITE_P(Lines, OpensWindowTest,
    ::testing::Values(WindowCase{"Nothing", {}, true},
        WindowCase{"DataDir", {"--data-dir", "/d"}, true},
        WindowCase{"DataDirJoined", {"--data-dir=/d"}, true},
        WindowCase{"QtOption", {"-platform", "offscreen"}, true},
        WindowCase{"CheckNow", {"--data-dir", "/d", "--check-now"}, false},
        WindowCase{"TestMail", {"--send-test-mail", "a@b.example"}, false},
        WindowCase{"Help", {"-h"}, false}, WindowCase{"Version", {"-v"}, false},
        WindowCase{"UnknownLong", {"--colour"}, false},
        WindowCase{"AfterTheEnd", {"--", "--check-now"}, true},
        WindowCase{"StartMinimized", {"--start", "--minimized"}, true},
        WindowCase{"Serve", {"--serve"}, false},
        WindowCase{"ExportTargets", {"--export-targets", "-"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::cli
