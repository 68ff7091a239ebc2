#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MountTable.h"

namespace spanwell {

// Every reader here takes the folder that holds /sys and /dev ("" for the
// running system) so that tests can point it at a fixture tree.

// How a disk is attached, as far as sysfs tells: the two facts the
// internal-device test reads. Each is absent when sysfs does not say.
struct ProtocolCharacteristics {
    std::optional<std::string> location;      // "Internal" or "External"
    std::optional<std::string> interconnect;  // "NVMe", "SATA", "USB", "Secure Digital", "Virtio", …

    friend bool operator==(const ProtocolCharacteristics&, const ProtocolCharacteristics&) = default;
};

// Facts of one whole disk ("nvme0n1", "sda").
struct DiskFacts {
    bool hasDevice = false;  // backed by hardware; loop, zram and device-mapper disks are not
    std::string model;       // blanks trimmed; empty when sysfs has none
    std::string serial;      // likewise
    int64_t capacity = 0;    // bytes: 512 × the sector count
    std::optional<bool> rotational;
    // Absent for a virtual disk, whose place no one can tell.
    std::optional<ProtocolCharacteristics> protocol;
};

// The block device ("sda1", "dm-0", "nvme0n1p2") holding a mounted file
// system: through its device number, else through its "/dev/…" source
// (btrfs reports a device number of its own). Nothing for network and
// memory file systems.
std::optional<std::string> blockDeviceOfMount(const std::string& root, const MountEntry& entry);

// The whole disks a block device lives on: a disk itself, a partition's disk,
// or every disk under a device-mapper or RAID device (LVM, LUKS), in order.
std::vector<std::string> wholeDisksOf(const std::string& root, const std::string& blockDevice);

// The whole disks of the system (/sys/block), sorted by name.
std::vector<std::string> listDisks(const std::string& root);

DiskFacts readDiskFacts(const std::string& root, const std::string& disk);

// The protocol of readDiskFacts alone: the other facts are not read (the
// serial number is a question to the disk itself).
std::optional<ProtocolCharacteristics> readDiskProtocol(const std::string& root, const std::string& disk);

// The file-system label udev found on a block device, or "" when it has none.
std::string fileSystemLabel(const std::string& root, const std::string& blockDevice);

}  // namespace spanwell
