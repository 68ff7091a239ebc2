#pragma once

namespace spanwell {

// SIGTERM, SIGINT and SIGHUP end the event loop the way quitting does (the
// window closes, destructors run), instead of killing the process mid-step.
// Call once, after the application object exists.
void quitOnTerminationSignals();

}  // namespace spanwell
