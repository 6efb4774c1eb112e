/*
 * Builds three pairs of thin frames and copies the six colours that RunLights computes onto them
 * by index. A state change repaints the bars and then renames the lights for a screen reader,
 * while a blink step only repaints. The constructor does neither, so the bars have no light
 * colours and the lights no accessible names until the first show.
 */
#include "ui/main_window/run_lights_view.h"

#include <QBoxLayout>
#include <QFrame>

namespace sentrel {

namespace {

struct Light
{
    const char *name;
    RunState litIn; // the run state that lights it
    const char *description;
};

// The order must match RunLights, which counts red, yellow, green from 0; the position also
// numbers the object names.
constexpr Light lights[3] = {
    {"Red light", RunState::stop, "Lit while monitoring is off"},
    {"Yellow light", RunState::pause, "Lit while monitoring waits for the next site to fall due"},
    {"Green light", RunState::start, "Lit while a check pass runs"},
};

QFrame *lightBar(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setFixedSize(113, 4);
    // Without this a plain frame would not fill itself with the Window colour that paint sets.
    bar->setAutoFillBackground(true);
    return bar;
}

} // namespace

RunLightsView::RunLightsView(QWidget &parent, QBoxLayout &column) : QObject(&parent)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int light = 0; light < 3; ++light) {
        m_lights[light] = new QWidget(&parent);
        m_lights[light]->setObjectName(QStringLiteral("indicator%1").arg(light + 1));
        auto *pair = new QVBoxLayout(m_lights[light]);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(1);
        for (int element = 0; element < 2; ++element) {
            // The same numbering as RunLights::Bars: the yellow light, 1, owns bars 2 and 3.
            m_indicators[light * 2 + element] = lightBar(m_lights[light]);
            pair->addWidget(m_indicators[light * 2 + element]);
        }
        row->addWidget(m_lights[light]);
        row->addSpacing(12);

        const QString description = QLatin1String(lights[light].description);
        m_lights[light]->setAccessibleDescription(description);
        // Joined as one phrase, for instance "Red light: lit while monitoring is off".
        m_lights[light]->setToolTip(QLatin1String(lights[light].name) + QStringLiteral(": ")
            + description.left(1).toLower() + description.mid(1));
    }
    row->addStretch();
    column.addLayout(row);
}

void RunLightsView::show(RunState state)
{
    m_runLights.show(state);
    paint();
    describe(state);
}

void RunLightsView::blinkStep()
{
    m_runLights.blinkStep();
    paint();
}

void RunLightsView::paint()
{
    const RunLights::Bars &bars = m_runLights.bars();
    for (size_t i = 0; i < bars.size(); ++i) {
        QPalette palette = m_indicators[i]->palette();
        palette.setColor(QPalette::Window, bars[i]);
        m_indicators[i]->setPalette(palette);
    }
}

void RunLightsView::describe(RunState state)
{
    // Said only when it changes, not at every blink.
    for (int light = 0; light < 3; ++light) {
        const QString name = QLatin1String(lights[light].name)
            + (state == lights[light].litIn ? QStringLiteral(": on") : QStringLiteral(": off"));
        if (m_lights[light]->accessibleName() != name)
            m_lights[light]->setAccessibleName(name);
    }
}

} // namespace sentrel
