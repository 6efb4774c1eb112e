/*
 * Turns a site's header text into the byte lines of a request. parse checks each line's name, then
 * its value, and stops at the first line it must refuse; the result then holds the error and no
 * lines, so a partial list never leaves it. Names must pass isHttpToken, while values may hold
 * characters outside ASCII and leave as UTF-8.
 */
#include "base/request_headers.h"

#include <QStringList>

#include <array>

namespace sentrel {

namespace {

// The transfer writes these itself; a second one would make the request
// ambiguous to the server (or to a proxy between).
constexpr std::array<const char *, 4> refusedNames{
    "Host", "Content-Length", "Transfer-Encoding", "Connection"};

bool isTokenCharacter(QChar c)
{
    // The range is tested first because isLetterOrNumber also accepts letters outside ASCII, such
    // as 0xe9.
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    return c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

QString HeaderError::message() const
{
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

bool isHttpToken(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

RequestHeaders RequestHeaders::parse(const QString &text)
{
    RequestHeaders headers;
    int number = 0;
    // Only "\n" ends a line here: a lone CR inside a line is refused below.
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const auto refuse = [&](const QString &reason) {
            headers.lines.clear();
            headers.error = HeaderError{number, reason};
            return headers;
        };
        // The first colon divides the line, so a value may hold more of them. A line starting with
        // a colon has an empty name, which isHttpToken refuses, as it does the space in "Name :
        // value".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return refuse(QStringLiteral("\"%1\" is not \"Name: value\"").arg(line.left(60)));
        const QStringView name = line.left(colon);
        if (!isHttpToken(name))
            return refuse(
                QStringLiteral("\"%1\" is not a header name (letters, digits and !#$%&'*+-.^_`|~)")
                    .arg(name.left(60)));
        for (const char *refused : refusedNames) {
            if (name.compare(QLatin1String(refused), Qt::CaseInsensitive) == 0)
                return refuse(QStringLiteral("%1 is set by the request itself").arg(
                    QLatin1String(refused)));
        }
        const QStringView value = line.mid(colon + 1).trimmed();
        if (value.contains(u'\r') || value.contains(u'\n'))
            return refuse(QStringLiteral("the value of %1 holds a line break").arg(name));
        for (const QChar c : value) {
            if (c.unicode() < 0x20 && c != u'\t')
                return refuse(
                    QStringLiteral("the value of %1 holds a control character").arg(name));
        }
        // toLatin1 loses nothing here: the token check has left only ASCII in the name.
        headers.lines.append(name.toLatin1() + ": " + value.toUtf8());
    }
    return headers;
}

} // namespace sentrel
