#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/BlockDevices.h"
#include "platform/Layout.h"
#include "services/ProcessRunner.h"

namespace spanwell {

// Shown for a device fact nothing reports.
inline constexpr std::string_view unknownDeviceFact = "\u2014";
// The SMART status when no tool reported a verdict, and when the report was cut short.
inline constexpr std::string_view unreportedSMARTStatus = "Not reported";
inline constexpr std::string_view unreadableSMARTStatus = "Unknown";

// Whether a device's SMART status is a verdict the drive gave: not one of
// the texts above, nor empty (a scan from before the device was read).
bool isSMARTVerdict(std::string_view status);

// The internal-device test: the place must be exactly "Internal", and an
// internal card reader ("Secure Digital") does not count.
bool isInternalInterconnect(const std::optional<ProtocolCharacteristics>& characteristics);

// The SMART verdict in a tool's report: the text after the last ":" of the
// first line that holds one of `markers`, blanks trimmed. "Not reported" when
// no line holds a marker, "Unknown" when that line carries no value after a
// label (a report cut short).
std::string smartVerdict(std::string_view report, const std::vector<std::string_view>& markers);

// The SMART verdict of the disk at `devicePath` ("/dev/nvme0n1"): from the
// layout's hardware-report tool where it has one, else from `smartctl -H`
// when that tool is executable and the device node readable; "Not reported"
// otherwise.
std::string readSMARTStatus(const Layout& layout, const std::string& devicePath,
                            std::chrono::milliseconds timeLimit = processTimeLimit);

// The internal storage device: the first internal hardware disk under the
// home folder's file system, else the first internal hardware disk of the
// system. The default record ("—" texts, capacity 0, isSSD true) when none qualifies.
DeviceInfo readDeviceInfo(const Layout& layout, std::chrono::milliseconds timeLimit = processTimeLimit);

}  // namespace spanwell
