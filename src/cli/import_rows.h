#pragma once

#include "base/compare_rule.h"
#include "store/site_record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sentrel::cli {

// One entry of a file to import, as its format gives it: the address and
// whatever else the entry says, or why it is broken. Unset fields take the
// defaults of a new site.
struct ImportRow
{
    int line = 0; // where the entry begins (for JSON, its place in the list)
    QString url;
    QString bad; // the entry is broken: why (BAD <line>: <bad>)
    QString skip; // an entry the file marks as no web site: why (SKIP <url>: <skip>)
    std::optional<QString> method; // one of siteMethods()
    std::optional<qint16> interval;
    std::optional<bool> active;
    std::optional<QString> tags;
    std::optional<CompareMode> compareMode;
    std::optional<QString> comparePattern;
    std::optional<bool> compareTrim;
    std::optional<qint16> downAfter;
    std::optional<bool> alertRecovery;
    std::optional<qint16> alertRepeat;
    std::optional<qint16> upAfter;
    std::optional<qint32> slowAfterMs;
    std::optional<bool> alertSlow;
    // The request's options that are no secret; its headers (which may carry
    // a key) and every password, token and passphrase never travel.
    std::optional<QString> authKind; // "basic" or "bearer"
    std::optional<QString> clientCert; // the file's path
    std::optional<int> timeoutSeconds;
    std::optional<bool> followRedirects;
    std::optional<QString> expectStatus;
    std::optional<bool> useProxy;
    std::optional<QString> trustedCert; // a SHA-256 fingerprint in its stored form
    QList<PostVar> postVars;
};

// What a file held: its entries in order, what of it is not imported (each
// named once: "column "Port" is not imported"), or why it could not be read
// as its format at all.
struct ImportRows
{
    QString error; // not empty: the file could not be read; nothing is imported
    QList<ImportRow> rows;
    QStringList notes;
};

// Bounds that keep any file's cost small: its size, and the entries it may hold.
inline constexpr qint64 maxImportBytes = 16 * 1024 * 1024;
inline constexpr qint64 maxYamlBytes = 4 * 1024 * 1024; // the YAML reader holds the whole tree
inline constexpr int maxImportEntries = 100000;

// The formats, by the file's extension and else by its content.
enum class ImportFormat { List, Csv, Yaml, Opml, Json };

// The file's entries; its format from its name, or its content when the name
// does not tell.
ImportRows readImportFile(const QString &path);
ImportRows readImport(const QByteArray &content, ImportFormat format);

// The readers of each format, on the file's text.
ImportRows readList(const QString &text);
ImportRows readCsv(const QString &text);
ImportRows readYaml(const QByteArray &content);
ImportRows readOpml(const QByteArray &content);
ImportRows readJson(const QByteArray &content);

// Sets a field of the row from its text by the field's name (any letter
// case, as an export names it); false for a name that is no field. A value
// that is no value of the field makes the row bad.
bool setImportField(ImportRow &row, const QString &name, const QString &value);
// The fields an export writes that an import passes over: idSite (ids are
// given anew) and whether a password or passphrase is saved (none travels).
bool isExportOnlyField(const QString &name);
// POST variables written as a form body: "a=1&b=x%20y".
QList<PostVar> formDecoded(const QString &body);
QString formEncoded(const QList<PostVar> &vars);

// Adds "what is not imported" to the notes once.
void noteOnce(ImportRows &rows, const QString &note);
// The rows are full: a file with more entries is refused.
bool tooManyEntries(ImportRows &rows);
// Adds the entry of line that is an address and nothing else, or (with bad)
// one that is broken; false, the file refused, when the rows are full.
bool addEntry(ImportRows &rows, int line, const QString &url, const QString &bad = {});

} // namespace sentrel::cli
