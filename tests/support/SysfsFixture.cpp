/*
 * Lays out a miniature sysfs and /dev tree below a root folder for block-device tests. addDisk,
 * addPartition and addMapper each go through linkDevice, which makes the device folder and its dev
 * file, links it from /sys/class/block and /sys/dev/block, makes the /dev node and records the
 * folder in folders_. Partitions and mappers look earlier devices up there, so a disk must be
 * added before its partitions and a slave before the mapper over it.
 */
#include "support/SysfsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace spanwell::testing {

// The link is relative to its own folder: target root/sys/devices/x with link root/sys/block/sda
// gives "../devices/x". create_symlink throws if the link already exists, so each link path can be
// made only once.
void linkFixture(const std::string& target, const std::string& link) {
    fs::path parent = fs::path(link).parent_path();
    fs::create_directories(parent);
    fs::create_symlink(fs::path(target).lexically_relative(parent), link);
}

SysfsFixture::Disk nvmeDisk() {
    return {"pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
            "nvme0n1",
            259,
            0,
            "1953525168",
            "0",
            std::map<std::string, std::string>{{"model", "Samsung SSD 980 PRO 1TB                 \n"},
                                               {"serial", "S5GXNF0R123456      \n"}},
            {}};
}

SysfsFixture::Disk sataDisk() {
    return {"pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0",
            "sda",
            8,
            0,
            "7814037168",
            "1",
            std::map<std::string, std::string>{{"model", "WDC WD40EFRX-68N\n"}, {"vendor", "ATA     \n"}},
            {}};
}

SysfsFixture::Disk usbDisk() {
    return {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", 8, 16, "62521344", "1",
            std::map<std::string, std::string>{{"model", "Extreme Pro     \n"}},  {}};
}

// The serial lives in the disk folder's own files, while the device folder holds only vendor.
SysfsFixture::Disk virtioDisk() {
    return {"pci0000:00/0000:00:02.0/virtio1",
            "vda",
            254,
            0,
            "536870912",
            "1",
            std::map<std::string, std::string>{{"vendor", "0x1af4\n"}},
            {{"serial", "1076632097845329\n"}}};
}

SysfsFixture::Disk sdCardDisk() {
    return {"platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa",
            "mmcblk0",
            179,
            0,
            "62333952",
            "0",
            std::map<std::string, std::string>{{"type", "SD\n"}, {"name", "SC64G\n"}},
            {}};
}

SysfsFixture::SysfsFixture(std::string root) : root_(std::move(root)) {
    fs::create_directories(root_ + "/sys/block");
    fs::create_directories(root_ + "/sys/class/block");
    fs::create_directories(root_ + "/sys/dev/block");
}

void SysfsFixture::linkDevice(const std::string& name, const std::string& folder, unsigned major, unsigned minor) {
    // Major 8 and minor 16 give "8:16", which is both the dev file's content and the name of the
    // /sys/dev/block link.
    std::string number = std::to_string(major) + ":" + std::to_string(minor);
    fs::create_directories(root_ + folder);
    writeTestFile(root_ + folder + "/dev", number + "\n");
    linkFixture(root_ + folder, root_ + "/sys/class/block/" + name);
    linkFixture(root_ + folder, root_ + "/sys/dev/block/" + number);
    writeFixtureFile(root_ + "/dev/" + name, "");
    folders_[name] = folder;
}

void SysfsFixture::addDisk(const Disk& disk) {
    std::string folder = "/sys/devices/" + disk.busPath + "/block/" + disk.name;
    linkDevice(disk.name, folder, disk.major, disk.minor);
    // Only whole disks and mappers get a /sys/block entry; partitions are reached through the
    // class and dev-number links alone.
    linkFixture(root_ + folder, root_ + "/sys/block/" + disk.name);
    writeTestFile(root_ + folder + "/size", disk.sectors + "\n");
    // Without rotational no queue/rotational file is made.
    if (disk.rotational) writeFixtureFile(root_ + folder + "/queue/rotational", *disk.rotational + "\n");
    if (disk.device) {
        // The kernel links "device" to the bus device above the block folder.
        std::string busDevice = root_ + "/sys/devices/" + disk.busPath;
        fs::create_directories(busDevice);
        for (const auto& [file, content] : *disk.device) writeTestFile(busDevice + "/" + file, content);
        // The link sits two folders below the bus device, so its relative target is "../..".
        linkFixture(busDevice, root_ + folder + "/device");
    }
    for (const auto& [file, content] : disk.files) writeFixtureFile(root_ + folder + "/" + file, content);
    // Disks get an empty slaves folder; a mapper's comes from its slave links instead.
    fs::create_directories(root_ + folder + "/slaves");
}

void SysfsFixture::addPartition(const std::string& disk, const std::string& name, unsigned major, unsigned minor) {
    // at() throws std::out_of_range for a disk never added; a partition such as sda1 nests inside
    // its disk's folder.
    std::string folder = folders_.at(disk) + "/" + name;
    linkDevice(name, folder, major, minor);
    writeTestFile(root_ + folder + "/partition", "1\n");
}

void SysfsFixture::addMapper(const std::string& name, unsigned major, unsigned minor,
                             const std::vector<std::string>& slaves, const std::string& mapperName) {
    std::string folder = "/sys/devices/virtual/block/" + name;
    linkDevice(name, folder, major, minor);
    linkFixture(root_ + folder, root_ + "/sys/block/" + name);
    // Each slave, disk or partition, must already be recorded in folders_.
    for (const auto& slave : slaves) linkFixture(root_ + folders_.at(slave), root_ + folder + "/slaves/" + slave);
    // From /dev/mapper the relative link resolves to "../<name>".
    linkFixture(root_ + "/dev/" + name, root_ + "/dev/mapper/" + mapperName);
}

void SysfsFixture::addLabel(const std::string& escapedLabel, const std::string& device) {
    // escapedLabel is used verbatim as the file name; the link target is "../../<device>".
    linkFixture(root_ + "/dev/" + device, root_ + "/dev/disk/by-label/" + escapedLabel);
}

void SysfsFixture::setMountInfo(const std::string& text) { writeFixtureFile(root_ + "/proc/self/mountinfo", text); }

}  // namespace spanwell::testing
