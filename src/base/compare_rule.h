#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QRegularExpression;

namespace sentrel {

// How a check decides that the page it fetched means the site is up.
//   Exact    the page equals the reference text, character for character
//   Ignore   the page equals the reference once the parts matched by the
//            pattern's regular expressions are removed from both
//   Contains the page holds every text of the pattern, and none of the texts
//            written after a "!"
//   Status   the server answered with a 2xx or 3xx status, whatever the page
//   Json     the page is valid JSON and every rule of the pattern holds
//            (json_rules.h)
// A site without a stored mode compares exactly.
enum class CompareMode { Exact, Ignore, Contains, Status, Json };

// The names stored in the compareMode column. An empty or unknown name reads
// as exact; letter case does not matter.
QString compareModeName(CompareMode mode);
CompareMode compareModeFromName(const QString &name);
// Every mode's name, in the order of the modes.
QStringList compareModeNames();

struct CompareRule
{
    CompareMode mode = CompareMode::Exact;
    // Ignore: regular expressions, Contains: texts, Json: rules; one per line.
    QString pattern;
    // White space differences do not count in an exact or ignore compare.
    bool trim = false;
};

// A pattern line that starts with this looks for a text the page must not hold.
inline constexpr QChar absentMark = u'!';

// One line of a pattern that says something, with its line number from 1.
struct PatternLine
{
    int number = 0;
    QString text;
};

// The lines of a pattern without their line ends; empty lines are left out.
QList<PatternLine> patternLines(const QString &pattern);

// Where a pattern of ignore mode is not a valid regular expression.
struct PatternError
{
    int line = 0; // from 1
    int position = 0; // the character in that line, from 1
    QString reason; // the regular expression engine's own words

    // "line 2, position 5: missing closing parenthesis"
    QString message() const;
};

// Where the expression of one pattern line does not compile, or nothing when
// it does.
std::optional<PatternError> expressionError(int line, const QRegularExpression &expression);

// The first line of an ignore pattern that is not a valid regular expression
// (QRegularExpression syntax, multiline), or nothing when all are valid.
std::optional<PatternError> findPatternError(const QString &pattern);

} // namespace sentrel
