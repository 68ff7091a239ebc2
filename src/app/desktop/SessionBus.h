#pragma once

namespace spanwell {

// Where the session names no bus (DBUS_SESSION_BUS_ADDRESS unset or empty),
// the D-Bus library starts a bus of its own (through dbus-launch) at the
// first use of the session bus, by Qt as much as by the application, and
// that bus outlives the process. This names the one place the library
// looks at before starting one, the socket "bus" in the runtime folder: a
// session's bus there is still used, and where there is none nothing is
// started. Called before the application object is made; processes started
// from here inherit the address.
void keepToTheSessionsOwnBus();

}  // namespace spanwell
