// Report... in the main window: two dates and a format, the report made on a
// thread of its own into the reports directory and opened.
#include "main_window_fixture.h"

#include "report/period_report.h"
#include "ui/main_window/report_dialog.h"
#include "ui/widgets/clickable_label.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Drives the report window as a user does: each test opens it from the main window's link, sets or
// keeps the dates and clicks the make button. A finished report is announced by the reportMade
// signal, so the first test waits on a spy before it reads the file from the reports directory.
// The other two cover dates in the wrong order, where nothing may start, and a window closed
// straight after the click.
class ReportDialogTest : public MasterTest
{
protected:
    frmReport *openReport()
    {
        openShown();
        QTest::mouseClick(control<ClickableLabel>(window, "lblReportLink"), Qt::LeftButton);
        frmReport *dialog = newestWindow<frmReport>(window.get());
        // A window that is found but never exposed is recorded as a failure and still returned;
        // only a missing one gives null, so callers assert on the pointer.
        if (dialog && !QTest::qWaitForWindowExposed(dialog, waitMs))
            ADD_FAILURE() << "the report window never showed";
        return dialog;
    }

    QString reportPath(const QString &name) const
    {
        return QDir(dir.path()).filePath(u"reports/"_s + name);
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so the content checks fail on it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ReportDialogTest, MakesTheChosenDaysReportAndOpensIt)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    database().writeLog(id, u"http://shop.example/"_s, false, 2, u"Connection refused"_s, {});
    frmReport *dialog = openReport();
    ASSERT_NE(dialog, nullptr);
    auto *from = control<QDateEdit>(dialog, "tFrom");
    auto *to = control<QDateEdit>(dialog, "tTo");
    const QDate today = clock.nowUtc().toLocalTime().date();
    // With today at 10 March, the range offered is 1 to 10 March.
    EXPECT_EQ(from->date(), QDate(today.year(), today.month(), 1)) << "the month so far";
    EXPECT_EQ(to->date(), today);

    QSignalSpy made(dialog, &frmReport::reportMade);
    control<QPushButton>(dialog, "btnMake")->click();
    // The wait sees only signals that arrive during it; the size check accepts a report finished
    // before the wait began.
    ASSERT_TRUE(made.wait(waitMs) || made.size() == 1);
    const QString path = reportPath(periodReportFileName(from->date(), today, PeriodFormat::Html));
    EXPECT_EQ(made.first().at(0).toString(), path) << made.first().at(1).toString().toStdString();
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    const QByteArray page = contentOf(path);
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("http://shop.example/"));
    EXPECT_TRUE(control<QLabel>(dialog, "lblReport")->text().startsWith(u"Written to "_s));

    // The same days as CSV.
    control<QComboBox>(dialog, "cboFormat")->setCurrentIndex(1);
    control<QPushButton>(dialog, "btnMake")->click();
    // The spy still holds the HTML report's signal, so the CSV one is the second.
    ASSERT_TRUE(made.wait(waitMs) || made.size() == 2);
    const QString csv = reportPath(periodReportFileName(from->date(), today, PeriodFormat::Csv));
    const QByteArray header = QByteArray(periodCsvHeader) + "\r\n";
    EXPECT_TRUE(contentOf(csv).startsWith(header));
}

TEST_F(ReportDialogTest, RefusesAFirstDayAfterTheLast)
{
    frmReport *dialog = openReport();
    ASSERT_NE(dialog, nullptr);
    auto *to = control<QDateEdit>(dialog, "tTo");
    // One day past the last is the smallest range in the wrong order.
    control<QDateEdit>(dialog, "tFrom")->setDate(to->date().addDays(1));
    control<QPushButton>(dialog, "btnMake")->click();
    EXPECT_EQ(control<QLabel>(dialog, "lblReport")->text(),
        u"The first day comes after the last."_s);
    EXPECT_FALSE(dialog->isMaking());
    EXPECT_TRUE(system.urls.isEmpty());
    EXPECT_FALSE(QDir(dir.path()).exists(u"reports/period-"_s));
}

// Closing the window while the report is made waits for it, harmlessly.
TEST_F(ReportDialogTest, ClosingWhileMakingIsHarmless)
{
    frmReport *dialog = openReport();
    ASSERT_NE(dialog, nullptr);
    control<QPushButton>(dialog, "btnMake")->click();
    // No wait comes between click and close, so the report may still be in the making.
    dialog->close();
    processPendingEvents();
    EXPECT_EQ(newestWindow<frmReport>(window.get()), nullptr);
}

} // namespace
} // namespace sentrel::test
