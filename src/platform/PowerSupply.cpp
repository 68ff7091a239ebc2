#include "platform/PowerSupply.h"

#include <fcntl.h>

#include <string_view>
#include <vector>

#include "base/TextPieces.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderNames.h"

namespace spanwell {

namespace {

// A supply's attribute with its blanks trimmed; "" when missing.
std::string attribute(const std::string& supply, std::string_view name) {
    auto text = readWholeFile(supply + "/" + std::string(name), 4096);
    return text ? std::string(trimmedText(*text, " \t\r\n")) : std::string();
}

// "Mains", and the USB kinds ("USB", and the older "USB_DCP", "USB_C", "USB_PD", …).
bool isExternalKind(std::string_view type) { return type == "Mains" || type.starts_with("USB"); }

}  // namespace

bool SysfsPowerSource::isOnExternalPower() {
    const std::string folder = root_ + "/sys/class/power_supply";
    std::vector<std::string> names;
    // The entries are links into /sys/devices, which are followed here.
    if (UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) readEntryNames(fd.get(), names);
    bool hasBattery = false;
    for (const std::string& name : names) {
        const std::string supply = folder + "/" + name;
        const std::string type = attribute(supply, "type");
        // "online" is 1, or 2 for a supply whose voltage can be chosen.
        const std::string online = attribute(supply, "online");
        if (isExternalKind(type) && !online.empty() && online != "0") return true;
        if (type == "Battery" && attribute(supply, "scope") != "Device") hasBattery = true;
    }
    return !hasBattery;
}

}  // namespace spanwell
