#include "ui/main_window/run_lights.h"

#include <gtest/gtest.h>

using namespace sentrel;

namespace {

const QColor dimRed(160, 0, 0), dimYellow(160, 160, 0), dimGreen(0, 160, 0);
const QColor red(255, 0, 0), yellow(255, 255, 0), green(0, 255, 0);

using Bars = RunLights::Bars;

struct LightsCase
{
    const char *name;
    RunState state;
    Bars shown; // both bars of the lit light bright
    Bars upper; // the first blink step: only the upper bar of the lit light bright
    Bars lower; // the second: only its lower bar
};

class RunLightsTest : public ::testing::TestWithParam<LightsCase>
{
};

// Each run state lights exactly its own light, and blinking moves the bright
// colour between that light's two bars while the others stay dim.
TEST_P(RunLightsTest, OneLightPerStateBlinksBetweenItsBars)
{
    RunLights lights;
    lights.show(GetParam().state);
    EXPECT_EQ(lights.state(), GetParam().state);
    EXPECT_EQ(lights.bars(), GetParam().shown);

    lights.blinkStep();
    EXPECT_EQ(lights.bars(), GetParam().upper);
    lights.blinkStep();
    EXPECT_EQ(lights.bars(), GetParam().lower);
    lights.blinkStep();
    EXPECT_EQ(lights.bars(), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(States, RunLightsTest,
    ::testing::Values(
        LightsCase{"Start", RunState::start, {dimRed, dimRed, dimYellow, dimYellow, green, green},
            {dimRed, dimRed, dimYellow, dimYellow, green, dimGreen},
            {dimRed, dimRed, dimYellow, dimYellow, dimGreen, green}},
        LightsCase{"Pause", RunState::pause, {dimRed, dimRed, yellow, yellow, dimGreen, dimGreen},
            {dimRed, dimRed, yellow, dimYellow, dimGreen, dimGreen},
            {dimRed, dimRed, dimYellow, yellow, dimGreen, dimGreen}},
        LightsCase{"Stop", RunState::stop, {red, red, dimYellow, dimYellow, dimGreen, dimGreen},
            {red, dimRed, dimYellow, dimYellow, dimGreen, dimGreen},
            {dimRed, red, dimYellow, dimYellow, dimGreen, dimGreen}}),
    [](const auto &info) { return std::string(info.param.name); });

// A new state shown while blinking starts again from both bars lit.
TEST(RunLightsChangeTest, ANewStateLightsBothItsBars)
{
    RunLights lights;
    lights.show(RunState::pause);
    lights.blinkStep();
    lights.show(RunState::start);
    EXPECT_EQ(lights.bars(), (Bars{dimRed, dimRed, dimYellow, dimYellow, green, green}));
}

} // namespace
