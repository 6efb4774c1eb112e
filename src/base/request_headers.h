#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

// Where a site's extra request headers cannot be sent, and why.
struct HeaderError
{
    int line = 0; // from 1
    QString reason;

    // "line 2: ..."
    QString message() const;
};

// A site's extra request headers, one "Name: value" a line, as they are sent:
// the names HTTP tokens, the values without CR or LF, trimmed. Empty lines are
// left out. The headers the transfer itself writes (Host, Content-Length,
// Transfer-Encoding, Connection) are refused, as is a line without a name.
struct RequestHeaders
{
    QList<QByteArray> lines; // "Name: value", in the order written
    std::optional<HeaderError> error; // the first line refused; lines is empty then

    static RequestHeaders parse(const QString &text);
};

// Whether the text is an HTTP token (a header name, a method).
bool isHttpToken(QStringView text);

} // namespace sentrel
