/*
 * Reads CLOCK_BOOTTIME as nanoseconds since boot, and lends out one BootClock built on first use.
 */
#include "kit/Clock.h"

#include <time.h>

namespace spanwell {

Instant BootClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

const Clock& bootClock() {
    static const BootClock clock;
    return clock;
}

}  // namespace spanwell
