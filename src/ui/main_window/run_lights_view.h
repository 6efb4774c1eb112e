#pragma once

#include "engine/run_state.h"
#include "ui/main_window/run_lights.h"

#include <QObject>

#include <array>

class QBoxLayout;
class QFrame;
class QWidget;

namespace sentrel {

// The three run-state lights `indicator1` to `indicator3` in a row, each two
// thin bars, coloured as RunLights says. A screen reader hears which light is
// lit; each light's tooltip says what it means.
class RunLightsView : public QObject
{
public:
    // The lights, controls of parent's, in a row at the end of column.
    RunLightsView(QWidget &parent, QBoxLayout &column);

    // indicators: lights the state's light.
    void show(RunState state);
    // One half-second step of the blinking.
    void blinkStep();

private:
    void paint();
    void describe(RunState state);

    RunLights m_runLights;
    std::array<QFrame *, 6> m_indicators{};
    std::array<QWidget *, 3> m_lights{}; // indicator1 to indicator3, each holding two bars
};

} // namespace sentrel
