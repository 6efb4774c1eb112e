// Reading a file to import: its size bound, its format, its text, and the
// fields every format shares.
#include "cli/import_rows.h"

#include "base/certificate_fingerprint.h"
#include "base/status_ranges.h"
#include "base/windows1252.h"
#include "store/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <type_traits>

namespace sentrel::cli {

namespace {

// Text as text files are read: UTF-8 when valid, else Windows-1252.
QString decodedText(const QByteArray &bytes)
{
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // The decoder knows of an error only after decoding, so hasError is asked last. One byte E9
    // before a plain letter (an accented e in Windows-1252) is invalid UTF-8 and has the whole
    // file read as Windows-1252, not just that character.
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
    // YAML has to be asked before CSV: a first line such as "- url: a,b" holds both a comma and
    // the word url and would otherwise pass for a CSV header.
    if (start.startsWith("---") || start.startsWith("- ") || start.startsWith("url:"))
        return ImportFormat::Yaml;
    const QByteArray firstLine = start.left(start.indexOf('\n')).toLower();
    if ((firstLine.contains(',') || firstLine.contains(';')) && firstLine.contains("url"))
        return ImportFormat::Csv;
    return ImportFormat::List;
}

std::optional<bool> flagOf(const QString &value)
{
    // No answer means the word is neither a yes nor a no. An empty text is such a word, so
    // setImportField deals with empty values before it asks.
    const QString word = value.trimmed().toLower();
    for (const char *yes : {"true", "yes", "1", "on", "y"})
        if (word == QLatin1String(yes))
            return true;
    for (const char *no : {"false", "no", "0", "off", "n"})
        if (word == QLatin1String(no))
            return false;
    return std::nullopt;
}

// The row's field of a yes-or-no column; null for a column of another kind.
std::optional<bool> *flagField(ImportRow &row, const QString &field)
{
    // The names are compared in lower case, as setImportField passes them. The pointer leads into
    // the row itself and is good only as long as that row is.
    if (field == u"active")
        return &row.active;
    if (field == u"comparetrim")
        return &row.compareTrim;
    if (field == u"alertrecovery")
        return &row.alertRecovery;
    if (field == u"followredirects")
        return &row.followRedirects;
    if (field == u"useproxy")
        return &row.useProxy;
    if (field == u"alertslow")
        return &row.alertSlow;
    return nullptr;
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
    // A file whose name does not tell its format gets the larger bound for now; the YAML bound is
    // applied further down, once the content has shown what it is.
    const qint64 limit = named == ImportFormat::Yaml ? maxYamlBytes : maxImportBytes;
    if (info.size() > limit)
        return {QStringLiteral("the file is larger than %1 MB").arg(limit / (1024 * 1024)), {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {file.errorString(), {}, {}};
    // Read to one byte past the bound: a file that grew meanwhile is refused too.
    const QByteArray content = file.read(limit + 1);
    // With the 16 MB bound, up to 16777217 bytes are asked for; getting them all proves the file
    // is too large without reading the rest.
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
    // Comes before the switch, so no reader is handed a zero byte. Plain English text saved as
    // UTF-16 is refused here too, as every second byte of it is zero.
    if (content.contains('\0'))
        return {QStringLiteral("the file holds binary data, not text"), {}, {}};
    switch (format) {
    case ImportFormat::List:
        return readList(decodedText(content));
    case ImportFormat::Csv:
        return readCsv(decodedText(content));
    // YAML, OPML and JSON are passed on as bytes, since their parsers deal with the encoding
    // themselves; an XML file may even declare its own.
    case ImportFormat::Yaml:
        return readYaml(content);
    case ImportFormat::Opml:
        return readOpml(content);
    case ImportFormat::Json:
        return readJson(content);
    }
    return {};
}

// The answer is about the name alone: a refused value also gives true, with the reason in row.bad,
// so a caller does not note a known column as not imported. An empty address is let through here;
// readCsv and readJson report it once the whole entry is read.
bool setImportField(ImportRow &row, const QString &name, const QString &value)
{
    const QString field = name.trimmed().toLower();
    const QString text = value.trimmed();
    // Only the first reason is kept when several fields are broken. An interval of 0 gives:
    // interval "0" is not a number of minutes from 1 to 32767. It returns true so that a branch
    // can end with it.
    const auto bad = [&row, &name, &value](const QString &what) {
        if (row.bad.isEmpty())
            row.bad = name.trimmed() + QLatin1Char(' ') + quoted(value.trimmed()) + what;
        return true;
    };
    // A field left empty keeps the default of a new site.
    const auto setNumber = [&](auto &target, int lowest, int highest, const QString &unit) {
        if (text.isEmpty())
            return true;
        bool ok = false;
        // toInt also fails on "5.5" and on a number too large for an int, so these get the same
        // message as one out of range.
        const int number = text.toInt(&ok);
        if (!ok || number < lowest || number > highest)
            return bad(QStringLiteral(" is not a number of %1 from %2 to %3")
                           .arg(unit)
                           .arg(lowest)
                           .arg(highest));
        // The cast narrows to the field's own type, qint16 for the interval. It cannot change the
        // number, because the bound passed there, 32767, is the largest qint16; a higher bound
        // would need a wider field.
        target
            = static_cast<typename std::remove_reference_t<decltype(target)>::value_type>(number);
        return true;
    };
    if (field == u"url" || field == u"url/ip" || field == u"address") {
        row.url = text;
    } else if (field == u"method") {
        if (text.isEmpty())
            return true;
        const QString method = text.toLower();
        if (!siteMethods().contains(method))
            return bad(QStringLiteral(" is no method (%1)").arg(siteMethods().join(u", ")));
        row.method = method;
    } else if (field == u"interval" || field == u"tinterval") {
        return setNumber(row.interval, 1, 32767, QStringLiteral("minutes"));
    } else if (std::optional<bool> *flag = flagField(row, field)) {
        if (text.isEmpty())
            return true;
        *flag = flagOf(text);
        if (!*flag)
            return bad(QStringLiteral(" is neither true nor false"));
    } else if (field == u"tags") {
        row.tags = text;
    } else if (field == u"comparemode") {
        if (text.isEmpty())
            return true;
        // compareModeFromName answers with a mode even for a name it does not know, so the mode is
        // turned back into its name and must match the text.
        const CompareMode mode = compareModeFromName(text);
        if (compareModeName(mode) != text.toLower())
            return bad(
                QStringLiteral(" is no compare mode (%1)").arg(compareModeNames().join(u", ")));
        row.compareMode = mode;
    } else if (field == u"comparepattern") {
        row.comparePattern = value; // as written: its lines and blanks matter
    } else if (field == u"downafter" || field == u"max_tries") {
        return setNumber(row.downAfter, 1, 32767, QStringLiteral("checks"));
    } else if (field == u"alertrepeat") {
        return setNumber(row.alertRepeat, 0, 32767, QStringLiteral("minutes"));
    } else if (field == u"upafter") {
        return setNumber(row.upAfter, 1, 32767, QStringLiteral("checks"));
    } else if (field == u"slowafterms") {
        return setNumber(row.slowAfterMs, 0, Site::maxSlowAfterMs, QStringLiteral("milliseconds"));
    } else if (field == u"authkind") {
        if (text.isEmpty())
            return true;
        const QString kind = text.toLower();
        if (kind != u"basic" && kind != u"bearer")
            return bad(QStringLiteral(" is neither basic nor bearer"));
        row.authKind = kind;
    } else if (field == u"clientcert") {
        row.clientCert = text;
    } else if (field == u"timeoutseconds") {
        return setNumber(
            row.timeoutSeconds, 0, Settings::maxTimeoutSeconds, QStringLiteral("seconds"));
    } else if (field == u"expectstatus") {
        // The parse serves only to find an error, whose wording is added to the reason; the row
        // keeps the text as it was written.
        if (const std::optional<QString> error = StatusRanges::parse(text).error())
            return bad(QStringLiteral(": ") + *error);
        row.expectStatus = text;
    } else if (field == u"trustedcert") {
        // An empty fingerprint from a text that is not empty means it could not be read. An empty
        // text passes and sets an empty fingerprint.
        const QString fingerprint = canonicalFingerprint(text);
        if (fingerprint.isEmpty() && !text.isEmpty())
            return bad(QStringLiteral(" is not a SHA-256 fingerprint"));
        row.trustedCert = fingerprint;
    } else if (field == u"postvars") {
        row.postVars = formDecoded(value);
    } else {
        return false;
    }
    return true;
}

bool isExportOnlyField(const QString &name)
{
    // setImportField answers false for these names, so the readers ask here as well; otherwise
    // importing an exported file would note them as not imported.
    const QString field = name.trimmed();
    for (const char *exportOnly : {"idSite", "hasPassword", "hasClientCertPassWord"})
        if (field.compare(QLatin1String(exportOnly), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<PostVar> formDecoded(const QString &body)
{
    QList<PostVar> vars;
    const QString text = body.trimmed();
    if (text.isEmpty())
        return vars;
    const auto decoded = [](const QString &part) {
        // The plus signs become blanks before the percent codes are decoded, so a coded plus
        // survives: "1+2" gives "1 2", but "1%2B2" gives "1+2".
        return QUrl::fromPercentEncoding(QString(part).replace(u'+', u' ').toUtf8());
    };
    for (const QString &pair : text.split(u'&')) {
        // Only the first equals sign parts name and value: "q=a=b" gives q the value "a=b", and a
        // bare "q" gets an empty value.
        const qsizetype equals = pair.indexOf(u'=');
        vars.append({0, decoded(equals < 0 ? pair : pair.left(equals)),
            equals < 0 ? QString() : decoded(pair.mid(equals + 1))});
    }
    return vars;
}

QString formEncoded(const QList<PostVar> &vars)
{
    // Blanks, "&", "=", "+" and "%" inside a name or value are all percent-coded, so formDecoded
    // gives back the same pairs: "x y" is written as "x%20y". No variables give an empty text,
    // which is read back as none.
    QStringList pairs;
    for (const PostVar &var : vars)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(var.name)) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(var.value)));
    return pairs.join(QLatin1Char('&'));
}

void noteOnce(ImportRows &rows, const QString &note)
{
    // A key that turns up in 500 entries of a JSON file gives one note, at the place where it was
    // first met.
    if (!rows.notes.contains(note))
        rows.notes.append(note);
}

bool tooManyEntries(ImportRows &rows)
{
    // Has to be asked before an entry is appended: with 99999 rows there is room for one more,
    // with 100000 the file is refused. The rows are then cleared so that no part of it is
    // imported, which also means a second call would answer false; the caller must stop at the
    // first true.
    if (rows.rows.size() < maxImportEntries)
        return false;
    rows.error = QStringLiteral("the file holds more than %1 entries").arg(maxImportEntries);
    rows.rows.clear();
    return true;
}

bool addEntry(ImportRows &rows, int line, const QString &url, const QString &bad)
{
    // On false the rows already carry the error, so the caller returns them as they are.
    if (tooManyEntries(rows))
        return false;
    ImportRow row;
    row.line = line;
    row.url = url;
    row.bad = bad;
    rows.rows.append(std::move(row));
    return true;
}

} // namespace sentrel::cli
