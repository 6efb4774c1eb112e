#pragma once

namespace sentrel {

class AlertDispatch;
class CheckEngine;

// Lets the engine's alerts go out through the dispatch: a down site's alerts,
// a recovery with how long the site was down, and certificate warnings. The
// window and the headless check share it; the dispatch must outlive the engine.
void sendAlertsThrough(CheckEngine &engine, AlertDispatch &alerts);

} // namespace sentrel
