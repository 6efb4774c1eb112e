// OPML: each outline's htmlUrl, else its xmlUrl. An outline without either
// that holds others is a folder and passed over.
#include "cli/import_rows.h"

#include <QXmlStreamReader>

namespace sentrel::cli {

ImportRows readOpml(const QByteArray &content)
{
    ImportRows rows;
    QXmlStreamReader xml(content);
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
            const QString url = attributes.hasAttribute(QStringLiteral("htmlUrl"))
                ? attributes.value(QStringLiteral("htmlUrl")).toString()
                : attributes.value(QStringLiteral("xmlUrl")).toString();
            const int line = static_cast<int>(xml.lineNumber());
            outlines.append({line, !url.trimmed().isEmpty()});
            if (url.trimmed().isEmpty())
                continue;
            if (tooManyEntries(rows))
                return rows;
            ImportRow row;
            row.line = line;
            row.url = url.trimmed();
            rows.rows.append(std::move(row));
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"outline"
            && !outlines.isEmpty()) {
            const Open closed = outlines.takeLast();
            if (!closed.hasUrl && !closed.hasChild) {
                if (tooManyEntries(rows))
                    return rows;
                ImportRow row;
                row.line = closed.line;
                row.bad = QStringLiteral("the outline has no htmlUrl or xmlUrl");
                rows.rows.append(std::move(row));
            }
        }
    }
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
