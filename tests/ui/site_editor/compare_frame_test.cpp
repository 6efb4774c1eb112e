// The site editor's compare frame: the mode, pattern and white space flag
// saved and loaded again, and an invalid regular expression refused with its
// reason and position, never stored.
#include "ui/dialog_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Sets the frame's controls as a user would.
void enterRule(QWidget *editor, const CompareRule &rule)
{
    auto *mode = control<QComboBox>(editor, "cboCompareMode");
    // The entry is found by the mode stored as its data, so the order and wording of the list do
    // not matter. A mode missing from the list would give index -1 and leave nothing selected.
    mode->setCurrentIndex(mode->findData(static_cast<int>(rule.mode)));
    control<QPlainTextEdit>(editor, "tComparePattern")->setPlainText(rule.pattern);
    control<QCheckBox>(editor, "cCompareTrim")->setChecked(rule.trim);
}

// storedMode is the word expected in the database column, kept apart from the enum so that a
// change of the stored form is noticed.
struct SavedCase
{
    const char *name;
    CompareRule rule;
    QString storedMode;
};

void PrintTo(const SavedCase &c, std::ostream *os)
{
    *os << c.name;
}

using SavedRuleTest = DialogTestWithParam<SavedCase>;

TEST_P(SavedRuleTest, IsStoredAndShownAgain)
{
    const SavedCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // Checked before anything is entered, because the Exact cases would otherwise not show whether
    // the default or the entered rule was saved.
    EXPECT_EQ(control<QComboBox>(editor, "cboCompareMode")->currentData().toInt(),
        static_cast<int>(CompareMode::Exact))
        << "a new site compares exactly";
    enterRule(editor, c.rule);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList());
    ASSERT_TRUE(editorGone());
    // Reads the columns by SQL instead of through store().site(), so a matching mistake in writing
    // and reading could not hide here. The editor must be gone first, as that shows OK has been
    // accepted.
    SqliteStatement row = store().connection().prepare(
        u"select compareMode, comparePattern, compareTrim from sites where idSite = ?"_s, {id});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), c.storedMode);
    EXPECT_EQ(row.text(1), c.rule.pattern);
    EXPECT_EQ(row.integer(2) != 0, c.rule.trim);

    // A second editor is opened on the same site to test the way back, from the stored row into
    // the controls.
    editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QComboBox>(editor, "cboCompareMode")->currentData().toInt(),
        static_cast<int>(c.rule.mode));
    EXPECT_EQ(control<QPlainTextEdit>(editor, "tComparePattern")->toPlainText(), c.rule.pattern);
    EXPECT_EQ(control<QCheckBox>(editor, "cCompareTrim")->isChecked(), c.rule.trim);
}

// The pattern box holds one entry per line, so the cases with a line break also prove that the
// break survives saving and loading. The two Exact cases differ only in the white space flag.
INSTANTIATE_TEST_SUITE_P(Modes, SavedRuleTest,
    ::testing::Values(SavedCase{"Exact", {}, u"exact"_s},
        SavedCase{"ExactTrimmed", {CompareMode::Exact, QString(), true}, u"exact"_s},
        SavedCase{"IgnoreTwoPatterns",
            {CompareMode::Ignore, u"^Generated at .*$\nvalue=\"[^\"]*\""_s, true}, u"ignore"_s},
        // Texts are no regular expressions: an open parenthesis is a text like any other.
        SavedCase{"ContainsTexts", {CompareMode::Contains, u"Open (today)\n!Error"_s, false},
            u"contains"_s},
        SavedCase{"Status", {CompareMode::Status, QString(), false}, u"status"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// The reason is written once and expected twice, behind one prefix in the hint and another in the
// message box.
struct InvalidCase
{
    const char *name;
    QString pattern;
    QString reason;
    int cursorLine; // from 0
    int cursorColumn; // from 0
};

void PrintTo(const InvalidCase &c, std::ostream *os)
{
    *os << c.name;
}

using InvalidPatternTest = DialogTestWithParam<InvalidCase>;

TEST_P(InvalidPatternTest, IsRefusedWithItsReasonAndPositionAndNeverStored)
{
    const InvalidCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    enterRule(editor, {CompareMode::Ignore, c.pattern, false});
    // No button has been clicked yet; changing the text is enough to bring up the hint.
    EXPECT_EQ(control<QLabel>(editor, "lblCompareHint")->text(),
        u"Not a valid regular expression: "_s + c.reason)
        << "said as it is typed";

    click(editor, u"OK"_s);
    EXPECT_EQ(
        messages(), QStringList{u"The pattern is not a valid regular expression: "_s + c.reason});
    EXPECT_TRUE(editor->isVisible()) << "the editor stays open";
    const QTextCursor cursor = control<QPlainTextEdit>(editor, "tComparePattern")->textCursor();
    EXPECT_EQ(cursor.blockNumber(), c.cursorLine);
    EXPECT_EQ(cursor.positionInBlock(), c.cursorColumn);
    // Mode and pattern are both read back, since a refused OK must not save a part of the rule
    // either.
    EXPECT_EQ(store().site(id)->compare.mode, CompareMode::Exact);
    EXPECT_EQ(store().site(id)->compare.pattern, QString());

    // Mended, it is saved.
    control<QPlainTextEdit>(editor, "tComparePattern")->setPlainText(u"^Generated at .*$"_s);
    click(editor, u"OK"_s);
    EXPECT_TRUE(editorGone());
    EXPECT_EQ(store().site(id)->compare.mode, CompareMode::Ignore);
}

INSTANTIATE_TEST_SUITE_P(Patterns, InvalidPatternTest,
    ::testing::Values(InvalidCase{"UnclosedGroup", u"^Generated (at .*$"_s,
                          u"line 1, position 19: missing closing parenthesis"_s, 0, 18},
        InvalidCase{"NothingToRepeatOnTheSecondLine", u"ok\n*x"_s,
            u"line 2, position 1: quantifier does not follow a repeatable item"_s, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A valid pattern that takes the regular expression engine past its limit on
// the site's page is named as it is typed; the site may still be saved with it.
TEST_F(DialogTest, APatternTooCostlyForTheSitesPageIsNamedInTheHint)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    // The last page holds a line of 40 letters a followed by "!". ^(a+)+$ can split those letters
    // into groups in 2 to the power of 39 ways, and each fails at the "!", which drives the engine
    // to its limit.
    store().testSite(id, u"<p>Open</p>\n"_s + u"a"_s.repeated(40) + u"!\n"_s, 0, QString(), 200);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *hint = control<QLabel>(editor, "lblCompareHint");

    // Of the two patterns the first is harmless, so the hint has to name the one at fault and not
    // the whole box.
    enterRule(editor, {CompareMode::Ignore, u"^<p>\n^(a+)+$"_s, false});
    EXPECT_TRUE(hint->text().startsWith(u"The pattern ^(a+)+$ is too costly for this page"_s))
        << hint->text().toStdString();
    // Without the nested repeat the same line matches directly, and the hint must drop its warning
    // as soon as the text changes.
    control<QPlainTextEdit>(editor, "tComparePattern")->setPlainText(u"^a+!$"_s);
    EXPECT_FALSE(hint->text().contains(u"too costly"_s)) << hint->text().toStdString();

    enterRule(editor, {CompareMode::Ignore, u"^(a+)+$"_s, false});
    click(editor, u"OK"_s);
    // Unlike an invalid pattern, a costly one brings no message on OK and is stored as entered.
    EXPECT_EQ(messages(), QStringList());
    EXPECT_TRUE(editorGone());
    EXPECT_EQ(store().site(id)->compare.pattern, u"^(a+)+$"_s);
}

} // namespace
} // namespace sentrel::test
