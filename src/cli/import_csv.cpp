// CSV with a header row (RFC 4180: quoted fields, "" for a quote, line ends
// inside quotes): columns matched by name in any letter case. A foreign
// export's Type column keeps only its HTTP(S) rows.
#include "cli/import_rows.h"

namespace sentrel::cli {

namespace {

struct Record
{
    int line = 0; // where it begins
    QStringList fields;
    bool unclosed = false; // a quoted field ran to the end of the file
};

// Reads the records one by one from the text.
class CsvReader
{
public:
    // Only a reference to the text is kept, so the text must outlive the reader.
    CsvReader(const QString &text, QChar separator) : m_text(text), m_separator(separator) { }

    bool atEnd() const { return m_at >= m_text.size(); }

    // Reads up to the next line end outside quotes, or to the end of the text. Even an empty line
    // gives one (empty) field, and a line end that closes the file starts no further record.
    Record next()
    {
        Record record;
        record.line = m_line;
        QString field;
        bool quoted = false;
        while (m_at < m_text.size()) {
            const QChar ch = m_text.at(m_at++);
            if (quoted) {
                if (ch == u'"') {
                    // A quote inside a quoted field is judged by the character after it: a pair
                    // stands for one quote and both are consumed, a single one closes the field.
                    // So "a""b" is read as a"b.
                    if (m_at < m_text.size() && m_text.at(m_at) == u'"') {
                        field += u'"';
                        ++m_at;
                    } else {
                        quoted = false;
                    }
                } else {
                    // Line ends inside quotes count as well, or the records after such a field
                    // would report too low a line.
                    if (ch == u'\n')
                        ++m_line;
                    field += ch;
                }
            } else if (ch == u'"' && field.isEmpty()) {
                // A quote opens a quoted field only while the field is still empty; further in, as
                // in 5" pipe, it is kept as a plain character.
                quoted = true;
            } else if (ch == m_separator) {
                record.fields.append(field);
                field.clear();
            } else if (ch == u'\n') {
                ++m_line;
                break;
            } else if (ch != u'\r') {
                // A carriage return outside quotes is dropped, so Windows line ends leave nothing
                // behind in the last field.
                field += ch;
            }
        }
        record.unclosed = quoted;
        record.fields.append(field);
        return record;
    }

private:
    const QString &m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};

bool isBlank(const Record &record)
{
    // A row of bare separators is not blank: ",," has three fields and is reported as an entry
    // with no url.
    return record.fields.size() == 1 && record.fields.constFirst().trimmed().isEmpty();
}

// An HTTP(S) monitor in a foreign export's Type column: "HTTP", "HTTPS", "HTTP(s)".
bool isWebType(const QString &type)
{
    const QString word = type.trimmed().toLower();
    // An empty type counts as a web site, so a row that leaves the column blank is still imported.
    return word.isEmpty() || word == u"http" || word == u"https" || word == u"http(s)"
        || word == u"1"; // UptimeRobot's number for HTTP(s)
}

} // namespace

ImportRows readCsv(const QString &text)
{
    ImportRows rows;
    const QString firstLine = text.left(text.indexOf(u'\n'));
    // A comma wins over a semicolon: "url;tags" is split at the semicolon, "url,tags;x" at the
    // comma.
    const QChar separator
        = !firstLine.contains(u',') && firstLine.contains(u';') ? QChar(u';') : QChar(u',');
    CsvReader reader(text, separator);
    Record header;
    while (!reader.atEnd() && isBlank(header = reader.next())) { }
    int urlColumn = -1;
    int typeColumn = -1;
    const auto namesUrl = [](const QString &name) {
        const QString lower = name.trimmed().toLower();
        return lower == u"url" || lower == u"url/ip" || lower == u"address";
    };
    for (int column = 0; column < header.fields.size(); ++column) {
        const QString name = header.fields.at(column).trimmed().toLower();
        if (namesUrl(name))
            urlColumn = urlColumn < 0 ? column : urlColumn;
        else if (name == u"type")
            typeColumn = column;
    }
    if (urlColumn < 0)
        return {
            QStringLiteral("the first row names no url column (url, URL/IP or address)"), {}, {}};

    // The columns taken are known from the first row: the rest are named once.
    ImportRow probe;
    QList<bool> taken;
    for (int column = 0; column < header.fields.size(); ++column) {
        const QString name = header.fields.at(column).trimmed();
        // The probe is thrown away: setImportField is asked with an empty value merely to learn
        // whether it knows the name.
        const bool known = column == typeColumn || setImportField(probe, name, QString())
            || isExportOnlyField(name);
        // Of several address columns only the first is taken, or a later one would overwrite the
        // row's url.
        taken.append(known && (column == urlColumn || !namesUrl(name)));
        if (!known && !name.isEmpty())
            noteOnce(rows, QStringLiteral("column \"%1\" is not imported").arg(name.left(80)));
    }

    while (!reader.atEnd()) {
        const Record record = reader.next();
        if (isBlank(record))
            continue;
        // Asked after the blank test, so blank lines at the end of a file that is just full do not
        // get it refused.
        if (tooManyEntries(rows))
            return rows;
        ImportRow row;
        row.line = record.line;
        if (record.unclosed) {
            row.bad = QStringLiteral("a quoted field is not closed");
            rows.rows.append(std::move(row));
            // The open quote has swallowed the rest of the file, so there is nothing left to read.
            break;
        }
        // A short record leaves its missing columns unset; fields beyond the header are dropped.
        for (int column = 0; column < record.fields.size() && column < taken.size(); ++column) {
            if (taken.at(column) && column != typeColumn)
                setImportField(row, header.fields.at(column), record.fields.at(column));
        }
        if (typeColumn >= 0 && typeColumn < record.fields.size()
            && !isWebType(record.fields.at(typeColumn)))
            row.skip = QStringLiteral("not http or https (type \"%1\")")
                           .arg(record.fields.at(typeColumn).trimmed().left(40));
        if (row.url.isEmpty() && row.bad.isEmpty())
            row.bad = QStringLiteral("no url");
        rows.rows.append(std::move(row));
    }
    return rows;
}

} // namespace sentrel::cli
