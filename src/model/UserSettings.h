#pragma once

#include <optional>
#include <string>

#include "model/RawValueEnum.h"
#include "model/ScanSchedule.h"
#include "platform/SettingsEntry.h"

namespace spanwell {

// An enumeration stored as its raw value; only the exact text names a case,
// anything else reads as the default.
template <RawValueEnum E>
struct EnumSetting {
    using Value = E;
    std::string_view key;
    E fallback;

    E decode(const std::optional<SettingValue>& stored) const {
        const std::string* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
        return text ? fromRawValue<E>(*text).value_or(fallback) : fallback;
    }
    SettingValue encode(E value) const { return std::string(rawValue(value)); }
};

// Every setting of the application, each with its key and its default; every
// reader and writer goes through these entries (Settings::get and put).
namespace setting {

// General.
inline constexpr EnumSetting<ScanSchedule> scanSchedule{"scanSchedule", ScanSchedule::daily};
inline constexpr BoolSetting scanOnLaunch{"scanOnLaunch", true};
inline constexpr BoolSetting liveSampling{"liveSampling", true};
inline constexpr BoolSetting analyticsEnabled{"analyticsEnabled", true};

// Automation and the rules of every cleanup.
inline constexpr BoolSetting autoClean{"autoClean", false};
// Decimal gigabytes of free space below which automatic cleaning starts.
inline constexpr NumberSetting autoCleanThresholdGB{"autoCleanThresholdGB", 15.0, 5.0, 100.0};
inline constexpr BoolSetting thinSnapshots{"thinSnapshots", false};
inline constexpr BoolSetting lowPriorityScan{"lowPriorityScan", true};
inline constexpr BoolSetting useTrash{"useTrash", true};
inline constexpr BoolSetting confirmLarge{"confirmLarge", true};
inline constexpr BoolSetting notifyAfter{"notifyAfter", true};

// The tray.
inline constexpr BoolSetting menuBarFreeSpace{"menuBarFreeSpace", true};
inline constexpr BoolSetting menuBarRate{"menuBarRate", true};
inline constexpr BoolSetting menuBarMemory{"menuBarMemory", true};

// Folders scans never enter, as the user wrote them ("~/…" allowed).
inline constexpr TextListSetting excludedPaths{"excludedPaths"};

// The folders the last full scan visited (the next scan's progress is measured against it).
inline constexpr CountSetting lastDirectoryCount{"lastDirectoryCount", 0};

// When the scheduler last started a full scan.
inline constexpr DateSetting lastScheduledScan{"lastScheduledScan"};

}  // namespace setting

}  // namespace spanwell
