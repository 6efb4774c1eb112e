// A site that depends on another, through real check passes and the SMTP
// fixture: its incident raises one down alert, whichever of the two sites a
// pass records first when the parent is up again.
#include "alert_pass_fixture.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct DependencyCase
{
    std::string name;
    bool parentFirst; // the parent has the lower id: its result is recorded first
    const char *childPage; // the child's page once its parent is up again
};

void PrintTo(const DependencyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DependencyAlertTest : public AlertPassTest,
                            public ::testing::WithParamInterface<DependencyCase>
{
protected:
    DependencyAlertTest()
    {
        const QString ops = u"ops@example.org"_s;
        if (GetParam().parentFirst) {
            parent = addMailingSite(ops);
            child = addMailingSite(ops);
        } else {
            child = addMailingSite(ops);
            parent = addMailingSite(ops);
        }
        changeSite(*store, child, [&](Site &site) {
            site.dependsOn = parent;
            site.upAfter = 2; // one good check leaves it recovering, down yet
        });
        point(parent, u"/up"_s);
        point(child, u"/up"_s);
        QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
            [this](qint16 idSite) { checked << idSite; });
        QObject::connect(
            &engine, &CheckEngine::siteTurned, &engine, [this](const SiteAlert &alert) {
                if (alert.idSite == child && alert.kind == AlertKind::Down)
                    ++childDownTurns;
            });
    }

    void point(qint16 id, const QString &path)
    {
        changeSite(*store, id, [&](Site &site) {
            site.url = web.url(path) + (id == parent ? u"?site=parent"_s : u"?site=child"_s);
        });
    }

    // A pass over both sites, and every alert it raised gone out.
    bool passAndAlerts()
    {
        checked.clear();
        return passOverAll() && dispatchIdle();
    }

    // Which site each mail so far was about, in order.
    QStringList mailsAbout() const
    {
        QStringList about;
        for (const SmtpMail &sent : mail.mails())
            about << (sent.body().contains("site=parent") ? u"parent"_s : u"child"_s);
        return about;
    }

    qint16 parent = 0;
    qint16 child = 0;
    QList<qint16> checked; // the sites of the latest pass, in the order recorded
    int childDownTurns = 0;
};

TEST_P(DependencyAlertTest, TheChildsIncidentRaisesOneDownAlert)
{
    const DependencyCase &c = GetParam();
    ASSERT_TRUE(passAndAlerts());
    point(parent, u"/down"_s);
    point(child, u"/down"_s);
    ASSERT_TRUE(passAndAlerts());
    EXPECT_EQ(mailsAbout(), QStringList{u"parent"_s}) << "the child's alert is held";
    EXPECT_EQ(childDownTurns, 0);

    point(parent, u"/up"_s);
    point(child, QString::fromLatin1(c.childPage));
    ASSERT_TRUE(passAndAlerts());
    const QList<qint16> order
        = c.parentFirst ? QList<qint16>{parent, child} : QList<qint16>{child, parent};
    ASSERT_EQ(checked, order) << "the order the case is about";
    EXPECT_EQ(mailsAbout(), QStringList({u"parent"_s, u"child"_s}))
        << "the parent is up again, the child down yet";
    EXPECT_EQ(childDownTurns, 1);

    point(child, u"/down"_s);
    ASSERT_TRUE(passAndAlerts());
    EXPECT_EQ(mailsAbout(), QStringList({u"parent"_s, u"child"_s})) << "no repeat is due";
    EXPECT_EQ(childDownTurns, 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, DependencyAlertTest,
    ::testing::ValuesIn(std::vector<DependencyCase>{
        {"ParentFirstChildDown", true, "/down"},
        {"ChildFirstChildDown", false, "/down"},
        {"ParentFirstChildRecovering", true, "/up"},
        {"ChildFirstChildRecovering", false, "/up"},
    }),
    [](const auto &info) { return info.param.name; });

} // namespace
} // namespace sentrel::test
