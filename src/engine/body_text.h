#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

// A response body as text: by the charset its Content-Type declares, else as
// UTF-8, and where the bytes are not valid in that encoding, as Latin-1, which
// keeps every byte, so a change in the body is never lost in the text.
QString bodyText(const QByteArray &body, const QByteArray &contentType);

} // namespace sentrel
