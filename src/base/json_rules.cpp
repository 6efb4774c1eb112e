/*
 * Checks a page against JSON rules in two stages. Parsing turns each line that is not blank into a
 * pointer, an operator and, for all but exists, a JSON value; the first bad line leaves an error
 * in place of the rules. Judging looks at that error first, then parses the page, resolves each
 * pointer from its root and stops at the first rule that fails.
 */
#include "base/json_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace sentrel {

namespace {

// A value shown in a reason is cut to this many characters.
constexpr qsizetype shownLength = 80;

constexpr std::array<std::pair<JsonRules::Op, const char16_t *>, 5> opNames{{
    {JsonRules::Op::Equal, u"=="},
    {JsonRules::Op::NotEqual, u"!="},
    {JsonRules::Op::Less, u"<"},
    {JsonRules::Op::Greater, u">"},
    {JsonRules::Op::Exists, u"exists"},
}};

// The value as JSON writes it, compactly.
QString shown(const QJsonValue &value)
{
    // QJsonDocument holds an array or object at the top, so a lone value goes in an array whose
    // brackets are then cut: ["ok"] becomes "ok".
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    return text.size() > shownLength ? text.left(shownLength) + QStringLiteral("...") : text;
}

// The value the pointer names in the document (RFC 6901), or none.
std::optional<QJsonValue> resolve(const QJsonValue &document, const QString &pointer)
{
    QJsonValue at = document;
    if (pointer.isEmpty())
        return at;
    // mid drops the leading slash: /db/healthy gives db and healthy, and a lone / gives one empty
    // token, the member with the empty name.
    const QStringList tokens = pointer.mid(1).split(u'/');
    for (QString token : tokens) {
        // ~1 goes first: ~01 must end as ~1, and with ~0 replaced first it would end as a slash.
        token.replace(QStringLiteral("~1"), QStringLiteral("/"));
        token.replace(QStringLiteral("~0"), QStringLiteral("~"));
        if (at.isObject()) {
            const QJsonObject object = at.toObject();
            const auto found = object.constFind(token);
            if (found == object.constEnd())
                return std::nullopt;
            at = *found;
        } else if (at.isArray()) {
            bool ok = false;
            const qsizetype index = token.toLongLong(&ok);
            const QJsonArray array = at.toArray();
            // An index is plain digits without a leading zero: 0 and 10 pass, while 01, -1 and an
            // index past the end count as missing.
            if (!ok || token.isEmpty() || (token.size() > 1 && token.startsWith(u'0'))
                || !token.front().isDigit() || index >= array.size())
                return std::nullopt;
            at = array.at(index);
        } else {
            return std::nullopt;
        }
    }
    return at;
}

bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    // 1 and 1.0 are the same number in JSON.
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    // Values of different types are unequal: the string "12" does not match the number 12.
    return a == b;
}

// Where a line's next word starts (from), and its end.
qsizetype skipBlanks(QStringView line, qsizetype from)
{
    while (from < line.size() && line.at(from).isSpace())
        ++from;
    return from;
}

qsizetype wordEnd(QStringView line, qsizetype from)
{
    while (from < line.size() && !line.at(from).isSpace())
        ++from;
    return from;
}

} // namespace

JsonRules JsonRules::parse(const QString &pattern)
{
    JsonRules parsed;
    for (const PatternLine &line : patternLines(pattern)) {
        const QStringView text(line.text);
        // Dropping the rules read so far keeps a pattern from being applied in part. The column
        // counts from 1, so a fault at offset 0 is reported as 1.
        const auto refuse = [&](qsizetype at, const QString &reason) {
            parsed.m_rules.clear();
            parsed.m_error = PatternError{line.number, static_cast<int>(at) + 1, reason};
            return parsed;
        };
        const qsizetype pointerStart = skipBlanks(text, 0);
        if (pointerStart == text.size())
            continue; // a blank line
        const qsizetype pointerEnd = wordEnd(text, pointerStart);
        Rule rule;
        rule.pointer = text.mid(pointerStart, pointerEnd - pointerStart).toString();
        if (!rule.pointer.startsWith(u'/'))
            return refuse(pointerStart,
                QStringLiteral("a rule starts with a JSON pointer such as /status"));
        // Words are split at blanks alone, so /a==1 is all pointer; the operator is then empty and
        // refused just past the end of the line.
        const qsizetype opStart = skipBlanks(text, pointerEnd);
        const qsizetype opEnd = wordEnd(text, opStart);
        const QStringView opText = text.mid(opStart, opEnd - opStart);
        bool known = false;
        for (const auto &[op, name] : opNames) {
            if (opText == QStringView(name)) {
                rule.op = op;
                known = true;
            }
        }
        if (!known)
            return refuse(opStart, QStringLiteral("expected ==, !=, <, > or exists"));
        const qsizetype valueStart = skipBlanks(text, opEnd);
        const QStringView valueText = text.mid(valueStart).trimmed();
        if (rule.op == Op::Exists) {
            if (!valueText.isEmpty())
                return refuse(valueStart, QStringLiteral("exists takes no value"));
            parsed.m_rules.append(rule);
            continue;
        }
        if (valueText.isEmpty())
            return refuse(valueStart, QStringLiteral("a value is missing"));
        QJsonParseError error;
        // The brackets let a bare literal parse, and the count then catches a list: 1, 2 parses
        // but gives two elements.
        const QJsonDocument wrapped = QJsonDocument::fromJson(
            QByteArrayLiteral("[") + valueText.toUtf8() + QByteArrayLiteral("]"), &error);
        if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
            return refuse(valueStart,
                QStringLiteral("the value is not a JSON literal (\"text\", 12, true, false,"
                               " null)"));
        rule.value = wrapped.array().at(0);
        if ((rule.op == Op::Less || rule.op == Op::Greater) && !rule.value.isDouble())
            return refuse(valueStart, QStringLiteral("< and > compare numbers"));
        parsed.m_rules.append(rule);
    }
    return parsed;
}

// Sets a reason on every path. A pattern with neither rules nor an error passes any page that
// parses.
bool JsonRules::judge(const QString &page, QString &reason) const
{
    if (m_error) {
        reason = QStringLiteral("json: invalid rule: ") + m_error->message();
        return false;
    }
    // Wrapped in an array, so that a page of one string or number reads too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArrayLiteral("[") + page.toUtf8() + QByteArrayLiteral("]"), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        // The offset counts UTF-8 bytes including the added bracket, hence the 1 taken off. An
        // empty page parses as an empty array, so it gets the reason without an offset.
        reason = error.error != QJsonParseError::NoError
            ? QStringLiteral("json: the page is not valid JSON (%1 at offset %2)")
                  .arg(error.errorString())
                  .arg(qMax(0, error.offset - 1))
            : QStringLiteral("json: the page is not valid JSON");
        return false;
    }
    const QJsonValue root = document.array().at(0);
    for (const Rule &rule : m_rules) {
        const std::optional<QJsonValue> found = resolve(root, rule.pointer);
        const QString prefix = QStringLiteral("json: ") + rule.pointer;
        // A missing value fails every operator, != included; a member that is present but null is
        // found, so exists holds.
        if (!found) {
            reason = prefix + QStringLiteral(" is missing");
            return false;
        }
        const QJsonValue &value = *found;
        switch (rule.op) {
        case Op::Exists:
            continue;
        case Op::Equal:
            if (sameValue(value, rule.value))
                continue;
            // One arg call fills both places in a single pass, so a %2 inside the page's own text
            // is left as it is.
            reason = prefix + QStringLiteral(" is %1, not %2").arg(shown(value), shown(rule.value));
            return false;
        case Op::NotEqual:
            if (!sameValue(value, rule.value))
                continue;
            reason = prefix + QStringLiteral(" is %1, which it must not be").arg(shown(value));
            return false;
        case Op::Less:
        case Op::Greater: {
            if (!value.isDouble()) {
                reason = prefix + QStringLiteral(" is %1, not a number").arg(shown(value));
                return false;
            }
            // Both bounds are strict: with < 100 a value of 100 fails as "is 100, not below 100".
            const bool less = rule.op == Op::Less;
            if (less ? value.toDouble() < rule.value.toDouble()
                     : value.toDouble() > rule.value.toDouble())
                continue;
            reason = prefix
                + QStringLiteral(" is %1, not %2 %3")
                      .arg(shown(value), less ? QStringLiteral("below") : QStringLiteral("above"),
                          shown(rule.value));
            return false;
        }
        }
    }
    reason = QStringLiteral("every JSON rule holds");
    return true;
}

// Runs the same parse that judging relies on and keeps only its error.
std::optional<PatternError> findJsonRuleError(const QString &pattern)
{
    return JsonRules::parse(pattern).error();
}

} // namespace sentrel
