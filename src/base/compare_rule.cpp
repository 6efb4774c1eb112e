/*
 * Translates compare modes to and from their stored names, and finds the first invalid expression
 * in a pattern. The name functions all read one table. findPatternError() compiles each line that
 * patternLines() returns and lets expressionError() turn a failure into a line and position.
 */
#include "base/compare_rule.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace sentrel {

namespace {

// A mode needs an entry here, or it would be stored as "exact" and read back as Exact.
constexpr std::array<std::pair<CompareMode, const char16_t *>, 5> modeNames{{
    {CompareMode::Exact, u"exact"},
    {CompareMode::Ignore, u"ignore"},
    {CompareMode::Contains, u"contains"},
    {CompareMode::Status, u"status"},
    {CompareMode::Json, u"json"},
}};

} // namespace

QString compareModeName(CompareMode mode)
{
    for (const auto &[each, name] : modeNames) {
        if (each == mode)
            return QString::fromUtf16(name);
    }
    return QStringLiteral("exact");
}

CompareMode compareModeFromName(const QString &name)
{
    const QString wanted = name.trimmed();
    for (const auto &[mode, each] : modeNames) {
        if (wanted.compare(QString::fromUtf16(each), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return CompareMode::Exact;
}

QStringList compareModeNames()
{
    QStringList names;
    for (const auto &[mode, name] : modeNames)
        names.append(QString::fromUtf16(name));
    return names;
}

QList<PatternLine> patternLines(const QString &pattern)
{
    QList<PatternLine> lines;
    int number = 0;
    for (QStringView line : QStringView(pattern).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append({number, line.toString()});
    }
    return lines;
}

QString PatternError::message() const
{
    return QStringLiteral("line %1, position %2: %3").arg(line).arg(position).arg(reason);
}

std::optional<PatternError> expressionError(int line, const QRegularExpression &expression)
{
    if (expression.isValid())
        return std::nullopt;
    // The engine names the place as an offset into the expression.
    const auto offset = expression.patternErrorOffset();
    // Offsets start at 0 and positions at 1, so offset 4 is position 5; a negative offset becomes
    // position 1.
    return PatternError{
        line, static_cast<int>(qMax<qsizetype>(offset, 0)) + 1, expression.errorString()};
}

std::optional<PatternError> findPatternError(const QString &pattern)
{
    for (const PatternLine &line : patternLines(pattern)) {
        const QRegularExpression expression(line.text, QRegularExpression::MultilineOption);
        if (auto error = expressionError(line.number, expression))
            return error;
    }
    return std::nullopt;
}

} // namespace sentrel
