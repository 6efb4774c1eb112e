/*
 * Builds an HTML table by appending to a page string the caller owns, which must outlive the table
 * object. The constructor writes the opening and any header; then each row goes beginRow, its
 * cells, endRow, and finish closes the table. Nothing checks this order, so a skipped call leaves
 * the markup unbalanced.
 */
#include "report/record_table.h"

#include <QLatin1StringView>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace sentrel {

namespace {

constexpr QLatin1StringView crlf("\r\n");

} // namespace

RecordTable::RecordTable(QString &page, std::initializer_list<QStringView> fields, bool hasRows)
    : m_page(page)
{
    m_page += QLatin1StringView("<table width=500 border=1 cellpadding=2 cellspacing=0>") + crlf;
    // The table tag is already open at this point, so finish is needed for an empty table too.
    if (!hasRows)
        return;
    m_page += QLatin1StringView("<tr>") + crlf;
    for (const QStringView field : fields)
        textCell(field);
    m_page += QLatin1StringView("</tr>") + crlf;
}

void RecordTable::beginRow()
{
    m_page += (m_darker ? QLatin1StringView("<tr bgcolor=#d0d0d0>")
                        : QLatin1StringView("<tr bgcolor=#e0e0e0>"))
        + crlf;
    // The header row does not pass through here, so the first data row gets #d0d0d0, the second
    // #e0e0e0.
    m_darker = !m_darker;
}

void RecordTable::cell(QStringView html)
{
    beginCell();
    m_page += html;
    endCell();
}

void RecordTable::textCell(QStringView text)
{
    beginCell();
    appendHtmlEscaped(m_page, text);
    endCell();
}

void RecordTable::numberCell(qint64 number)
{
    beginCell();
    appendNumber(m_page, number);
    endCell();
}

void RecordTable::beginCell()
{
    m_page += QLatin1StringView("   <td>");
}

void RecordTable::endCell()
{
    m_page += QLatin1StringView("</td>") + crlf;
}

void RecordTable::endRow()
{
    m_page += QLatin1StringView("</tr>") + crlf;
}

void RecordTable::finish()
{
    m_page += QLatin1StringView("</table>") + crlf;
}

void appendHtmlEscaped(QString &page, QStringView text)
{
    // Most texts (addresses) hold nothing to escape and go in as they are.
    const bool plain = std::none_of(text.begin(), text.end(),
        [](QChar c) { return c == u'<' || c == u'>' || c == u'&' || c == u'"'; });
    if (plain)
        page += text;
    else
        page += text.toString().toHtmlEscaped();
}

void appendNumber(QString &page, qint64 number)
{
    // The longest qint64, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminating zero, so the text's end comes from end.ptr.
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
    page += QLatin1StringView(digits, end.ptr);
}

} // namespace sentrel
