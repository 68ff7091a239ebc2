#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "model/ScanRecords.h"
#include "services/SystemSample.h"

namespace spanwell {

// What the storage health screen shows, from the scanned volume and device,
// the plan's bytes and the live sample. Texts are ready to show.

// Below this share of free space the screen warns; below the second the
// narrative says the disk is nearly full.
inline constexpr double lowSpacePercent = 15;
inline constexpr double nearlyFullPercent = 10;
// A daily write average means something from six hours of uptime.
inline constexpr double dailyAverageUptime = 21'600;
// The narrative projects the days to full only when fewer than this remain.
inline constexpr double projectionDays = 60;

struct StorageHealthInput {
    VolumeInfo volume;
    DeviceInfo device;
    int64_t reclaimableBytes = 0;
    double sizeScale = 1;
    SystemSample sample;
    Date now;
};

struct HealthFact {
    std::string label;  // localized
    std::string value;  // shown as it is
    std::string note;   // localized
    friend bool operator==(const HealthFact&, const HealthFact&) = default;
};

struct StorageHealth {
    double freePercent = 0;      // 0 when the volume's size is unknown
    int64_t usedBytes = 0;       // never below 0
    double usedFraction = 0;     // 0…1 for the gauge (may exceed 1 on damaged figures; the gauge caps it)
    double uptime = 0;           // seconds since boot
    std::optional<double> dailyWriteAverage;  // bytes per day, from six hours of uptime
    int64_t reclaimableEstimate = 0;
    bool lowSpace = false;

    std::string deviceCaption;   // "<model> · <interconnect>"
    std::string freePercentText; // "27.6"
    std::string usedText;        // "<used> used"
    std::string freeText;        // "<free> free"
    std::string narrative;
    std::vector<HealthFact> facts;  // six, in card order
    std::string bannerText;      // the low-space warning's body (empty unless lowSpace)
};

StorageHealth storageHealth(const StorageHealthInput& input);

// The sentences of the write narrative, joined.
std::string writeNarrative(const StorageHealth& health, const StorageHealthInput& input);

}  // namespace spanwell
