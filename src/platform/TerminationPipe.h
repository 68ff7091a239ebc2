#pragma once

namespace spanwell {

// SIGTERM, SIGINT and SIGHUP, caught: instead of ending the process at once
// (in the middle of removing a folder, say), each writes its number to a
// pipe, so that the program's own loop hears it and ends its work the way it
// always ends. The first call installs the handlers and returns the pipe's
// read end (non-blocking, closed on exec); later calls return the same end.
// -1 when no pipe could be made: the signals are then left as they were.
int catchTerminationSignals();

// Reads what the pipe `fd` holds: the number of the last signal caught, or 0
// when none came since the last reading.
int takeTerminationSignal(int fd);

}  // namespace spanwell
