// Reading a file to import: its size bound, its format, its text, and the
// fields every format shares.
#include "cli/import_rows.h"

#include "base/windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace sentrel::cli {

namespace {

// Text as text files are read: UTF-8 when valid, else Windows-1252.
QString decodedText(const QByteArray &bytes)
{
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(content);
    return utf8.hasError() ? fromWindows1252(content) : text;
}

std::optional<ImportFormat> formatOfName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"txt" || suffix == u"list")
        return ImportFormat::List;
    if (suffix == u"csv")
        return ImportFormat::Csv;
    if (suffix == u"yaml" || suffix == u"yml")
        return ImportFormat::Yaml;
    if (suffix == u"opml")
        return ImportFormat::Opml;
    if (suffix == u"json")
        return ImportFormat::Json;
    return std::nullopt;
}

// A file whose name does not tell: by its first characters.
ImportFormat formatOfContent(const QByteArray &content)
{
    const QByteArray start = content.left(4096).trimmed();
    if (start.startsWith('<'))
        return ImportFormat::Opml;
    if (start.startsWith('[') || start.startsWith('{'))
        return ImportFormat::Json;
    if (start.startsWith("---") || start.startsWith("- ") || start.startsWith("url:"))
        return ImportFormat::Yaml;
    const QByteArray firstLine = start.left(start.indexOf('\n')).toLower();
    if ((firstLine.contains(',') || firstLine.contains(';')) && firstLine.contains("url"))
        return ImportFormat::Csv;
    return ImportFormat::List;
}

std::optional<bool> flagOf(const QString &value)
{
    const QString word = value.trimmed().toLower();
    for (const char *yes : {"true", "yes", "1", "on", "y"})
        if (word == QLatin1String(yes))
            return true;
    for (const char *no : {"false", "no", "0", "off", "n"})
        if (word == QLatin1String(no))
            return false;
    return std::nullopt;
}

std::optional<qint16> numberOf(const QString &value, int lowest)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (!ok || number < lowest || number > 32767)
        return std::nullopt;
    return static_cast<qint16>(number);
}

QString quoted(const QString &value)
{
    return QLatin1Char('"') + value.left(80) + QLatin1Char('"');
}

} // namespace

ImportRows readImportFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {QStringLiteral("there is no such file"), {}, {}};
    const std::optional<ImportFormat> named = formatOfName(path);
    const qint64 limit = named == ImportFormat::Yaml ? maxYamlBytes : maxImportBytes;
    if (info.size() > limit)
        return {QStringLiteral("the file is larger than %1 MB").arg(limit / (1024 * 1024)), {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {file.errorString(), {}, {}};
    // Read to one byte past the bound: a file that grew meanwhile is refused too.
    const QByteArray content = file.read(limit + 1);
    if (content.size() > limit)
        return {QStringLiteral("the file is larger than %1 MB").arg(limit / (1024 * 1024)), {}, {}};
    const ImportFormat format = named.value_or(formatOfContent(content));
    if (format == ImportFormat::Yaml && content.size() > maxYamlBytes)
        return {QStringLiteral("the file is larger than %1 MB").arg(maxYamlBytes / (1024 * 1024)),
            {}, {}};
    return readImport(content, format);
}

ImportRows readImport(const QByteArray &content, ImportFormat format)
{
    if (content.contains('\0'))
        return {QStringLiteral("the file holds binary data, not text"), {}, {}};
    switch (format) {
    case ImportFormat::List:
        return readList(decodedText(content));
    case ImportFormat::Csv:
        return readCsv(decodedText(content));
    case ImportFormat::Yaml:
        return readYaml(content);
    case ImportFormat::Opml:
        return readOpml(content);
    case ImportFormat::Json:
        return readJson(content);
    }
    return {};
}

bool setImportField(ImportRow &row, const QString &name, const QString &value)
{
    const QString field = name.trimmed().toLower();
    const QString text = value.trimmed();
    const auto bad = [&row, &name, &value](const QString &what) {
        if (row.bad.isEmpty())
            row.bad = name.trimmed() + QLatin1Char(' ') + quoted(value.trimmed()) + what;
        return true;
    };
    if (field == u"url" || field == u"url/ip" || field == u"address") {
        row.url = text;
    } else if (field == u"method") {
        if (text.isEmpty())
            return true;
        const QString method = text.toLower();
        if (method != u"get" && method != u"post")
            return bad(QStringLiteral(" is neither GET nor POST"));
        row.method = text; // as written: the editor reads either case
    } else if (field == u"interval" || field == u"tinterval") {
        if (text.isEmpty())
            return true;
        row.interval = numberOf(text, 1);
        if (!row.interval)
            return bad(QStringLiteral(" is not a number of minutes from 1 to 32767"));
    } else if (field == u"active" || field == u"comparetrim" || field == u"alertrecovery") {
        if (text.isEmpty())
            return true;
        const std::optional<bool> flag = flagOf(text);
        if (!flag)
            return bad(QStringLiteral(" is neither true nor false"));
        (field == u"active"               ? row.active
                : field == u"comparetrim" ? row.compareTrim
                                          : row.alertRecovery)
            = flag;
    } else if (field == u"tags") {
        row.tags = text;
    } else if (field == u"comparemode") {
        if (text.isEmpty())
            return true;
        const CompareMode mode = compareModeFromName(text);
        if (compareModeName(mode) != text.toLower())
            return bad(QStringLiteral(" is no compare mode (exact, ignore, contains, status)"));
        row.compareMode = mode;
    } else if (field == u"comparepattern") {
        row.comparePattern = value; // as written: its lines and blanks matter
    } else if (field == u"downafter" || field == u"max_tries") {
        if (text.isEmpty())
            return true;
        row.downAfter = numberOf(text, 1);
        if (!row.downAfter)
            return bad(QStringLiteral(" is not a number of checks from 1 to 32767"));
    } else if (field == u"alertrepeat") {
        if (text.isEmpty())
            return true;
        row.alertRepeat = numberOf(text, 0);
        if (!row.alertRepeat)
            return bad(QStringLiteral(" is not a number of minutes from 0 to 32767"));
    } else if (field == u"postvars") {
        row.postVars = formDecoded(value);
    } else {
        return false;
    }
    return true;
}

QList<PostVar> formDecoded(const QString &body)
{
    QList<PostVar> vars;
    const QString text = body.trimmed();
    if (text.isEmpty())
        return vars;
    const auto decoded = [](const QString &part) {
        return QUrl::fromPercentEncoding(QString(part).replace(u'+', u' ').toUtf8());
    };
    for (const QString &pair : text.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        vars.append({0, decoded(equals < 0 ? pair : pair.left(equals)),
            equals < 0 ? QString() : decoded(pair.mid(equals + 1))});
    }
    return vars;
}

QString formEncoded(const QList<PostVar> &vars)
{
    QStringList pairs;
    for (const PostVar &var : vars)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(var.name)) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(var.value)));
    return pairs.join(QLatin1Char('&'));
}

void noteOnce(ImportRows &rows, const QString &note)
{
    if (!rows.notes.contains(note))
        rows.notes.append(note);
}

bool tooManyEntries(ImportRows &rows)
{
    if (rows.rows.size() < maxImportEntries)
        return false;
    rows.error = QStringLiteral("the file holds more than %1 entries").arg(maxImportEntries);
    rows.rows.clear();
    return true;
}

} // namespace sentrel::cli
