// The three run-state lights: red while stopped, yellow while waiting, green
// while a pass runs; the lit one blinks between its two bars.
#include "engine/check_engine.h"

namespace sentrel {

// Sets which light is lit from the word for the run state and passes that word on. The new colours
// stay in m_indicatorColor, where blinkStep picks them up.
void CheckEngine::indicators(const QString &state)
{
    if (state == QLatin1String("start")) {
        m_indicatorColor[0] = rgb(160, 0, 0);
        m_indicatorColor[1] = rgb(160, 160, 0);
        m_indicatorColor[2] = rgb(0, 255, 0);
    } else if (state == QLatin1String("stop")) {
        m_indicatorColor[0] = rgb(255, 0, 0);
        m_indicatorColor[1] = rgb(160, 160, 0);
        m_indicatorColor[2] = rgb(0, 160, 0);
    } else if (state == QLatin1String("pause")) {
        m_indicatorColor[0] = rgb(160, 0, 0);
        m_indicatorColor[1] = rgb(255, 255, 0);
        m_indicatorColor[2] = rgb(0, 160, 0);
    } else {
        // For an unknown word each light takes its m_dimColor value, so blinkStep then sends two
        // equal bars and nothing blinks.
        for (int i = 0; i < 3; ++i)
            m_indicatorColor[i] = m_dimColor[i];
    }
    // Six values, two bars per light in the order of the lights: the layout blinkStep sends too.
    Q_EMIT lightsChanged({m_indicatorColor[0], m_indicatorColor[0], m_indicatorColor[1],
        m_indicatorColor[1], m_indicatorColor[2], m_indicatorColor[2]});
    Q_EMIT lightsStateChanged(state);
}

void CheckEngine::blinkStep()
{
    QList<quint32> bars;
    for (int i = 0; i < 3; ++i) {
        if (m_blinkPhase)
            bars << m_dimColor[i] << m_indicatorColor[i];
        else
            bars << m_indicatorColor[i] << m_dimColor[i];
    }
    // Flipped on each call, so the next one swaps the two bars.
    m_blinkPhase = !m_blinkPhase;
    Q_EMIT lightsChanged(bars);
}

} // namespace sentrel
