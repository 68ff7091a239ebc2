#pragma once

#include "platform/Date.h"

namespace spanwell {

// One reading of the machine's live figures. The zero sample (every number 0)
// stands for "not read yet".
struct SystemSample {
    double memoryPressure = 0;  // percent, 0…100
    double swapUsed = 0;        // bytes
    double swapTotal = 0;       // bytes
    double physicalMemory = 0;  // bytes
    double cpuUsage = 0;        // percent, 0…100
    double readRate = 0;        // bytes per second
    double writeRate = 0;       // bytes per second
    double bytesReadSinceBoot = 0;
    double bytesWrittenSinceBoot = 0;
    Date bootDate{};

    friend bool operator==(const SystemSample&, const SystemSample&) = default;
};

}  // namespace spanwell
