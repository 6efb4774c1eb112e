// The one line of the monitoring-plugin convention: its status word and exit
// code, the sites it names and the figures after the bar.
#include "cli/nagios_summary.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::cli {
namespace {

// Feeds lists of checked sites to nagiosSummary and compares the whole output line and exit code
// with literal text. Each SummaryCase carries both input and expectation, so one test body serves
// the whole table, and a new case needs just a new row. The sites are shared constants, combined
// in different orders to show which parts of the line follow severity and which follow the input.
// A separate test covers nagiosUnknown, which takes a message instead of sites.
struct SummaryCase
{
    const char *name;
    QList<CheckedSite> sites;
    QString line;
    int exitCode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SummaryCase; without it a failure would print the raw bytes of the case.
void PrintTo(const SummaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class NagiosSummaryTest : public ::testing::TestWithParam<SummaryCase>
{
};

TEST_P(NagiosSummaryTest, SaysTheWorstStateFirstWithItsSites)
{
    const PluginOutput output = nagiosSummary(GetParam().sites);
    EXPECT_EQ(output.line, GetParam().line);
    EXPECT_EQ(output.exitCode, GetParam().exitCode);
}

// The last value is in milliseconds and is printed as seconds with three decimals: 123 becomes
// 0.123s.
const CheckedSite up1{1, u"https://a.example/"_s, SiteCondition::Up, 123};
const CheckedSite up2{2, u"https://b.example/"_s, SiteCondition::Up, 2500};
const CheckedSite failing3{3, u"http://user:pw@c.example/"_s, SiteCondition::Failing, std::nullopt};
// A raw bar in the address would start the figures too early, so the line has to show it as %7C.
const CheckedSite down4{4, u"http://d.example/a|b"_s, SiteCondition::Down, 40};
const CheckedSite down5{5, u"http://e.example/"_s, SiteCondition::Down, std::nullopt};
const CheckedSite maintained6{6, u"http://f.example/"_s, SiteCondition::Maintenance, 80};
const CheckedSite recovering7{7, u"http://h.example/"_s, SiteCondition::Recovering, 80};
const CheckedSite slow8{8, u"http://g.example/"_s, SiteCondition::Slow, 1500};

// Groups run from worst to mildest whatever the input order, while figures keep the input order:
// slow8 before recovering7 gives "1 recovering" first but 'site_8' first after the bar.
INSTANTIATE_TEST_SUITE_P(Passes, NagiosSummaryTest,
    ::testing::Values(
        SummaryCase{"AllUp", {up1, up2},
            u"SENTREL OK - 2 sites up | 'site_1'=0.123s;;;0 'site_2'=2.500s;;;0"_s, 0},
        SummaryCase{"OneUp", {up1}, u"SENTREL OK - 1 site up | 'site_1'=0.123s;;;0"_s, 0},
        SummaryCase{"NoSites", {}, u"SENTREL OK - 0 sites up"_s, 0},
        SummaryCase{"UnderMaintenanceCountsAsUp", {maintained6, up1},
            u"SENTREL OK - 2 sites up | 'site_6'=0.080s;;;0 'site_1'=0.123s;;;0"_s, 0},
        SummaryCase{"Failing", {up1, failing3},
            u"SENTREL WARNING - 1 failing: http://c.example/ | 'site_1'=0.123s;;;0"_s, 1},
        SummaryCase{"Down", {down4, up1, failing3, down5},
            u"SENTREL CRITICAL - 2 down: http://d.example/a%7Cb, http://e.example/; 1 failing: "
            "http://c.example/ | 'site_4'=0.040s;;;0 'site_1'=0.123s;;;0"_s,
            2},
        // Slow is up in the counters but warns; recovering counts as down.
        SummaryCase{"Slow", {up1, slow8},
            u"SENTREL WARNING - 1 slow: http://g.example/ | 'site_1'=0.123s;;;0 'site_8'=1.500s;;;0"_s,
            1},
        SummaryCase{"Recovering", {slow8, recovering7},
            u"SENTREL CRITICAL - 1 recovering: http://h.example/; 1 slow: http://g.example/ | "
            "'site_8'=1.500s;;;0 'site_7'=0.080s;;;0"_s,
            2},
        SummaryCase{"DownAndRecovering", {recovering7, down5},
            u"SENTREL CRITICAL - 1 down: http://e.example/; 1 recovering: http://h.example/ | "
            "'site_7'=0.080s;;;0"_s,
            2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NagiosSummaryTest, WhatKeptTheCheckFromRunningIsUnknown)
{
    // The message holds both characters that would break the single line: the line end must become
    // a blank and the bar a slash.
    const PluginOutput output = nagiosUnknown(u"Sentrel is already running\nwith | the data"_s);
    EXPECT_EQ(output.line, u"SENTREL UNKNOWN - Sentrel is already running with / the data"_s);
    EXPECT_EQ(output.exitCode, 3);
}

} // namespace
} // namespace sentrel::cli
