// The counters dialog: clearing one site's counters or every site's, and that
// only its buttons close it.
#include "ui/dialog_fixture.h"

#include "support/named_widget.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/response_chart.h"

#include <QComboBox>
#include <QLabel>

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Opens the counters dialog over a site editor and checks what its buttons do to the store and
// what its history part shows. The fixture stores two sites, counts checks for both and opens the
// editor on the first, so each test starts with counters to clear and a second site to tell "this
// site" from "all sites". History tests write log rows at chosen clock times, put the clock back
// and only then open the dialog, since its figures are measured back from the current time. The
// counters and the log are separate data: one feeds cleared(), the other the labels and the chart.
struct CountersCase
{
    const char *name;
    const char *button;
    qint32 idSiteOverride; // 0: opened from the editor, on its site
    bool clearsShown;
    bool clearsOther;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const CountersCase &c, std::ostream *os)
{
    *os << c.name;
}

class CountersTest : public DialogTest
{
protected:
    CountersTest()
    {
        shown = addSite(u"http://shop.example/"_s);
        other = addSite(u"http://blog.example/"_s);
        // Both outcomes are counted for both sites, so cleared() starts out false for each and can
        // only turn true through the dialog.
        for (const qint16 id : {shown, other}) {
            store().updateStatusCounter(id, true);
            store().updateStatusCounter(id, false);
            store().updateStatusCounter(id, false);
        }
        editor = openEditor(shown);
        // An ASSERT returns from the function, which a constructor does not allow. A null editor
        // is therefore recorded as a failure while the test body still runs.
        EXPECT_NE(editor, nullptr);
    }

    frmCounters *openCounters()
    {
        click(editor, u"Counters"_s);
        return openedFrom<frmCounters>(editor);
    }

    // Reads the site afresh from the store, not from the dialog. Both counts must be zero, so a
    // button that reset only one of them would fail.
    bool cleared(qint16 id)
    {
        const Site site = stored(id);
        return site.success == 0 && site.failure == 0;
    }

    qint16 shown = 0;
    qint16 other = 0;
    // The lower-case site is the editor window's class; Site, used in cleared(), is the stored
    // record.
    site *editor = nullptr;
};

class CountersButtonTest : public CountersTest, public ::testing::WithParamInterface<CountersCase>
{
};

TEST_P(CountersButtonTest, ClearsAsItSaysAndCloses)
{
    const CountersCase &c = GetParam();
    // QPointer turns null when the dialog is destroyed, which the last check relies on. A plain
    // pointer would dangle there.
    QPointer<frmCounters> dialog;
    if (c.idSiteOverride == 0) {
        dialog = openCounters();
    } else {
        // Built directly because the editor's button takes no id: 999 goes straight to the
        // constructor, with the editor still passed along.
        dialog = new frmCounters(store(), c.idSiteOverride, *editor);
        dialog->show();
    }
    ASSERT_NE(dialog, nullptr);

    click(dialog, QString::fromLatin1(c.button));
    // The store is read before any events are processed, so the clearing has to be finished when
    // the click returns.
    EXPECT_EQ(cleared(shown), c.clearsShown);
    EXPECT_EQ(cleared(other), c.clearsOther);
    EXPECT_EQ(messages(), QStringList()) << "no confirmation";
    // The dialog's deletion may wait for the event loop, so pending events run before the pointer
    // is checked.
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
}

// The row with 999 expects the same as the one above it: clearing every site must not depend on
// the dialog's own id. Cancel expects both sites to keep their counts.
INSTANTIATE_TEST_SUITE_P(Buttons, CountersButtonTest,
    ::testing::Values(CountersCase{"ThisSite", "Clear This Site's Counter", 0, true, false},
        CountersCase{"AllSites", "Clear Counter For All Sites", 0, true, true},
        CountersCase{"AllSitesWhateverTheId", "Clear Counter For All Sites", 999, true, true},
        CountersCase{"Cancel", "Cancel", 0, false, false}));

TEST_F(CountersTest, OnlyItsButtonsCloseIt)
{
    QPointer<frmCounters> dialog = openCounters();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"counters"_s);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dialog->pos(), editor->pos());

    // QWidget::close() returns false when the widget refuses the close event, so hiding the title
    // bar's button is not the only guard.
    EXPECT_FALSE(dialog->close());
    processPendingEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
}

// Above its buttons the dialog shows the editor's site's history from the log:
// uptime, response time figures and the chart of the last 24 hours, whose
// points are the timed checks and whose marks are the down ones.
TEST_F(CountersTest, ShowsTheSitesUptimeResponseTimesAndChart)
{
    changeSettings(store(), [&](Settings &values) { values.logChecks = true; });
    const QDateTime now = clock.nowUtc();
    // Three checks fall in the last day, two of them up. The fourth, a down one three days ago,
    // counts only for the week and the month.
    const struct
    {
        qint64 secondsAgo;
        bool up;
        std::optional<qint64> ms;
    } checks[] = {
        {3 * 3600, true, 120}, {2 * 3600, false, {}}, {3600, true, 80}, {3 * 24 * 3600, false, {}}};
    for (const auto &check : checks) {
        // writeLog takes no time, so the clock is moved to each check's moment before the row is
        // written.
        clock.setNowUtc(now.addSecs(-check.secondsAgo));
        store().writeLog(shown, u"http://shop.example/"_s, check.up, 0, QString(), QString(),
            {check.ms, 200, std::nullopt});
    }
    // The loop ends with the clock three days back. Without this reset the dialog would measure
    // its day, week and month from there.
    clock.setNowUtc(now);

    QPointer<frmCounters> dialog = openCounters();
    ASSERT_NE(dialog, nullptr);

    const auto text = [&](const char *name) {
        const QLabel *label = named<QLabel>(dialog, name);
        return label ? label->text() : u"(missing)"_s;
    };
    // Two of the day's three checks were up, 66.7 %; with the older failure it is two of four,
    // 50.0 %. QLocale supplies the decimal sign, so the expected text follows the machine's
    // locale.
    EXPECT_EQ(text("lblUptimeDay"), QLocale().toString(66.7, 'f', 1) + u" %"_s);
    EXPECT_EQ(text("lblUptimeWeek"), QLocale().toString(50.0, 'f', 1) + u" %"_s);
    EXPECT_EQ(text("lblUptimeMonth"), QLocale().toString(50.0, 'f', 1) + u" %"_s);
    // Only the answered checks count: (120 + 80) / 2 = 100, and the 95th percentile of the two is
    // the larger.
    EXPECT_EQ(text("lblResponseTime"), u"average 100 ms, 95th percentile 120 ms"_s);
    const ResponseChart *chart = named<ResponseChart>(dialog, "responseChart");
    ASSERT_NE(chart, nullptr);
    // The last 24 hours' checks began three hours ago: the chart spans them.
    EXPECT_EQ(chart->spanSeconds(), 3 * 3600);
    // Points are seconds since the first check in the span, then milliseconds. The check one hour
    // ago lies at 3 h - 1 h = 2 * 3600, and the failure between the two starts a new run.
    EXPECT_EQ(chart->responseLine(), (QList<QList<QPointF>>{{{0, 120}}, {{2 * 3600, 80}}}))
        << "broken where the check of two hours ago got no answer";
    EXPECT_EQ(chart->downMarks(), QList<qreal>{3600});
    // The scale ends above the highest time, 120, not on it.
    EXPECT_EQ(chart->scaleMs(), 200);
}

// The dialog says whose history it shows: the site's address.
TEST_F(CountersTest, NamesItsSite)
{
    QPointer<frmCounters> dialog = openCounters();
    ASSERT_NE(dialog, nullptr);
    const QLabel *site = named<QLabel>(dialog, "lblHistorySite");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->text(), u"http://shop.example/"_s);
}

// The chart shows the last 1 hour, 6 hours, 24 hours (at first) or 7 days, as
// chosen, each from the site's first check in it on; the week one point an
// hour.
TEST_F(CountersTest, TheChartSpansTheChosenTimeFromItsFirstCheck)
{
    changeSettings(store(), [&](Settings &values) { values.logChecks = true; });
    const QDateTime now = clock.nowUtc();
    for (const qint64 minutesAgo : {3 * 24 * 60, 5 * 60, 50, 40}) {
        clock.setNowUtc(now.addSecs(-60 * minutesAgo));
        store().writeLog(shown, u"http://shop.example/"_s, true, 0, QString(), QString(),
            {100, 200, std::nullopt});
    }
    clock.setNowUtc(now);
    QPointer<frmCounters> dialog = openCounters();
    ASSERT_NE(dialog, nullptr);
    auto *span = named<QComboBox>(dialog, "cboSpan");
    ASSERT_NE(span, nullptr);
    QStringList choices;
    for (int i = 0; i < span->count(); ++i)
        choices << span->itemText(i);
    EXPECT_EQ(choices, (QStringList{u"1 hour"_s, u"6 hours"_s, u"24 hours"_s, u"7 days"_s}));
    EXPECT_EQ(span->currentText(), u"24 hours"_s);
    const ResponseChart *chart = named<ResponseChart>(dialog, "responseChart");
    // The check three days ago is outside 24 hours, so the span starts at the one five hours ago
    // and holds three points.
    EXPECT_EQ(chart->spanSeconds(), 5 * 3600);
    EXPECT_EQ(chart->responsePoints().size(), 3);

    span->setCurrentText(u"1 hour"_s);
    // Read straight after the choice, so the chart has to be refilled within setCurrentText. Only
    // the checks 50 and 40 minutes ago remain.
    EXPECT_EQ(chart->spanSeconds(), 50 * 60);
    EXPECT_EQ(chart->responsePoints().size(), 2);

    span->setCurrentText(u"7 days"_s);
    EXPECT_EQ(chart->responsePoints().size(), 3) << "one point an hour";
    // A point that stands for an hour need not sit at its check's exact time, hence the hour of
    // leeway either way.
    EXPECT_GE(chart->spanSeconds(), 3 * 24 * 3600 - 3600);
    EXPECT_LE(chart->spanSeconds(), 3 * 24 * 3600 + 3600);
}

// The fixture has counted checks for this site but logged none, so "no data" also shows that these
// figures come from the log and not from the counters.
TEST_F(CountersTest, ASiteWithoutLoggedChecksShowsNoData)
{
    QPointer<frmCounters> dialog = openCounters();
    ASSERT_NE(dialog, nullptr);

    for (const char *name : {"lblUptimeDay", "lblUptimeWeek", "lblUptimeMonth", "lblResponseTime"})
        EXPECT_EQ(named<QLabel>(dialog, name)->text(), u"no data"_s) << name;
    EXPECT_TRUE(named<ResponseChart>(dialog, "responseChart")->responsePoints().isEmpty());
}

} // namespace
} // namespace sentrel::test
