#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

class SqliteConnection;

// What a failed check kept of the server's answer, in the table evidence:
// the evidence of a failure, or of a change of the page that made its site
// down. The response's headers keep every credential hidden; request headers
// are never kept.
struct Evidence
{
    enum class Kind { Failure, Change };

    qint64 id = 0; // idEvidence
    qint16 idSite = 0;
    QDateTime at; // dateStamp, UTC
    Kind kind = Kind::Failure;
    std::optional<int> httpStatus; // none when no answer came
    QString statusLine; // "HTTP/1.1 503 Service Unavailable"; empty when none
    QByteArray headers; // the response's header lines as received, each ending in CR LF
    QByteArray body; // the first bytes of the page as decoded, in UTF-8
    qint64 bodyBytes = 0; // the page's whole size as decoded
    QString reason; // why the check failed, as --check-now says it
    QString remoteAddress; // "address:port" of the server that answered; empty when none
    std::optional<qint64> responseMs;
};

// "failure" or "change", as the kind column holds it.
QString evidenceKindName(Evidence::Kind kind);

// The evidence table: bounded per site and in all, the oldest rows going
// first. Its rows belong to the check log: clearing the log clears them.
class EvidenceTable
{
public:
    static constexpr int maxPerSite = 20;
    static constexpr qint64 maxTotalBytes = 64LL * 1024 * 1024;
    static constexpr qsizetype maxHeaderBytes = 16 * 1024;
    static constexpr qsizetype maxBodyBytes = 64 * 1024;

    explicit EvidenceTable(SqliteConnection &connection);

    // Makes the table and its index where they are missing.
    static void ensure(SqliteConnection &connection);

    // Keeps one row (headers and body already cut to their limits); then the
    // site's oldest rows past maxPerSite go, and the oldest of all while the
    // rows together hold more than maxTotalBytes.
    void add(const Evidence &evidence);
    // The site's rows, newest first, without headers and body.
    QList<Evidence> list(qint16 idSite);
    std::optional<Evidence> find(qint64 idEvidence);
    // The reason of the site's newest row; none without one.
    std::optional<QString> newestReason(qint16 idSite);
    void removeSite(qint16 idSite);
    void clear();
    // What the rows hold together, as the cap counts it.
    qint64 totalBytes();

private:
    // The table's row count and largest id when the total was last known.
    struct Known
    {
        qint64 rows = -1;
        qint64 lastId = -1;
        qint64 bytes = 0;
    };
    Known currentShape();

    SqliteConnection &m_conn;
    Known m_known;
};

} // namespace sentrel
