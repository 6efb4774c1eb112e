// The bundled manual against the README: every section of the README that a
// user reads has its counterpart in the manual, a heading whose id is the
// README heading's anchor (as GitHub makes it, so "Where the data lives" is
// #where-the-data-lives). The manual's own links lead to its headings.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// README sections about building and developing Sentrel, which the user's
// manual leaves out.
const QStringList buildingSections = {u"Dependencies"_s, u"Benchmarks"_s, u"Development"_s};

QString readText(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path;
    return QString::fromUtf8(file.readAll());
}

// The "##" and "###" headings of a Markdown text, outside its code blocks.
QStringList sectionHeadings(const QString &markdown)
{
    static const QRegularExpression heading(u"^#{2,3} +(.+?) *$"_s);
    QStringList headings;
    bool inCode = false;
    for (const QString &line : markdown.split(u'\n')) {
        if (line.trimmed().startsWith(u"```"_s))
            inCode = !inCode;
        else if (const QRegularExpressionMatch match = heading.match(line);
                 !inCode && match.hasMatch())
            headings << match.captured(1);
    }
    return headings;
}

// The anchor GitHub gives a heading: lower case, punctuation dropped, blanks
// become hyphens.
QString anchorOf(const QString &heading)
{
    static const QRegularExpression punctuation(
        u"[^\\w\\- ]"_s, QRegularExpression::UseUnicodePropertiesOption);
    return heading.toLower().remove(punctuation).replace(u' ', u'-');
}

QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

QStringList manualHeadingIds(const QString &html)
{
    return captures(html, u"<h[1-6]\\b[^>]*\\bid=\"([^\"]+)\""_s);
}

TEST(ManualTest, AnchorsAreMadeAsGitHubMakesThem)
{
    EXPECT_EQ(anchorOf(u"Where the data lives"_s), u"where-the-data-lives"_s);
    EXPECT_EQ(anchorOf(u"Trust... and `--check-now`"_s), u"trust-and---check-now"_s);
    EXPECT_EQ(anchorOf(u"Pages that change by design"_s), u"pages-that-change-by-design"_s);
}

TEST(ManualTest, EveryReadmeSectionHasAHeadingInTheManual)
{
    const QStringList ids = manualHeadingIds(readText(SENTREL_MANUAL));
    const QStringList readme = sectionHeadings(readText(SENTREL_README));
    ASSERT_FALSE(readme.isEmpty());
    for (const QString &section : readme) {
        if (buildingSections.contains(section))
            continue;
        EXPECT_TRUE(ids.contains(anchorOf(section)))
            << "the README section \"" << section.toStdString() << "\" has no heading with id=\""
            << anchorOf(section).toStdString() << "\" in the manual";
    }
}

TEST(ManualTest, TheSectionsItLeavesOutAreReadmeSections)
{
    const QStringList readme = sectionHeadings(readText(SENTREL_README));
    for (const QString &section : buildingSections)
        EXPECT_TRUE(readme.contains(section))
            << "\"" << section.toStdString() << "\" is no longer a section of the README";
}

TEST(ManualTest, EveryLinkWithinTheManualLeadsToOneHeading)
{
    const QString manual = readText(SENTREL_MANUAL);
    const QStringList ids = captures(manual, u"\\bid=\"([^\"]+)\""_s);
    for (const QString &id : ids)
        EXPECT_EQ(ids.count(id), 1) << "id=\"" << id.toStdString() << "\" is used more than once";
    const QStringList headingIds = manualHeadingIds(manual);
    for (const QString &target : captures(manual, u"href=\"#([^\"]*)\""_s))
        EXPECT_TRUE(headingIds.contains(target))
            << "the link to #" << target.toStdString() << " leads to no heading";
}

} // namespace
} // namespace sentrel::test
