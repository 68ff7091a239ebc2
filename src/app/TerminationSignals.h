#pragma once

#include <functional>

namespace spanwell {

// SIGTERM, SIGINT and SIGHUP call `quit` from the event loop of the main
// thread (the way quitting from the menu does, so that the application ends
// the way it always ends), instead of killing the process mid-step. Call
// after the application object exists; a later call replaces `quit`.
void quitOnTerminationSignals(std::function<void()> quit);

}  // namespace spanwell
