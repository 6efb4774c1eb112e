// Desktop notifications over D-Bus, on a private session bus with a fake
// notification service: what is sent, a click, and the fall-back when no
// service takes it.
#include "alerts/desktop_notifier.h"
#include "support/private_bus.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {


class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString(); }

    PrivateBus bus;
};

TEST_F(DesktopNotifierTest, SendsTheNotificationAndReportsItsClick)
{
    FakeNotificationService service(bus.connect(QStringLiteral("service")));
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("sentrel")));
    QSignalSpy clicked(&notifier, &DesktopNotifier::clicked);
    QSignalSpy undelivered(&notifier, &DesktopNotifier::undelivered);

    notifier.notify(
        QStringLiteral("Down: http://shop.example.org/"), QStringLiteral("Connection refused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls().isEmpty(); }, waitMs));

    const NotifyCall call = service.calls().constFirst();
    EXPECT_EQ(call.appName, QStringLiteral("Sentrel"));
    EXPECT_EQ(call.summary, QStringLiteral("Down: http://shop.example.org/"));
    EXPECT_EQ(call.body, QStringLiteral("Connection refused"));
    EXPECT_TRUE(call.actions.contains(QStringLiteral("default")));
    EXPECT_EQ(
        call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("sentrel"));

    // The reply (the id) is in before the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.isOpen(1); }, waitMs));
    service.click(7); // not one of ours
    service.click(1, QStringLiteral("other-action"));
    service.click(1);
    // The bus keeps the service's signals in order: once the closing is seen,
    // every click before it has been too.
    service.close(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.isOpen(1); }, waitMs));
    EXPECT_EQ(clicked.size(), 1) << "only the default action of our own notification";
    EXPECT_TRUE(undelivered.isEmpty());
}

// Where the service offers actions, a notification about sites has the
// buttons Show, Show Difference (for one down site) and Snooze 1 hour, and
// each says which sites it is about; where it offers none, no buttons.
TEST_F(DesktopNotifierTest, OffersItsButtonsWhereTheServiceHasActions)
{
    FakeNotificationService service(bus.connect(QStringLiteral("service")));
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("sentrel")));
    QSignalSpy shown(&notifier, &DesktopNotifier::showRequested);
    QSignalSpy difference(&notifier, &DesktopNotifier::differenceRequested);
    QSignalSpy snoozed(&notifier, &DesktopNotifier::snoozeRequested);

    notifier.notify(QStringLiteral("Down: http://shop.example/"), QStringLiteral("refused"),
        {{7}, 7});
    notifier.notify(QStringLiteral("2 sites down"), QStringLiteral("..."), {{7, 9}, 0});
    notifier.notify(QStringLiteral("Sentrel"), QStringLiteral("about no site"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.isOpen(3); }, waitMs));
    const QList<NotifyCall> calls = service.calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].actions,
        (QStringList{QStringLiteral("default"), QStringLiteral("Show Sentrel"),
            QStringLiteral("show"), QStringLiteral("Show"), QStringLiteral("difference"),
            QStringLiteral("Show Difference"), QStringLiteral("snooze"),
            QStringLiteral("Snooze 1 hour")}));
    EXPECT_FALSE(calls[1].actions.contains(QStringLiteral("difference")));
    EXPECT_TRUE(calls[1].actions.contains(QStringLiteral("snooze")));
    EXPECT_EQ(calls[2].actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show Sentrel")}));

    service.click(1, QStringLiteral("difference"));
    service.click(2, QStringLiteral("snooze"));
    service.click(2, QStringLiteral("difference")); // it has no such button
    service.click(1, QStringLiteral("show"));
    service.close(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.isOpen(1); }, waitMs));
    ASSERT_EQ(difference.size(), 1);
    EXPECT_EQ(difference.constFirst().at(0).value<qint16>(), 7);
    ASSERT_EQ(snoozed.size(), 1);
    EXPECT_EQ(snoozed.constFirst().at(0).value<QList<qint16>>(), (QList<qint16>{7, 9}));
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(DesktopNotifierTest, WithoutActionsOnlyTheClickShowsTheWindow)
{
    FakeNotificationService service(bus.connect(QStringLiteral("service")));
    service.setCapabilities({QStringLiteral("body")});
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("sentrel")));
    notifier.notify(QStringLiteral("Down: http://shop.example/"), QStringLiteral("refused"),
        {{7}, 7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls().isEmpty(); }, waitMs));
    EXPECT_EQ(service.calls().constFirst().actions,
        (QStringList{QStringLiteral("default"), QStringLiteral("Show Sentrel")}));
}

TEST_F(DesktopNotifierTest, WithoutAServiceTheNotificationIsHandedOn)
{
    DesktopNotifier notifier(bus.connect(QStringLiteral("sentrel")));
    QSignalSpy undelivered(&notifier, &DesktopNotifier::undelivered);
    notifier.notify(QStringLiteral("Down: http://shop.example.org/"), QStringLiteral("refused"));
    ASSERT_TRUE(undelivered.wait(waitMs));
    EXPECT_EQ(undelivered.constFirst().at(0).toString(),
        QStringLiteral("Down: http://shop.example.org/"));
    EXPECT_EQ(undelivered.constFirst().at(1).toString(), QStringLiteral("refused"));
}

TEST(DesktopNotifier, WithoutABusTheNotificationIsHandedOn)
{
    // As under DBUS_SESSION_BUS_ADDRESS=disabled: (cron, the tests).
    DesktopNotifier notifier(QDBusConnection(QStringLiteral("no such connection")));
    QSignalSpy undelivered(&notifier, &DesktopNotifier::undelivered);
    notifier.notify(QStringLiteral("summary"), QStringLiteral("body"));
    EXPECT_EQ(undelivered.size(), 1);
}

} // namespace
} // namespace sentrel::test
