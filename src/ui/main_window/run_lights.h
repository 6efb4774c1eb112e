#pragma once

#include "engine/run_state.h"

#include <QColor>

#include <array>

namespace sentrel {

// The colours of the three run-state lights, red, yellow and green, each two
// thin bars: exactly one light is bright in each run state (green while a pass
// runs, yellow while monitoring waits, red while it is off), and the blink
// step moves the bright colour between its light's upper and lower bar.
class RunLights
{
public:
    // The six bars, top to bottom for each light: red, yellow, green.
    using Bars = std::array<QColor, 6>;

    // Lights the state's light on both its bars.
    void show(RunState state);
    // One half-second step of the blinking.
    void blinkStep();
    const Bars &bars() const { return m_bars; }
    RunState state() const { return m_state; }

private:
    RunState m_state = RunState::stop;
    std::array<QColor, 3> m_colours = dimColours; // each light's colour in this state
    Bars m_bars = {
        dimColours[0], dimColours[0], dimColours[1], dimColours[1], dimColours[2], dimColours[2]};
    bool m_blinkPhase = false;

    static constexpr std::array<QColor, 3> dimColours{
        QColor(160, 0, 0), QColor(160, 160, 0), QColor(0, 160, 0)};
};

} // namespace sentrel
