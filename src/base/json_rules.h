#pragma once

#include "base/compare_rule.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

// The rules of compare mode json, one a line: "<JSON pointer> <op> <value>",
// op one of ==, !=, <, > (value a JSON literal, a number for < and >) or
// "exists" (no value): "/status == \"ok\"", "/queue/length < 100",
// "/version exists". A page is up when it is valid JSON and every rule holds.
class JsonRules
{
public:
    enum class Op { Equal, NotEqual, Less, Greater, Exists };

    struct Rule
    {
        QString pointer; // as written: "/db/healthy"
        Op op = Op::Exists;
        QJsonValue value;
    };

    // The rules of a pattern; error names the first line that is not a rule
    // (then no rule is kept, and every page is down with that reason).
    static JsonRules parse(const QString &pattern);

    const std::optional<PatternError> &error() const { return m_error; }
    const QList<Rule> &rules() const { return m_rules; }

    // Up when the page is valid JSON and every rule holds; the reason names
    // the first rule that does not ("json: /status is \"degraded\", not \"ok\"").
    bool judge(const QString &page, QString &reason) const;

private:
    QList<Rule> m_rules;
    std::optional<PatternError> m_error;
};

// The first line of a json pattern that is not a rule, or nothing.
std::optional<PatternError> findJsonRuleError(const QString &pattern);

} // namespace sentrel
