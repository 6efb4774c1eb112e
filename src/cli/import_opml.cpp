// OPML: each outline's htmlUrl, else its xmlUrl. An outline without either
// that holds others is a folder and passed over.
#include "cli/import_rows.h"

#include <QXmlStreamReader>

namespace sentrel::cli {

ImportRows readOpml(const QByteArray &content)
{
    ImportRows rows;
    QXmlStreamReader xml(content);
    // An outline whose end tag has not come yet. The list of them is a stack with the innermost
    // last: a start tag marks its parent there, an end tag takes off its own.
    struct Open
    {
        int line;
        bool hasUrl;
        bool hasChild = false;
    };
    QList<Open> outlines;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!sawRoot) {
                // The root is checked before anything else, so other XML is refused at its first
                // element and does not pass as an OPML file without entries.
                if (xml.name() != u"opml")
                    return {QStringLiteral("the file is XML but no OPML"), {}, {}};
                sawRoot = true;
                continue;
            }
            if (xml.name() != u"outline")
                continue;
            if (!outlines.isEmpty())
                outlines.last().hasChild = true;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QLatin1StringView key(
                attributes.hasAttribute(QLatin1StringView("htmlUrl")) ? "htmlUrl" : "xmlUrl");
            const QString url = attributes.value(key).trimmed().toString();
            // Kept for the end tag, which may stand many lines further down.
            const int line = static_cast<int>(xml.lineNumber());
            outlines.append({line, !url.isEmpty()});
            if (!url.isEmpty() && !addEntry(rows, line, url))
                return rows;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"outline"
            && !outlines.isEmpty()) {
            const Open closed = outlines.takeLast();
            // Whether an outline is a folder is known only at its end tag. One reported here held
            // no other outline, so its entry still falls in the order of the file.
            if (!closed.hasUrl && !closed.hasChild
                && !addEntry(
                    rows, closed.line, {}, QStringLiteral("the outline has no htmlUrl or xmlUrl")))
                return rows;
        }
    }
    // The loop also ends on an error, as atEnd is then true. The entries read up to that point are
    // dropped with the file.
    if (xml.hasError())
        return {QStringLiteral("the file is no valid OPML: %1 (line %2)")
                    .arg(xml.errorString())
                    .arg(xml.lineNumber()),
            {}, {}};
    if (!sawRoot)
        return {QStringLiteral("the file is no OPML"), {}, {}};
    return rows;
}

} // namespace sentrel::cli
