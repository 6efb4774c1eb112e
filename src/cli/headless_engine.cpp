/*
 * Puts together a check engine with its alerts and reachability, and takes them apart again. Later
 * members use earlier ones, so the order in which they are declared is the order they must be
 * built in.
 */
#include "cli/headless_engine.h"

#include "alerts/alert_dispatch.h"
#include "alerts/alert_wiring.h"
#include "alerts/system_operations.h"
#include "engine/check_engine.h"
#include "engine/system_reachability.h"

namespace sentrel::cli {

HeadlessEngine::HeadlessEngine(m &store)
    : desktop(std::make_unique<DesktopOperations>()),
      alerts(std::make_unique<AlertDispatch>(store, *desktop)),
      reachability(std::make_unique<SystemReachability>()),
      engine(std::make_unique<CheckEngine>(store, newTransferSession()))
{
    sendAlertsThrough(*engine, *alerts);
    engine->setReachability(reachability.get());
}

HeadlessEngine::~HeadlessEngine()
{
    close();
}

void HeadlessEngine::close()
{
    // The engine goes first because it sends through the alerts. Resetting an empty pointer does
    // nothing, so the destructor can call close() again after an owner has.
    engine.reset();
    alerts.reset();
}

} // namespace sentrel::cli
