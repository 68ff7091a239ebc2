/*
 * Reads block-device facts from sysfs and udev links, with `root` prepended to every path, so ""
 * reads the live system. A mount is tied to its block device by device number or by its /dev
 * source. wholeDisksOf follows a partition up to its disk and a stacked device down through its
 * slaves. readDiskFacts gathers model, serial, capacity, rotation and interconnect, and
 * fileSystemLabel searches the by-label links. Missing attributes give empty strings, zero or
 * nullopt, never errors.
 */
#include "platform/BlockDevices.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderNames.h"
#include "base/PathText.h"
#include "platform/Paths.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// Device-mapper and RAID devices stack; a loop in a damaged tree must end.
constexpr int maximumStackDepth = 8;

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string baseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Sorted; sysfs folders are links, which are followed here.
std::vector<std::string> folderEntries(const std::string& path) {
    // A folder that cannot be opened gives an empty list; sorting makes every caller's result
    // independent of the order the entries were read in.
    std::vector<std::string> names;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) readEntryNames(fd.get(), names);
    std::sort(names.begin(), names.end());
    return names;
}

// A sysfs attribute with its blanks trimmed; "" when missing.
std::string attribute(const std::string& path) {
    // A missing or unreadable attribute gives "", which callers treat as absent.
    auto text = readWholeFile(path, 4096);
    return text ? std::string(trimmedText(*text, " \t\r\n")) : std::string();
}

std::string diskFolder(const std::string& root, const std::string& name) { return root + "/sys/class/block/" + name; }

// True only when a digit follows the prefix, so "usb1" and "host0" match but "usbmisc" or "host"
// alone do not.
bool startsWithNumbered(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && text.size() > prefix.size() && text[prefix.size()] >= '0' &&
           text[prefix.size()] <= '9';
}

// The interconnect named by the bus folders on the way from the system
// root to the disk: the outermost bus that stands out wins, so a USB
// enclosure is "USB" although a SCSI host sits below it.
std::optional<ProtocolCharacteristics> protocolFromDevicePath(const std::string& root, const std::string& disk,
                                                              std::string_view devicePath) {
    auto parts = splitDroppingEmpty(devicePath, '/');
    // Devices under a "virtual" folder have no bus, so no protocol is reported for them.
    if (std::find(parts.begin(), parts.end(), "virtual") != parts.end()) return std::nullopt;
    auto any = [&](auto test) { return std::any_of(parts.begin(), parts.end(), test); };
    // The checks run in order and the first match wins: USB and FireWire come first so that they
    // mark the disk External, and a path matching nothing stays Internal with no interconnect.
    ProtocolCharacteristics protocol{"Internal", std::nullopt};
    if (any([](std::string_view p) { return startsWithNumbered(p, "usb"); })) {
        protocol = {"External", "USB"};
    } else if (any([](std::string_view p) { return startsWithNumbered(p, "fw"); })) {
        protocol = {"External", "FireWire"};
    } else if (disk.starts_with("nvme") || any([](std::string_view p) { return p == "nvme"; })) {
        protocol.interconnect = "NVMe";
    } else if (disk.starts_with("mmcblk") || any([](std::string_view p) { return p.starts_with("mmc_host"); })) {
        std::string type = attribute(diskFolder(root, disk) + "/device/type");
        // The card's own type attribute picks the name: "SD" gives Secure Digital, "MMC" gives
        // eMMC, and anything else, "" included, gives MMC.
        protocol.interconnect = type == "SD" ? "Secure Digital" : type == "MMC" ? "eMMC" : "MMC";
    } else if (any([](std::string_view p) { return startsWithNumbered(p, "ata"); })) {
        protocol.interconnect = "SATA";
    } else if (any([](std::string_view p) { return startsWithNumbered(p, "virtio"); })) {
        protocol.interconnect = "Virtio";
    } else if (any([](std::string_view p) { return p.starts_with("vbd-"); })) {
        protocol.interconnect = "Xen";
    } else if (any([](std::string_view p) { return p.starts_with("end_device-"); })) {
        protocol.interconnect = "SAS";
    } else if (any([](std::string_view p) { return startsWithNumbered(p, "host"); })) {
        protocol.interconnect = "SCSI";
    }
    return protocol;
}

int64_t sectorsToBytes(std::string_view text) {
    unsigned long long sectors = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sectors);
    // sysfs sizes count 512-byte sectors; text that is not wholly a number gives 0, so "2048"
    // gives 1048576 but "2048\n" would not (trimming happens in attribute()).
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    // Counts above INT64_MAX / 512 would overflow the multiply, so they clamp to INT64_MAX.
    if (sectors > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()) / 512)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(sectors * 512);
}

void collectDisks(const std::string& root, const std::string& name, int depth, std::vector<std::string>& disks) {
    // Names come from slaves folders, so any holding "/" or being "." or ".." are refused to keep
    // the path under /sys/class/block; depth ends loops in a damaged tree.
    if (depth > maximumStackDepth || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return;
    auto path = resolvedPath(diskFolder(root, name));
    if (!path) return;
    std::vector<std::string> found;
    // A partition's resolved folder lies inside its disk's, so .../block/sda/sda1 yields "sda".
    if (exists(*path + "/partition")) {
        found.push_back(baseName(parentFolder(*path)));
    } else if (auto slaves = folderEntries(*path + "/slaves"); !slaves.empty()) {
        // A stacked device is not itself a disk: only the disks under its members are collected.
        for (const auto& slave : slaves) collectDisks(root, slave, depth + 1, disks);
    } else {
        found.push_back(baseName(*path));
    }
    // Duplicates are dropped in first-found order, so a RAID over sda1 and sda2 yields "sda" once.
    for (auto& disk : found)
        if (std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(std::move(disk));
}

// udev writes unsafe bytes of a label as "\xNN".
std::string unescapeUdev(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Needs all four characters "\xNN"; "a\x20b" becomes "a b", while a short or non-hex
        // escape is copied as written.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
            if (error == std::errc() && end == text.data() + i + 4) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::optional<std::string> blockDeviceOfMount(const std::string& root, const MountEntry& entry) {
    // Major 0 has no block device behind it, so only a real device number is looked up by its
    // MAJ:MIN link.
    if (entry.major != 0) {
        std::string number = std::to_string(entry.major) + ":" + std::to_string(entry.minor);
        if (auto path = resolvedPath(root + "/sys/dev/block/" + number)) return baseName(*path);
    }
    // Fallback for a /dev source: links such as /dev/mapper names are resolved under root, and the
    // name is kept only if sysfs knows it as a block device.
    if (entry.source.starts_with("/dev/")) {
        if (auto node = resolvedPath(root + entry.source)) {
            std::string name = baseName(*node);
            if (exists(diskFolder(root, name))) return name;
        }
    }
    return std::nullopt;
}

std::vector<std::string> wholeDisksOf(const std::string& root, const std::string& blockDevice) {
    std::vector<std::string> disks;
    collectDisks(root, blockDevice, 0, disks);
    return disks;
}

std::vector<std::string> listDisks(const std::string& root) { return folderEntries(root + "/sys/block"); }

DiskFacts readDiskFacts(const std::string& root, const std::string& disk) {
    DiskFacts facts;
    std::string folder = diskFolder(root, disk);
    facts.hasDevice = exists(folder + "/device");
    facts.model = attribute(folder + "/device/model");
    if (facts.model.empty()) facts.model = attribute(folder + "/device/name");  // memory cards name themselves here
    facts.serial = attribute(folder + "/device/serial");
    if (facts.serial.empty()) facts.serial = attribute(folder + "/serial");
    facts.capacity = sectorsToBytes(attribute(folder + "/size"));
    std::string rotational = attribute(folder + "/queue/rotational");
    // Any value but "0" or "1" leaves rotational unset.
    if (rotational == "0" || rotational == "1") facts.rotational = rotational == "1";
    facts.protocol = readDiskProtocol(root, disk);
    return facts;
}

std::optional<ProtocolCharacteristics> readDiskProtocol(const std::string& root, const std::string& disk) {
    auto path = resolvedPath(diskFolder(root, disk));
    if (!path) return std::nullopt;
    // The resolved device path contains the resolved root, so that is what is stripped: root "/r"
    // linking to "/d/r" turns "/d/r/sys/devices/..." into "/sys/devices/...".
    std::string realRoot = root.empty() ? root : resolvedPath(root).value_or(root);
    std::string_view devicePath = *path;
    if (devicePath.starts_with(realRoot)) devicePath.remove_prefix(realRoot.size());
    return protocolFromDevicePath(root, disk, devicePath);
}

std::string fileSystemLabel(const std::string& root, const std::string& blockDevice) {
    std::string folder = root + "/dev/disk/by-label";
    // Sorted names make the answer stable when several labels point at the same device; the first
    // whose link resolves to it wins.
    for (const auto& name : folderEntries(folder)) {
        auto target = resolvedPath(folder + "/" + name);
        if (target && baseName(*target) == blockDevice) return unescapeUdev(name);
    }
    return {};
}

}  // namespace spanwell
