#pragma once

#include <memory>

namespace sentrel {
class AlertDispatch;
class CheckEngine;
class DesktopOperations;
class Reachability;
class m;
} // namespace sentrel

namespace sentrel::cli {

// The engine of the window's Start as the commands without a window run it:
// its alerts going out through the desktop's operations, and this machine's
// own outage told from a site's by the system's reachability.
struct HeadlessEngine
{
    explicit HeadlessEngine(m &store);
    ~HeadlessEngine();

    // Ends the engine, then the alerts (they use the network and the store):
    // an owner calls it first as it goes, since their signals and callbacks
    // reach its other members.
    void close();

    std::unique_ptr<DesktopOperations> desktop;
    std::unique_ptr<AlertDispatch> alerts;
    std::unique_ptr<Reachability> reachability;
    std::unique_ptr<CheckEngine> engine;
};

} // namespace sentrel::cli
