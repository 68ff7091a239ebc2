/*
 * Fallbacks for two hooks: with no device hook, the placeholder scan's device; with a missing or
 * empty computer name, the localized "This Mac".
 */
#include "scan/ScanServices.h"

#include "platform/Localization.h"

namespace spanwell {

DeviceInfo ScanServices::readDeviceInfo() const {
    if (deviceInfo) return deviceInfo();
    return ScanResult::empty().device;
}

std::string ScanServices::readComputerName() const {
    std::string name = computerName ? computerName() : std::string{};
    return name.empty() ? localized("This Mac") : name;
}

}  // namespace spanwell
