// Reading data.txt: which lines are ads, which is the settings line, and what
// spoils the whole file.
#include "ads/ad_data.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {

// GoogleTest finds this by argument-dependent lookup, which is why it stands outside the test
// namespace; failures then show both addresses of an entry.
void PrintTo(const AdEntry &entry, std::ostream *os)
{
    *os << '{' << entry.imageUrl.toStdString() << ", " << entry.linkUrl.toStdString() << '}';
}

namespace test {
namespace {

// The base address that parseAdData is expected to put before each picture name.
const QString ads = u"http://127.0.0.1:8080/coding/sentrel/ads/"_s;

// One text of data.txt with everything that must come out of it.
struct DataFileCase
{
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char *name;
    QString text;
    // The text after "$" exactly as written, blanks included, or the default "10,0,0,0,0,0" when
    // the line is missing or empty or the file fails.
    QString settings;
    // The first settings field as a number; 10 stands in when it does not fit, as 40000 does not
    // fit a qint16.
    qint16 interval;
    QList<AdEntry> entries;
};

// Prints the name alone, as a dump of the members would bury it.
void PrintTo(const DataFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class AdDataFileTest : public ::testing::TestWithParam<DataFileCase>
{
};

TEST_P(AdDataFileTest, ReadsTheAdsAndTheSettings)
{
    const DataFileCase c = GetParam();

    const AdList list = parseAdData(c.text, ads);

    EXPECT_EQ(list.settings, c.settings);
    // Reads the interval from the parsed settings, not the expected ones, so both steps are
    // checked in a row.
    EXPECT_EQ(adIntervalOf(list.settings), c.interval);
    EXPECT_EQ(list.entries, c.entries);
}

// Lines end at CR LF only. With bare line feeds the whole text is one line, so a leading "$" takes
// all of it as settings, and a leading "#" makes one ad whose link runs on to the second comma.
// The marker must be the line's first character: " #c.jpg" is no ad. An empty link is allowed as
// long as its comma is there, while a line without a comma empties the list and brings back the
// default settings.
INSTANTIATE_TEST_SUITE_P(DataFiles, AdDataFileTest,
    ::testing::Values(
        DataFileCase{"TwoAdsAndSettings",
            u"$15,0,0,0,0,0\r\n#banner1.jpg,http://one.test/\r\n#banner2.gif,https://two.test/x\r\n"_s,
            u"15,0,0,0,0,0"_s, 15,
            {{ads + u"banner1.jpg"_s, u"http://one.test/"_s},
                {ads + u"banner2.gif"_s, u"https://two.test/x"_s}}},
        DataFileCase{"NoSettingsLine", u"#a.jpg,http://one.test/"_s, u"10,0,0,0,0,0"_s, 10,
            {{ads + u"a.jpg"_s, u"http://one.test/"_s}}},
        DataFileCase{"EmptyFile", QString(), u"10,0,0,0,0,0"_s, 10, {}},
        DataFileCase{"EmptySettingsLineCountsAsMissing", u"$\r\n#a.jpg,\r\n"_s, u"10,0,0,0,0,0"_s,
            10, {{ads + u"a.jpg"_s, QString()}}},
        DataFileCase{"TheLastOfSeveralSettingsLinesCounts",
            u"$15,0,0,0,0,0\r\n#a.jpg,http://one.test/\r\n$ 20,1,2 \r\n$30,0\r\n$ 25,0 \r\n"_s,
            u" 25,0 "_s, 25, {{ads + u"a.jpg"_s, u"http://one.test/"_s}}},
        DataFileCase{"CommentsEmptyLinesAndOtherLinesAreIgnored",
            u"~ our ads\r\n\r\n#a.jpg,http://one.test/\r\n~#b.jpg,http://two.test/\r\n\r\n"
            u" #c.jpg,http://three.test/\r\nd.jpg,http://four.test/\r\n#e.jpg,http://five.test/\r\n"_s,
            u"10,0,0,0,0,0"_s, 10,
            {{ads + u"a.jpg"_s, u"http://one.test/"_s},
                {ads + u"e.jpg"_s, u"http://five.test/"_s}}},
        DataFileCase{"BlanksAroundFieldsAreTrimmedAndFurtherFieldsIgnored",
            u"#  banner1.jpg , http://one.test/ \r\n#\tb.jpg\t,\thttp://two.test/\t, 3, more\r\n"_s,
            u"10,0,0,0,0,0"_s, 10,
            {{ads + u"banner1.jpg"_s, u"http://one.test/"_s},
                {ads + u"b.jpg"_s, u"http://two.test/"_s}}},
        DataFileCase{"ALineOfOneFieldFailsTheWholeFile",
            u"$15,0,0,0,0,0\r\n#a.jpg,http://one.test/\r\n#lonely.jpg\r\n#c.jpg,http://three.test/\r\n"_s,
            u"10,0,0,0,0,0"_s, 10, {}},
        DataFileCase{"BareLineFeedsMakeOneSettingsLine",
            u"$15,0,0,0,0,0\n#a.jpg,http://one.test/\n#b.jpg,http://two.test/\n"_s,
            u"15,0,0,0,0,0\n#a.jpg,http://one.test/\n#b.jpg,http://two.test/\n"_s, 15, {}},
        DataFileCase{"BareLineFeedsMakeOneAdLine",
            u"#a.jpg,http://one.test/\n#b.jpg,http://two.test/\n"_s, u"10,0,0,0,0,0"_s, 10,
            {{ads + u"a.jpg"_s, u"http://one.test/\n#b.jpg"_s}}},
        DataFileCase{"ASettingsFieldThatIsNoNumberCountsAsTen", u"$fast,0,0,0,0,0\r\n"_s,
            u"fast,0,0,0,0,0"_s, 10, {}},
        DataFileCase{"AnEmptyFirstSettingsFieldCountsAsTen", u"$,5\r\n"_s, u",5"_s, 10, {}},
        DataFileCase{"AFractionCountsAsTen", u"$2.5,0\r\n"_s, u"2.5,0"_s, 10, {}},
        DataFileCase{"ANumberTooLargeCountsAsTen", u"$40000\r\n"_s, u"40000"_s, 10, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace test
} // namespace sentrel
