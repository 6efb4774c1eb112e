// The counters dialog's evidence of failed checks and the content dialog's
// past versions: what they list, what choosing one shows, the difference
// windows they open, and a version made the reference again.
#include "ui/dialog_fixture.h"

#include "base/timestamp.h"
#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/difference_frame.h"
#include "ui/site_editor/difference_window.h"
#include "ui/site_editor/versions_frame.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Follows stored history from the store into the site editor's dialogs and on into the difference
// windows they open. The fixture stores one site with a two-line reference page and opens its
// editor. Tests that need history add failed checks or newer references to the store before they
// open the dialog, then choose rows or versions and read the newest difference window. The
// reference is the old side when evidence is compared, and it becomes a past version once another
// page replaces it.
class HistoryViewsTest : public DialogTest
{
protected:
    HistoryViewsTest()
    {
        id = addSite(u"http://shop.example/"_s);
        store().updateContentCompare(id, u"<p>open</p>\n<p>price 10</p>"_s);
        editor = openEditor(id);
        EXPECT_NE(editor, nullptr);
    }

    // Returns null when no such dialog opened, so callers assert on the result. A dialog that
    // never gets exposed is recorded as a failure but still returned; ADD_FAILURE is used because
    // FAIL cannot leave a function that returns a value.
    template <typename Dialog> Dialog *openFromEditor(const QString &button)
    {
        click(editor, button);
        Dialog *dialog = openedFrom<Dialog>(editor);
        if (dialog && !QTest::qWaitForWindowExposed(dialog, waitMs))
            ADD_FAILURE() << "the dialog never showed";
        return dialog;
    }

    // The lines of the difference window opened from dialog.
    QStringList differenceLines(QWidget *dialog)
    {
        // A test may compare more than once, so the newest window is the one to read. If there is
        // none, a telling line is returned, which makes the caller's comparison fail readably.
        frmDifference *difference = newestWindow<frmDifference>(dialog);
        if (!difference)
            return {u"no difference window"_s};
        // Each line starts with two characters: "- " for the old side only, "+ " for the new side
        // only, two spaces for both.
        return difference->frame()->tDifference()->toPlainText().split(u'\n');
    }

    // An empty text stands for a missing window, so the caller's comparison fails without
    // following a null pointer.
    QString verdictOf(QWidget *dialog)
    {
        frmDifference *difference = newestWindow<frmDifference>(dialog);
        return difference ? control<QLabel>(difference, "lblVerdict")->text() : QString();
    }

    qint16 id = 0;
    site *editor = nullptr;
};

TEST_F(HistoryViewsTest, TheEvidenceListShowsEachRowAndComparesItsPage)
{
    Evidence down;
    down.idSite = id;
    down.at = utcAt(u"2026-03-10 03:12:40"_s);
    down.httpStatus = 503;
    down.statusLine = u"HTTP/1.1 503 Service Unavailable"_s;
    // The cookie is stored already hidden, so the test shows only that the dialog passes the text
    // on as it is.
    down.headers = "Retry-After: 120\r\nSet-Cookie: [hidden]\r\n";
    down.body = "<p>closed</p>\n<p>price 10</p>";
    // More than the 29 bytes of body above (13 + 1 + 15), so the dialog has to report a page kept
    // only in part.
    down.bodyBytes = 70000;
    down.reason = u"content differs"_s;
    down.remoteAddress = u"192.0.2.7:443"_s;
    down.responseMs = 212;
    store().keepEvidence(down);
    // Status and body stay unset: no answer came. The list shows this as "none", and there is no
    // page to compare.
    Evidence refused;
    refused.idSite = id;
    refused.at = utcAt(u"2026-03-10 04:00:00"_s);
    refused.reason = u"Connection refused"_s;
    store().keepEvidence(refused);

    frmCounters *counters = openFromEditor<frmCounters>(u"Counters"_s);
    ASSERT_NE(counters, nullptr);
    auto *list = control<QTreeWidget>(counters, "lstEvidence");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Joins the four columns of a row: time, kind, status and reason.
    const auto row = [list](int index) {
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << list->topLevelItem(index)->text(column);
        return texts;
    };
    // The later check comes first, although it was stored last: 04:00 stands above 03:12.
    EXPECT_EQ(row(0),
        (QStringList{timestamp::toGeneralText(refused.at), u"failure"_s, u"none"_s,
            u"Connection refused"_s}));
    EXPECT_EQ(row(1),
        (QStringList{timestamp::toGeneralText(down.at), u"failure"_s, u"503"_s,
            u"content differs"_s}));
    auto *compare = control<QPushButton>(counters, "btnCompareEvidence");
    EXPECT_FALSE(compare->isEnabled()) << "nothing chosen";

    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_FALSE(compare->isEnabled()) << "no page came";
    list->setCurrentItem(list->topLevelItem(1));
    const QString shown = control<QPlainTextEdit>(counters, "tEvidence")->toPlainText();
    EXPECT_TRUE(shown.contains(u"Answered by 192.0.2.7:443 in 212 ms; the page has 70000 bytes,"
                               " of which the first 29 are kept\n"_s))
        << shown.toStdString();
    // The stored headers end in CR LF, but the box shows plain line feeds. A blank line parts the
    // headers from the body, as in the answer itself.
    EXPECT_TRUE(shown.endsWith(u"\n\nHTTP/1.1 503 Service Unavailable\nRetry-After: 120\n"
                               "Set-Cookie: [hidden]\n\n<p>closed</p>\n<p>price 10</p>"_s))
        << shown.toStdString();

    // A click on a disabled button does nothing, so the test stops here instead of failing later
    // on a missing window.
    ASSERT_TRUE(compare->isEnabled());
    compare->click();
    // Reference and evidence differ in the first line only; the price line is common and keeps its
    // blank prefix.
    EXPECT_EQ(differenceLines(counters),
        (QStringList{u"- <p>open</p>"_s, u"+ <p>closed</p>"_s, u"  <p>price 10</p>"_s}));
    EXPECT_EQ(verdictOf(counters), u"Down: content differs"_s);
}

TEST_F(HistoryViewsTest, TheCountersDialogSaysWhenNothingWasKept)
{
    frmCounters *counters = openFromEditor<frmCounters>(u"Counters"_s);
    ASSERT_NE(counters, nullptr);
    EXPECT_EQ(control<QTreeWidget>(counters, "lstEvidence")->topLevelItemCount(), 0);
    EXPECT_EQ(control<QPlainTextEdit>(counters, "tEvidence")->toPlainText(),
        u"No failed check has kept evidence yet."_s);
}

// Two versions compared; a version made the reference again after Yes, and
// shown in the box; No changes nothing.
TEST_F(HistoryViewsTest, TheContentDialogComparesVersionsAndRestoresOne)
{
    // A version is labelled with the time it was replaced, so the clock is set before each new
    // reference. Price 10 is replaced on the 11th and price 12 on the 12th; price 14 stays the
    // reference.
    clock.setNowUtc(utcAt(u"2026-03-11 09:00:00"_s));
    store().updateContentCompare(id, u"<p>open</p>\n<p>price 12</p>"_s);
    clock.setNowUtc(utcAt(u"2026-03-12 09:00:00"_s));
    store().updateContentCompare(id, u"<p>open</p>\n<p>price 14</p>"_s);
    // Makes price 15 the last fetched page, different from every reference, so a comparison with
    // it cannot be mistaken for another.
    store().testSite(id, u"<p>open</p>\n<p>price 15</p>"_s, 0, QString());

    frmContent *content = openFromEditor<frmContent>(u"Content"_s);
    ASSERT_NE(content, nullptr);
    auto *versions = control<QComboBox>(content, "cboVersion");
    auto *with = control<QComboBox>(content, "cboCompareWith");
    // Newest first: index 0 is price 12 and index 1 is price 10. The current reference, price 14,
    // is not among them.
    ASSERT_EQ(versions->count(), 2);
    EXPECT_EQ(versions->itemText(0),
        u"replaced "_s + timestamp::toGeneralText(utcAt(u"2026-03-12 09:00:00"_s)));
    // Two choices precede the versions, the first being the last fetched page. A version's index
    // here is therefore two higher than in the other box.
    EXPECT_EQ(with->count(), 4);

    // The older version against the newer one.
    versions->setCurrentIndex(1);
    // Index 2 is the newer version, price 12.
    with->setCurrentIndex(2);
    control<QPushButton>(content, "btnCompareVersion")->click();
    EXPECT_EQ(differenceLines(content),
        (QStringList{u"  <p>open</p>"_s, u"- <p>price 10</p>"_s, u"+ <p>price 12</p>"_s}));
    // The newer one against the page the last check fetched.
    versions->setCurrentIndex(0);
    with->setCurrentIndex(0);
    control<QPushButton>(content, "btnCompareVersion")->click();
    EXPECT_EQ(differenceLines(content),
        (QStringList{u"  <p>open</p>"_s, u"- <p>price 12</p>"_s, u"+ <p>price 15</p>"_s}));

    versions->setCurrentIndex(1);
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    MessageBox::setNextAnswers({false});
    control<QPushButton>(content, "btnRestoreVersion")->click();
    EXPECT_EQ(store().getContentCompare(id), u"<p>open</p>\n<p>price 14</p>"_s);

    MessageBox::setNextAnswers({true});
    control<QPushButton>(content, "btnRestoreVersion")->click();
    EXPECT_EQ(store().getContentCompare(id), u"<p>open</p>\n<p>price 10</p>"_s);
    EXPECT_EQ(control<QPlainTextEdit>(content, "tContent")->toPlainText(),
        u"<p>open</p>\n<p>price 10</p>"_s);
    // The count stays the same through an exchange: 12 and 10 before, 14 and 12 after.
    EXPECT_EQ(versions->count(), 2) << "the replaced reference is a version now, the restored not";
    // Only the start is compared, since the version's time follows it.
    EXPECT_TRUE(messages().last().startsWith(u"Make the version replaced "_s))
        << messages().last().toStdString();
}

// The fixture's reference has never been replaced, so there is no past version. The box then holds
// a "none yet" text instead of being blank.
TEST_F(HistoryViewsTest, WithoutVersionsTheChoicesAreOff)
{
    frmContent *content = openFromEditor<frmContent>(u"Content"_s);
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(control<QPushButton>(content, "btnCompareVersion")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(content, "btnRestoreVersion")->isEnabled());
    EXPECT_EQ(control<QComboBox>(content, "cboVersion")->currentText(), u"none yet"_s);
}

} // namespace
} // namespace sentrel::test
