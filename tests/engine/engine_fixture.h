#pragma once

#include "engine/check_engine.h"
#include "store/store.h"
#include "support/http_server.h"
#include "support/refused_port.h"
#include "support/store_fixture.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace sentrel::test {

// Compares long texts without printing them whole: the sizes and where they part.
inline ::testing::AssertionResult sameText(const QString &actual, const QString &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure()
        << "got " << actual.size() << " characters, expected " << expected.size()
        << "; they differ from index " << at << ": got \"" << actual.mid(at, 40).toStdString()
        << "\", expected \"" << expected.mid(at, 40).toStdString() << '"';
}

// Lets every event already posted run, deferred deletes included.
inline void processPendingEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A store, the test HTTP server and a session of transfers for one case.
class NetworkTest : public StoreTest
{
protected:
    NetworkTest() { EXPECT_TRUE(server.isListening()); }

    // A site saved as the site editor saves it: active, checked every ten minutes.
    qint16 addSite(const QString &url, const QString &method = QStringLiteral("GET"),
        const QString &user = QString(), const QString &password = QString())
    {
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = url;
            site.method = method;
            site.userName = user;
            site.password = password;
        });
        return id;
    }

    // A site never saved through the editor: only its address is set, its
    // credentials stay database nulls.
    qint16 addUnsavedSite(const QString &url)
    {
        const qint16 id = store->addSite();
        store->connection().run(
            QStringLiteral("update sites set url = ? where idSite = ?"), {url, id});
        return id;
    }

    QVariant siteField(qint16 idSite, const char *column)
    {
        // The page texts are in their own table, beside the site's row.
        return scalar(QStringLiteral("select %1 from sites left join sitePages using (idSite)"
                                     " where idSite = ?")
                          .arg(QString::fromLatin1(column)),
            {idSite});
    }

    int logRowsOf(qint16 idSite)
    {
        return scalar(QStringLiteral("select count(*) from log where idSite = ?"), {idSite})
            .toInt();
    }

    HttpServer server;
    RefusedPort refused; // refuses connections for the whole case
    const TransferSession session = newTransferSession();
};

inline void PrintTo(RunState state, std::ostream *os)
{
    *os << (state == RunState::start ? "start" : state == RunState::pause ? "pause" : "stop");
}

// A check engine on the store and the network, with everything it sends out
// recorded. Its scheduler timer is stopped after Start: tests tick by hand.
class EngineTest : public NetworkTest
{
protected:
    EngineTest()
    {
        engine.setProgressTrackWidth(300);
        engine.setAlertSender([this](qint16 idSite) {
            alerts.append(idSite);
            events.append(QStringLiteral("alert %1").arg(idSite));
        });
        QObject::connect(&engine, &CheckEngine::statusText, &engine,
            [this](const QString &text) { status.append(text); });
        QObject::connect(&engine, &CheckEngine::brighten, &engine, [this](qint16 id, bool lighter) {
            events.append(QStringLiteral("brighten %1 %2")
                              .arg(id)
                              .arg(lighter ? QStringLiteral("on") : QStringLiteral("off")));
        });
        QObject::connect(&engine, &CheckEngine::siteRowChanged, &engine,
            [this](const Site &site) { events.append(QStringLiteral("row %1").arg(site.id)); });
        QObject::connect(&engine, &CheckEngine::progressBarChanged, &engine,
            [this](int width) { bars.append(width); });
        QObject::connect(&engine, &CheckEngine::runStateChanged, &engine,
            [this](RunState state) { states.append(state); });
        QObject::connect(
            &engine, &CheckEngine::runTimeRestarted, &engine, [this] { ++runTimeRestarts; });
        QObject::connect(&engine, &CheckEngine::failed, &engine,
            [this](const QString &message) { failures.append(message); });
        QObject::connect(
            &engine, &CheckEngine::passFinished, &engine, [this] { ++passesFinished; });
    }

    void TearDown() override
    {
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    }

    // Switches monitoring on, as the Start picture does.
    void start()
    {
        engine.startChecking();
        engine.tmrCheckSites().stop();
    }

    bool waitForPasses(int count)
    {
        return waitUntil([this, count] { return passesFinished >= count; });
    }

    // Start, and the pass it runs over every active site to its end.
    bool startAndFinishPass()
    {
        const int before = passesFinished;
        start();
        return waitForPasses(before + 1);
    }

    // A pass over every active site to its end; monitoring is switched on first.
    bool passOverAll()
    {
        const int before = passesFinished;
        if (engine.isRunning())
            engine.checkSites(1);
        else
            start();
        return waitForPasses(before + 1);
    }

    QStringList testedUrls() const { return status.filter(QStringLiteral("Testing: ")); }

    CheckEngine engine{*store, session};
    QList<qint16> alerts;
    QStringList status;
    QStringList events;
    QList<int> bars;
    QList<RunState> states; // as the lights show them
    QStringList failures;
    int runTimeRestarts = 0;
    int passesFinished = 0;
};

} // namespace sentrel::test
