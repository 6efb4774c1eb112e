#pragma once

#include "base/page_comparison.h"
#include "store/check_measures.h"
#include "store/sqlite_connection.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace sentrel {

class m;

// What the server's answer was, beside the page, for the evidence a failed
// check keeps: the final answer's status line and header lines as received
// (redirects followed before it leave none here), the address that answered
// and the page's whole size as decoded. Empty where no answer came.
struct ResponseDetails
{
    QByteArray statusLine; // "HTTP/1.1 503 Service Unavailable"
    QByteArray headers; // "Name: value" lines, each ending in CR LF
    QString remoteAddress; // "127.0.0.1:8080", "[::1]:443"
    qint64 bodyBytes = 0;
    // The page of an answer that failed the check for its status (the
    // check's content is then the failure's text); empty otherwise.
    QString failedPage;
};

// What a request gave a check: the page, or the failure text ("11:" and the
// control's text, or "ERROR") with the failure's code and description, and
// what the check measured of the answer. It goes whole from the request slot
// that fetched it into the store, which judges and records it.
struct CheckResult
{
    QString content;
    qint32 errCode = 0;
    QString errDescription;
    int httpStatus = 0; // the answer's final status; 0 when none came
    CheckMeasures measures;
    ResponseDetails response;
};

// A check's result in the store, from its judgement to its commit: the result
// itself, the verdict on its page against the site's reference text, and the
// open commit in which the store records it (the site row, the log row, and
// whatever else belongs to the same check). Whatever was written in it is
// rolled back unless commit() is reached, so a failing step leaves the file as
// it was. Made by m::judgeSite, written by m::recordCheck.
class JudgedResult
{
public:
    JudgedResult(JudgedResult &&) noexcept = default;
    JudgedResult &operator=(JudgedResult &&) noexcept = default;
    ~JudgedResult() = default;

    const CheckResult &result() const { return m_result; }
    // Up or down, and in a few words why.
    const Verdict &verdict() const { return m_verdict; }
    // True until commit() is done.
    bool isOpen() const { return m_commit != nullptr; }
    // Commits what was written of the result, once; later calls do nothing.
    void commit();

private:
    friend class m;
    JudgedResult(SqliteConnection &connection, qint16 idSite, CheckResult &&result);

    qint16 m_idSite = 0;
    CheckResult m_result;
    QString m_url; // the site's address, for the log row
    Verdict m_verdict;
    bool m_becomesReference = false; // the first page seen for the site
    QByteArray m_replacedReference; // what it replaces as the reference, when anything
    bool m_previousFailed = false; // the site's check before this one failed
    QByteArray m_page; // the page (or failure text) as it is stored, in UTF-8
    std::unique_ptr<SqliteTransaction> m_commit;
};

} // namespace sentrel
