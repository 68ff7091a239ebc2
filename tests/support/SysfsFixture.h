#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace spanwell::testing {

// Lays out block devices below a fixture root the way the kernel does: each
// device a folder under /sys/devices/<bus path>/block/, reached through
// relative links in /sys/class/block, /sys/block and /sys/dev/block, with a
// node in /dev.
class SysfsFixture {
public:
    explicit SysfsFixture(std::string root);

    struct Disk {
        std::string busPath;  // below /sys/devices, such as "pci0000:00/0000:00:1d.0/nvme/nvme0"
        std::string name;     // "nvme0n1"
        unsigned major = 0;
        unsigned minor = 0;
        std::string sectors = "0";              // the "size" file as written
        std::optional<std::string> rotational;  // queue/rotational, absent when nothing
        // Files of the "device" folder (model, serial, type); no folder when absent.
        std::optional<std::map<std::string, std::string>> device = std::map<std::string, std::string>{};
        std::map<std::string, std::string> files;  // more files of the disk folder ("serial")
    };
    void addDisk(const Disk& disk);
    void addPartition(const std::string& disk, const std::string& name, unsigned major, unsigned minor);
    // A device-mapper device ("dm-0") over `slaves`, with /dev/mapper/<mapperName> linking to it.
    void addMapper(const std::string& name, unsigned major, unsigned minor, const std::vector<std::string>& slaves,
                   const std::string& mapperName);
    // /dev/disk/by-label/<escapedLabel> linking to the node of `device`.
    void addLabel(const std::string& escapedLabel, const std::string& device);
    void setMountInfo(const std::string& text);

    const std::string& root() const { return root_; }

private:
    void linkDevice(const std::string& name, const std::string& folder, unsigned major, unsigned minor);

    std::string root_;
    std::map<std::string, std::string> folders_;  // device name → its folder below the root
};

// Disks as a laptop, a desktop and a virtual machine show them.
SysfsFixture::Disk nvmeDisk();    // nvme0n1 259:0, solid state, "Samsung SSD 980 PRO 1TB"
SysfsFixture::Disk sataDisk();    // sda 8:0 on ata1, spinning, "WDC WD40EFRX-68N"
SysfsFixture::Disk usbDisk();     // sdb 8:16 behind a USB bridge
SysfsFixture::Disk virtioDisk();  // vda 254:0, serial in the disk folder, no model
SysfsFixture::Disk sdCardDisk();  // mmcblk0 179:0 in an internal SD card reader

// A relative symbolic link at `link` to `target` (both absolute), parents created.
void linkFixture(const std::string& target, const std::string& link);

}  // namespace spanwell::testing
