// The evidence failed checks keep: when a row is kept, its bounds per site and
// in all, credentials never kept, and its place beside the log.
#include "store/evidence_capture.h"
#include "store/schema.h"
#include "store/store.h"
#include "support/older_database.h"
#include "support/store_fixture.h"

#include <QFile>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class EvidenceTest : public StoreTest
{
protected:
    // A row as a check keeps it, with a body of the given size.
    Evidence row(qint16 idSite, int n, qsizetype bodyBytes = 100)
    {
        Evidence evidence;
        evidence.idSite = idSite;
        evidence.at = clock.nowUtc();
        evidence.httpStatus = 503;
        evidence.statusLine = u"HTTP/1.1 503 Service Unavailable"_s;
        evidence.headers = "Retry-After: 120\r\n";
        evidence.body = QByteArray(bodyBytes, 'b');
        evidence.bodyBytes = bodyBytes;
        evidence.reason = u"failure %1"_s.arg(n);
        return evidence;
    }

    // What the site's rows say, newest first.
    QStringList reasons(qint16 idSite)
    {
        QStringList found;
        for (const Evidence &evidence : store->evidenceList(idSite))
            found << evidence.reason;
        return found;
    }

    qint64 storedBytes()
    {
        return scalar(u"select coalesce(sum(length(headers) + length(body)"
                      " + length(cast(statusLine || reason || remoteAddress as blob)) + 64), 0)"
                      " from evidence"_s)
            .toLongLong();
    }
};

// A failed check is kept after an up one; while the site fails, a check
// whose reason is the newest row's is not, another reason is.
TEST_F(EvidenceTest, AFailureIsKeptAfterAnUpCheckAndEachNewReasonWhileItFails)
{
    const qint16 id = store->addSite();
    store->testSite(id, u"the page"_s, 0, QString());
    store->setStatus(id, true);

    const auto fail = [&](const QString &reason) {
        store->testSite(id, u"11:"_s + reason, 2, reason);
        store->setStatus(id, false);
    };
    fail(u"Connection refused"_s);
    fail(u"Connection refused"_s);
    fail(u"The request timed out after 30 seconds"_s);
    fail(u"The request timed out after 30 seconds"_s);
    EXPECT_EQ(reasons(id),
        (QStringList{u"The request timed out after 30 seconds"_s, u"Connection refused"_s}));

    // Up again, then the same failure as before is a new run of failures.
    store->testSite(id, u"the page"_s, 0, QString());
    store->setStatus(id, true);
    fail(u"The request timed out after 30 seconds"_s);
    EXPECT_EQ(reasons(id).size(), 3);
}

// A page that does not pass with a good status is a change of the page; no
// page, or an error status, a failure.
TEST_F(EvidenceTest, APageThatChangedIsAChangeAndAnErrorStatusAFailure)
{
    const qint16 id = store->addSite();
    store->testSite(id, u"the page"_s, 0, QString(), 200);
    store->setStatus(id, true);
    store->testSite(id, u"another page"_s, 0, QString(), 200, {12, 200, {}});
    store->setStatus(id, true);
    store->testSite(id, u"an error page"_s, 0, QString(), 500, {14, 500, {}});

    const QList<Evidence> rows = store->evidenceList(id);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].kind, Evidence::Kind::Change);
    EXPECT_EQ(rows[1].reason, u"content differs"_s);
    EXPECT_EQ(rows[1].httpStatus, 200);
    EXPECT_EQ(rows[1].responseMs, 12);
    EXPECT_EQ(rows[0].kind, Evidence::Kind::Failure);
    EXPECT_EQ(rows[0].httpStatus, 500);
    EXPECT_EQ(store->evidence(rows[0].id)->body, QByteArray("an error page"));
    EXPECT_EQ(rows[0].bodyBytes, 13);
}

TEST_F(EvidenceTest, NothingIsKeptWhileTheCheckLogIsOff)
{
    changeSettings(*store, [](Settings &values) { values.logChecks = false; });
    const qint16 id = store->addSite();
    store->testSite(id, u"11:Connection refused"_s, 1, u"Connection refused"_s);
    EXPECT_TRUE(store->evidenceList(id).isEmpty());
}

// 25 failures of a site keep its 20 newest, other sites' rows untouched.
TEST_F(EvidenceTest, ASiteKeepsItsTwentyNewestRows)
{
    const qint16 id = store->addSite();
    const qint16 other = store->addSite();
    store->keepEvidence(row(other, 0));
    for (int n = 1; n <= 25; ++n) {
        store->testSite(id, u"11:failure %1"_s.arg(n), 2, u"failure %1"_s.arg(n));
        setNow(u"2026-03-10 10:%1:30"_s.arg(n, 2, 10, QLatin1Char('0')));
    }

    const QStringList kept = reasons(id);
    ASSERT_EQ(kept.size(), EvidenceTable::maxPerSite);
    EXPECT_EQ(kept.first(), u"failure 25"_s);
    EXPECT_EQ(kept.last(), u"failure 6"_s);
    EXPECT_EQ(reasons(other), QStringList{u"failure 0"_s});
}

// Rows that together hold more than 64 MB lose the oldest of all first; the
// kept total is the table's, also after a commit that was rolled back.
TEST_F(EvidenceTest, AllRowsTogetherStayWithinSixtyFourMegabytes)
{
    constexpr int sites = 56; // twenty rows each: more than the total holds
    {
        SqliteTransaction all(store->connection());
        for (int n = 0; n < sites * EvidenceTable::maxPerSite; ++n)
            store->keepEvidence(row(qint16(1 + n % sites), n, EvidenceTable::maxBodyBytes));
        all.commit();
    }
    const qint64 total = storedBytes();
    EXPECT_LE(total, EvidenceTable::maxTotalBytes);
    EXPECT_GT(total, EvidenceTable::maxTotalBytes - 2 * (EvidenceTable::maxBodyBytes + 200));
    // The newest rows stay, the oldest went.
    EXPECT_EQ(reasons(qint16(sites)).first(), u"failure %1"_s.arg(sites * 20 - 1));
    EXPECT_TRUE(reasons(1).contains(u"failure %1"_s.arg(sites * 19)));
    EXPECT_FALSE(reasons(1).contains(u"failure 0"_s));

    {
        SqliteTransaction undone(store->connection());
        store->keepEvidence(row(1, -1, EvidenceTable::maxBodyBytes));
    }
    store->keepEvidence(row(2, -2, EvidenceTable::maxBodyBytes));
    EXPECT_LE(storedBytes(), EvidenceTable::maxTotalBytes);
    EXPECT_FALSE(reasons(1).contains(u"failure -1"_s));
}

TEST_F(EvidenceTest, ClearLogsEmptiesItAndCompactionKeepsIt)
{
    const qint16 id = store->addSite();
    store->keepEvidence(row(id, 1));
    store->keepEvidence(row(id, 2));
    ASSERT_TRUE(store->compact());
    EXPECT_EQ(reasons(id), (QStringList{u"failure 2"_s, u"failure 1"_s}));
    const std::optional<Evidence> whole = store->evidence(store->evidenceList(id).first().id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->headers, QByteArray("Retry-After: 120\r\n"));
    EXPECT_EQ(whole->statusLine, u"HTTP/1.1 503 Service Unavailable"_s);

    store->clearLog();
    EXPECT_TRUE(store->evidenceList(id).isEmpty());
}

// A site deleted alone or with others takes its evidence and its past
// versions along; the sites left keep theirs.
TEST_F(EvidenceTest, DeletingASiteDeletesItsRows)
{
    const auto oneByOne = [&](const QList<qint16> &ids) {
        for (const qint16 id : ids)
            store->deleteSite(id);
    };
    const auto together = [&](const QList<qint16> &ids) { store->deleteSites(ids); };
    const std::function<void(const QList<qint16> &)> deletions[] = {oneByOne, together};
    for (const auto &remove : deletions) {
        const qint16 kept = store->addSite();
        const QList<qint16> ids{store->addSite(), store->addSite()};
        for (const qint16 id : ids + QList<qint16>{kept}) {
            store->keepEvidence(row(id, 1));
            store->updateContentCompare(id, u"first"_s);
            store->updateContentCompare(id, u"second"_s);
        }
        remove(ids);
        EXPECT_EQ(scalar(u"select count(*) from evidence where idSite <> ?"_s, {kept}), 0);
        EXPECT_EQ(scalar(u"select count(*) from pageVersions where idSite <> ?"_s, {kept}), 0);
        EXPECT_EQ(store->evidenceList(kept).size(), 1);
        EXPECT_EQ(store->pageVersions(kept).size(), 1);
        store->deleteSite(kept);
    }
}

// Credentials never reach the table: not a Set-Cookie, not a header named for
// a credential or holding one, not the request's own in headers or body.
TEST(EvidenceCaptureTest, CredentialsAreHidden)
{
    const QList<QByteArray> secrets = evidence_capture::credentialsOf(u"admin"_s, u"s3cret!"_s);
    const QByteArray basic = QByteArray("admin:s3cret!").toBase64();
    const QByteArray received = "Content-Type: text/html\r\n"
                                "Set-Cookie: session=abc123; Path=/\r\n"
                                "set-cookie: other=def456\r\n"
                                "Authorization: Bearer eyJtoken.part.sig\r\n"
                                "X-Api-Key: key-7788\r\n"
                                "X-Upstream-Auth-Token: tok-9911\r\n"
                                "X-Echo: Basic "
        + basic
        + "\r\n"
          "X-Note: the password is s3cret!\r\n"
          "X-Forwarded: bearer abc.def\r\n"
          "WWW-Authenticate: Bearer realm=\"api\", error=\"invalid_token\"\r\n"
          "Retry-After: 120\r\n";

    const QByteArray kept = evidence_capture::keptHeaders(received, {secrets, {}});

    EXPECT_EQ(kept,
        QByteArray("Content-Type: text/html\r\n"
                   "Set-Cookie: [hidden]\r\n"
                   "set-cookie: [hidden]\r\n"
                   "Authorization: [hidden]\r\n"
                   "X-Api-Key: [hidden]\r\n"
                   "X-Upstream-Auth-Token: [hidden]\r\n"
                   "X-Echo: [hidden]\r\n"
                   "X-Note: [hidden]\r\n"
                   "X-Forwarded: [hidden]\r\n"
                   "WWW-Authenticate: Bearer realm=\"api\", error=\"invalid_token\"\r\n"
                   "Retry-After: 120\r\n"));

    const QByteArray page = "Hello admin, your password s3cret! and " + basic + " are wrong";
    const QByteArray body = evidence_capture::keptBody(page, secrets);
    EXPECT_EQ(body, QByteArray("Hello admin, your password [hidden] and [hidden] are wrong"));
}

// The site's own request headers are credentials too: an answer's header of
// one of their names is hidden, and so are their values (and a token after
// its scheme) wherever they stand. The well-known headers that carry none
// (what the client accepts, who it is) leave the answer as it came.
TEST(EvidenceCaptureTest, TheSitesOwnRequestHeadersAreHidden)
{
    Site site;
    site.userName = u"admin"_s;
    site.password = u"s3cret!"_s;
    site.request->headers = u"Authorization: Token abc-123-xyz\nX-Tenant: acme-eu\n"
                            "Accept: application/json\nAccept-Language: de\n"_s;
    const evidence_capture::RequestCredentials credentials
        = evidence_capture::requestCredentialsOf(site);
    const QByteArray received = "x-tenant: beta\r\n"
                                "X-Trace: abc-123-xyz/7\r\n"
                                "X-Served-For: acme-eu\r\n"
                                "Content-Type: application/json\r\n"
                                "Content-Language: de\r\n";

    EXPECT_EQ(evidence_capture::keptHeaders(received, credentials),
        QByteArray("x-tenant: [hidden]\r\n"
                   "X-Trace: [hidden]\r\n"
                   "X-Served-For: [hidden]\r\n"
                   "Content-Type: application/json\r\n"
                   "Content-Language: de\r\n"));
    EXPECT_EQ(evidence_capture::keptBody("token abc-123-xyz, tenant acme-eu, password s3cret!,"
                                         " {\"type\": \"application/json\", \"lang\": \"de\"}",
                  credentials.secrets),
        QByteArray("token [hidden], tenant [hidden], password [hidden],"
                   " {\"type\": \"application/json\", \"lang\": \"de\"}"));
}

// Headers are kept up to 16 kB, whole lines first; the body's first 64 kB,
// cut between two characters, a secret across the cut hidden too.
TEST(EvidenceCaptureTest, HeadersAndBodyKeepTheirLimits)
{
    QByteArray manyHeaders;
    for (int i = 0; i < 1000; ++i)
        manyHeaders += "X-Header-" + QByteArray::number(i) + ": " + QByteArray(20, 'v') + "\r\n";
    const QByteArray headers = evidence_capture::keptHeaders(manyHeaders, {});
    EXPECT_EQ(headers.size(), EvidenceTable::maxHeaderBytes);
    EXPECT_TRUE(manyHeaders.startsWith(headers.first(headers.size() - 2)));
    EXPECT_TRUE(headers.endsWith("\r\n"));

    // "é" is two bytes: one would stand across the limit.
    const QByteArray page = QByteArray(EvidenceTable::maxBodyBytes - 1, 'a') + "\xc3\xa9 tail";
    EXPECT_EQ(evidence_capture::keptBody(page, {}), QByteArray(EvidenceTable::maxBodyBytes - 1, 'a'));
    const QByteArray secretAcross = QByteArray(EvidenceTable::maxBodyBytes - 3, 'a') + "pass-word";
    EXPECT_EQ(evidence_capture::keptBody(secretAcross, {"pass-word"}),
        QByteArray(EvidenceTable::maxBodyBytes - 3, 'a') + "[hi");
}

// A database from before the evidence, the versions and the log's flags of
// left-out checks opens with them: empty tables, every logged check counted.
TEST_F(EvidenceTest, AnOlderDatabaseGainsTheTablesAndTheLogsFlags)
{
    const qint16 id = store->addSite();
    store->writeLog(id, u"http://a.example/"_s, true, 0, QString(), QString());
    SqliteConnection &connection = store->connection();
    // Back to before the maintenance windows first: their log index and
    // hourly totals' trigger read the flag dropped next.
    revertToBeforeIncidents(connection);
    for (const QString &statement : {u"DROP TABLE evidence"_s, u"DROP TABLE pageVersions"_s,
             u"DROP INDEX log_period"_s, u"ALTER TABLE log DROP COLUMN inconclusive"_s,
             u"ALTER TABLE log DROP COLUMN maintenance"_s, u"PRAGMA user_version = 6"_s})
        connection.execute(statement);

    reopen();

    EXPECT_EQ(schema::version(store->connection()), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(rows(u"select inconclusive, maintenance from log"_s), (QList<QVariantList>{{0, 0}}));
    EXPECT_TRUE(store->evidenceList(id).isEmpty());
    EXPECT_TRUE(store->pageVersions(id).isEmpty());
    EXPECT_EQ(scalar(u"select count(*) from sqlite_master where name = 'log_period'"_s), 1);
}

} // namespace
} // namespace sentrel::test
