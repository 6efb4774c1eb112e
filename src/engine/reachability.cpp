/*
 * Drops repeated states, so listeners hear only of real transitions.
 */
#include "engine/reachability.h"

namespace sentrel {

Reachability::Reachability(QObject *parent) : QObject(parent) { }

void Reachability::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a directly connected slot reads the new state.
    m_state = state;
    Q_EMIT changed(state);
}

} // namespace sentrel
