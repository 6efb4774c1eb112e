/*
 * Replaces the known tokens of a template in one pass from left to right. Each tilde that is
 * reached is compared with the token table: a match adds the value to the output and skips the
 * token, and otherwise the tilde is copied as ordinary text.
 */
#include "alerts/placeholders.h"

#include <algorithm>
#include <iterator>

namespace sentrel {

namespace {

enum class Value { Date, Url, IdSite, Email, LocalHostName, LocalIp, Reason };

struct Token
{
    QLatin1StringView text;
    Value value;
    bool shortForm;
};

// Each token ends at its second tilde, so none is the beginning of another and the order of the
// table does not matter. The reason has no short form.
constexpr Token tokens[] = {
    {QLatin1StringView("~date~"), Value::Date, false},
    {QLatin1StringView("~url~"), Value::Url, false},
    {QLatin1StringView("~idsite~"), Value::IdSite, false},
    {QLatin1StringView("~email~"), Value::Email, false},
    {QLatin1StringView("~localhostname~"), Value::LocalHostName, false},
    {QLatin1StringView("~localip~"), Value::LocalIp, false},
    {QLatin1StringView("~reason~"), Value::Reason, false},
    {QLatin1StringView("~1~"), Value::Date, true},
    {QLatin1StringView("~2~"), Value::Url, true},
    {QLatin1StringView("~3~"), Value::IdSite, true},
    {QLatin1StringView("~4~"), Value::Email, true},
    {QLatin1StringView("~5~"), Value::LocalHostName, true},
    {QLatin1StringView("~6~"), Value::LocalIp, true},
};

QString valueOf(Value value, const AlertValues &values, const std::function<QString()> &dateNow)
{
    switch (value) {
    case Value::Date:
        return dateNow();
    case Value::Url:
        return values.url;
    case Value::IdSite:
        return values.idSite;
    case Value::Email:
        return values.email;
    case Value::LocalHostName:
        return values.localHostName;
    case Value::LocalIp:
        return values.localIp;
    case Value::Reason:
        return values.reason;
    }
    return {};
}

} // namespace

QString fillPlaceholders(const QString &text, const AlertValues &values, bool shortForms,
    const std::function<QString()> &dateNow)
{
    QString filled;
    filled.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype tilde = text.indexOf(QLatin1Char('~'), at);
        if (tilde < 0) {
            filled += QStringView(text).sliced(at);
            break;
        }
        filled += QStringView(text).sliced(at, tilde - at);
        const QStringView rest = QStringView(text).sliced(tilde);
        const auto token = std::find_if(std::begin(tokens), std::end(tokens), [&](const Token &t) {
            return (shortForms || !t.shortForm) && rest.startsWith(t.text);
        });
        // Only the tilde is passed over, so a token may start right after it: in ~~url~ the first
        // tilde is kept and the rest becomes the URL.
        if (token == std::end(tokens)) {
            filled += QLatin1Char('~');
            at = tilde + 1;
            continue;
        }
        filled += valueOf(token->value, values, dateNow);
        // With short forms, ~1~2~ gives the date and then 2~, since the tilde between them belongs
        // to the first token and is used up.
        at = tilde + token->text.size();
    }
    return filled;
}

} // namespace sentrel
