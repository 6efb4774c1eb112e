#pragma once

#include "alert_test_support.h"
#include "alerts/alert_dispatch.h"
#include "alerts/alert_wiring.h"
#include "engine/check_engine.h"
#include "support/http_server.h"
#include "support/recording_system.h"
#include "support/smtp_server.h"

namespace sentrel::test {

// Check passes whose alerts go out through the dispatch to the SMTP fixture.
// The HTTP fixture answers /up with the sites' reference page and /down with
// an error page; alert mails are on, their body "~url~ is down: ~reason~".
class AlertPassTest : public StoreTest
{
protected:
    AlertPassTest()
    {
        EXPECT_TRUE(mail.isListening());
        EXPECT_TRUE(web.isListening());
        web.setRoute(QStringLiteral("/up"), 200, "<p>the page</p>");
        web.setRoute(QStringLiteral("/down"), 200, "<p>an error page</p>");
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = QStringLiteral("127.0.0.1:") + QString::number(mail.port());
            values.senderEmail = QStringLiteral("alerts@example.com");
            values.emailAlerts = true;
        });
        store->saveFile(
            dir.file(QStringLiteral("email.txt")), QStringLiteral("~url~ is down: ~reason~"));
        sendAlertsThrough(engine, dispatch);
        QObject::connect(&engine, &CheckEngine::passFinished, &engine, [this] { ++passes; });
    }

    // A site that mails its alerts to email, with the page of /up as its
    // reference and no repeated alert within a case.
    qint16 addMailingSite(const QString &email)
    {
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.alertEmail = true;
            site.email = email;
            site.alertRepeat = 60;
        });
        store->updateContentCompare(id, QStringLiteral("<p>the page</p>"));
        return id;
    }

    // A pass over every active site, to its end; monitoring is switched on first.
    bool passOverAll()
    {
        const int before = passes;
        if (engine.isRunning()) {
            engine.checkSites(1);
        } else {
            engine.startChecking();
            engine.tmrCheckSites().stop();
        }
        return waitUntil([&] { return passes > before; });
    }

    // Waits until no alert waits or goes out.
    bool dispatchIdle()
    {
        bool idle = false;
        dispatch.whenIdle([&] { idle = true; });
        return waitUntil([&] { return idle; });
    }

    SmtpServer mail;
    HttpServer web;
    RecordingSystem system;
    TransferSession session = newTransferSession();
    CheckEngine engine{*store, session};
    AlertDispatch dispatch{*store, system};
    int passes = 0;
};

} // namespace sentrel::test
