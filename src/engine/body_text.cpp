/*
 * Chooses how the bytes of a response body become text. The charset named in the Content-Type
 * comes first: Windows-1252 and the Latin-1 names are converted directly, other known encodings go
 * through a strict decoder, and a missing or unknown name is tried as UTF-8. When strict decoding
 * fails the body is read as Latin-1, which has a character for every byte value.
 */
#include "engine/body_text.h"

#include "base/windows1252.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace sentrel {

namespace {

// The first charset parameter wins: text/html; charset="UTF-8" gives utf-8. The name comes back in
// lower case because bodyText compares it with lower-case names.
QByteArray declaredCharset(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name.toLower();
        }
    }
    return {};
}

// Decodes completely or not at all: a decoder that met invalid bytes answers nothing.
std::optional<QString> decodeStrictly(QStringConverter::Encoding encoding, const QByteArray &body)
{
    // A byte order mark stays in the text, and a body cut inside a character
    // does not decode, so that different bytes never give the same text.
    if (((encoding == QStringConverter::Utf16 || encoding == QStringConverter::Utf16LE
             || encoding == QStringConverter::Utf16BE)
            && body.size() % 2 != 0)
        || ((encoding == QStringConverter::Utf32 || encoding == QStringConverter::Utf32LE
                || encoding == QStringConverter::Utf32BE)
            && body.size() % 4 != 0))
        return std::nullopt;
    // Stateless makes an incomplete character at the end an error, instead of holding it back for
    // a next call.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString bodyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = declaredCharset(contentType);
    if (charset == "windows-1252" || charset == "cp1252")
        return fromWindows1252(body);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii")
        return QString::fromLatin1(body);
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
        const auto encoding = QStringConverter::encodingForName(charset.constData());
        // A name that stands for the machine's own encoding is treated as unknown, since the same
        // bytes could read differently elsewhere.
        if (encoding && *encoding != QStringConverter::System) {
            if (auto text = decodeStrictly(*encoding, body))
                return *text;
            return QString::fromLatin1(body);
        }
    }
    if (auto text = decodeStrictly(QStringConverter::Utf8, body))
        return *text;
    return QString::fromLatin1(body);
}

} // namespace sentrel
