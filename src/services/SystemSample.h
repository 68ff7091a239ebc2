#pragma once

#include <string>

#include "base/Date.h"

namespace spanwell {

// One reading of the machine's live figures.
struct SystemSample {
    double memoryPressure = 0;  // percent of physical memory in use, 0 to 100
    double swapUsed = 0;        // bytes
    double swapTotal = 0;       // bytes
    double physicalMemory = 0;  // bytes
    double cpuUsage = 0;        // percent busy since the previous reading, 0 to 100
    double readRate = 0;        // bytes per second read from internal disks since the previous reading
    double writeRate = 0;       // bytes per second written to them
    double bytesReadSinceBoot = 0;
    double bytesWrittenSinceBoot = 0;
    Date bootDate;

    // Every number 0 and the boot date `now`: what is shown before the first reading.
    static SystemSample zero(Date now = Date::now()) {
        SystemSample sample;
        sample.bootDate = now;
        return sample;
    }

    // The time since boot in days, hours and minutes, abbreviated, zero units
    // left out ("2d 5m" in English).
    std::string uptimeText(Date now = Date::now()) const;

    friend bool operator==(const SystemSample&, const SystemSample&) = default;
};

}  // namespace spanwell
