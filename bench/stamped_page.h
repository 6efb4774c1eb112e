#pragma once
// The page the benchmark server answers with under --stamped: a shop page of
// about 18 KB whose "Generated at" line, csrf form token and visitor count
// differ from one answer to the next, as a real page's do, and the three
// patterns of ignore mode that leave just those out.

#include <QByteArray>
#include <QString>

namespace sentrel::bench {

inline constexpr int stampedItems = 600;

// The page of the n-th answer.
inline QByteArray stampedPage(int n)
{
    QByteArray text = QByteArrayLiteral("<html><head><title>Shop</title></head><body>\n");
    text += "Generated at 2026-03-10 10:" + QByteArray::number(n % 60).rightJustified(2, '0')
        + ":00 in " + QByteArray::number(n % 97) + " ms\n";
    text += "<form><input name=\"csrf\" value=\"" + QByteArray::number(n * 7919 + 13, 16)
        + "\"><input name=\"q\"></form>\n<ul>\n";
    for (int item = 1; item <= stampedItems; ++item)
        text += "<li>Item " + QByteArray::number(item) + ": in stock</li>\n";
    text += "</ul>\n<p>Visitors: <span id=\"visitors\">" + QByteArray::number(1000 + n)
        + "</span></p>\n</body></html>\n";
    return text;
}

// One regular expression a line, as a user types them into the site editor.
inline QString stampedPatterns()
{
    return QStringLiteral("^Generated at .*$\n"
                          "name=\"csrf\" value=\"[^\"]*\"\n"
                          "<span id=\"visitors\">\\d+</span>");
}

} // namespace sentrel::bench
