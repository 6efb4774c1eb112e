#include "ui/main_window/run_lights.h"

namespace sentrel {

void RunLights::show(RunState state)
{
    m_state = state;
    m_colours = dimColours;
    switch (state) {
    case RunState::start:
        m_colours[2] = QColor(0, 255, 0);
        break;
    case RunState::pause:
        m_colours[1] = QColor(255, 255, 0);
        break;
    case RunState::stop:
        m_colours[0] = QColor(255, 0, 0);
        break;
    }
    for (size_t light = 0; light < 3; ++light)
        m_bars[light * 2] = m_bars[light * 2 + 1] = m_colours[light];
}

void RunLights::blinkStep()
{
    // An unlit light has its unlit colour on both bars, so only the lit one moves.
    for (size_t light = 0; light < 3; ++light) {
        m_bars[light * 2] = m_blinkPhase ? dimColours[light] : m_colours[light];
        m_bars[light * 2 + 1] = m_blinkPhase ? m_colours[light] : dimColours[light];
    }
    m_blinkPhase = !m_blinkPhase;
}

} // namespace sentrel
