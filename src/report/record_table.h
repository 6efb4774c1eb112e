#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace sentrel {

// Writes one table of the report straight into the page: its opening line, a
// header row of the field names (only when rows follow), rows whose colours
// alternate starting dark, and its closing line. Writing in place spares the
// page a string per cell on a day with tens of thousands of rows.
class RecordTable
{
public:
    RecordTable(QString &page, std::initializer_list<QStringView> fields, bool hasRows);

    void beginRow();
    // A cell of ready HTML.
    void cell(QStringView html);
    // A cell of plain text, HTML-escaped.
    void textCell(QStringView text);
    void numberCell(qint64 number);
    // A cell the caller writes into page() between the two.
    void beginCell();
    void endCell();
    void endRow();
    void finish();

    QString &page() { return m_page; }

private:
    QString &m_page;
    bool m_darker = true;
};

// Appends text to the page HTML-escaped, as QString::toHtmlEscaped does.
void appendHtmlEscaped(QString &page, QStringView text);
// Appends a number in decimal, as QString::number does.
void appendNumber(QString &page, qint64 number);

} // namespace sentrel
