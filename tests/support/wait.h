#pragma once

#include <QTest>

namespace sentrel::test {

// The one bound for anything a test waits on: the network, a timer, a window
// or another process. Generous, since the suite runs under the sanitizers with
// every core busy; a test that passes waits only as long as it must.
inline constexpr int waitMs = 20000;

// A program started as a child process starts slowly under the sanitizers, and
// a whole run of it (start, a pass, exit) gets this much.
inline constexpr int programWaitMs = 3 * waitMs;

// Runs the event loop until predicate holds, for at most the given bound.
template <typename Predicate> bool waitUntil(Predicate predicate, int boundMs = waitMs)
{
    return QTest::qWaitFor(predicate, boundMs);
}

} // namespace sentrel::test
