/*
 * Reads the system's real-time clock and turns it into a Date.
 */
#include "base/Date.h"

#include <ctime>

namespace spanwell {

Date Date::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The nanoseconds become fractional seconds; fromUnix then moves the epoch, so Unix 978307200
    // gives 0.
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

}  // namespace spanwell
