#pragma once

namespace sentrel {

// The program's run states, by the words it has always used for them: a check
// pass runs (start), monitoring waits for the next site to fall due (pause), or
// monitoring is off (stop). The window shows each on its three lights.
enum class RunState { start, pause, stop };

} // namespace sentrel
