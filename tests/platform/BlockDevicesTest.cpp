/*
 * Tests for reading disk facts, stacks, mounts, labels and the disk list from a fake sysfs tree
 * built under a temporary folder. Every call takes the fixture's root, so nothing reads the real
 * machine. Machine builds one shared layout of disks, partitions, stacked mapper devices and
 * labels. The tests walk it with case tables, each row traced by name, and check both the expected
 * values and the empty results for missing, damaged or looping input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/BlockDevices.h"
#include "support/FileFixtures.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::SysfsFixture;
using spanwell::testing::TemporaryFolder;
namespace fx = spanwell::testing;

namespace {

// A desktop with an NVMe disk (LUKS with LVM on its second partition), a SATA
// disk, a USB stick, an SD card, an eMMC module, a virtio disk and a loop device.
struct Machine {
    TemporaryFolder folder;
    SysfsFixture sys{folder.path()};

    Machine() {
        sys.addDisk(fx::nvmeDisk());
        sys.addPartition("nvme0n1", "nvme0n1p1", 259, 1);
        sys.addPartition("nvme0n1", "nvme0n1p2", 259, 2);
        sys.addDisk(fx::sataDisk());
        sys.addPartition("sda", "sda2", 8, 2);
        sys.addDisk(fx::usbDisk());
        sys.addPartition("sdb", "sdb1", 8, 17);
        sys.addDisk(fx::virtioDisk());
        sys.addDisk(fx::sdCardDisk());
        auto emmc = fx::sdCardDisk();
        // The eMMC module reuses the SD card fixture under its own bus path, name and minor. Its
        // device type "MMC" is what makes the protocol eMMC instead of Secure Digital. The
        // trailing newlines stand for attribute file contents, and the expected model comes back
        // without them.
        emmc.busPath = "platform/fe330000.mmc/mmc_host/mmc1/mmc1:0001";
        emmc.name = "mmcblk1";
        emmc.minor = 8;
        emmc.device = {{{"type", "MMC\n"}, {"name", "DG4008\n"}}};
        sys.addDisk(emmc);
        // A loop disk on the virtual bus with no device entry. The facts test expects 2048 * 512
        // bytes, rotational, no device and no protocol for it.
        sys.addDisk({"virtual", "loop0", 7, 0, "2048", "1", std::nullopt, {}});
        // dm-0 sits on the second NVMe partition, dm-1 sits on dm-0, and dm-2 spans partitions of
        // two different disks. So wholeDisksOf must follow chains of mapper devices and may return
        // more than one disk.
        sys.addMapper("dm-0", 253, 0, {"nvme0n1p2"}, "cryptdata");
        sys.addMapper("dm-1", 253, 1, {"dm-0"}, "vg-home");
        sys.addMapper("dm-2", 253, 2, {"sda2", "sdb1"}, "vg-span");
        // The label link name is escaped, and fileSystemLabel is expected to return it decoded as
        // "My Stick".
        sys.addLabel("My\\x20Stick", "sdb1");
        sys.addLabel("home", "dm-1");
    }
    const std::string& root() const { return folder.path(); }
};

// Only the device numbers, the source and the type vary between the mount cases; root and mount
// point are fixed.
MountEntry mountOf(unsigned major, unsigned minor, std::string source, std::string type = "ext4") {
    MountEntry entry;
    entry.major = major;
    entry.minor = minor;
    entry.root = "/";
    entry.mountPoint = "/mnt";
    entry.type = std::move(type);
    entry.source = std::move(source);
    return entry;
}

}  // namespace

TEST(BlockDevices, FactsOfEachKindOfDisk) {
    Machine m;
    using PC = ProtocolCharacteristics;
    struct Case {
        const char* disk;
        bool hasDevice;
        std::string model;
        std::string serial;
        int64_t capacity;
        std::optional<bool> rotational;
        std::optional<PC> protocol;
    } cases[] = {
        {"nvme0n1", true, "Samsung SSD 980 PRO 1TB", "S5GXNF0R123456", 1953525168LL * 512, false,
         PC{"Internal", "NVMe"}},
        {"sda", true, "WDC WD40EFRX-68N", "", 7814037168LL * 512, true, PC{"Internal", "SATA"}},
        // The SCSI host below the USB bridge does not make it a SCSI disk.
        {"sdb", true, "Extreme Pro", "", 62521344LL * 512, true, PC{"External", "USB"}},
        {"vda", true, "", "1076632097845329", 536870912LL * 512, true, PC{"Internal", "Virtio"}},
        {"mmcblk0", true, "SC64G", "", 62333952LL * 512, false, PC{"Internal", "Secure Digital"}},
        {"mmcblk1", true, "DG4008", "", 62333952LL * 512, false, PC{"Internal", "eMMC"}},
        {"loop0", false, "", "", 2048 * 512, true, std::nullopt},
        {"dm-1", false, "", "", 0, std::nullopt, std::nullopt},
        {"missing", false, "", "", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        // dm-1 and a name with no entry both give the default facts: no device, empty texts, zero
        // capacity and no rotational or protocol value.
        DiskFacts facts = readDiskFacts(m.root(), c.disk);
        EXPECT_EQ(facts.hasDevice, c.hasDevice);
        EXPECT_EQ(facts.model, c.model);
        EXPECT_EQ(facts.serial, c.serial);
        EXPECT_EQ(facts.capacity, c.capacity);
        EXPECT_EQ(facts.rotational, c.rotational);
        EXPECT_EQ(facts.protocol, c.protocol);
    }
}

// Each row adds a new SATA disk without a device entry, so capacity and rotational come only from
// the damaged attribute texts. Anything unparsable gives zero capacity and no rotational value,
// while "0" reads as not rotational. 2^54 - 1 sectors times 512 is 2^63 - 512, which still fits in
// int64; 2^54 sectors would overflow, so the capacity is clamped to the int64 maximum.
TEST(BlockDevices, DamagedOrMissingAttributes) {
    TemporaryFolder folder;
    SysfsFixture sys(folder.path());
    struct Case {
        const char* sectors;
        std::optional<std::string> rotational;
        int64_t capacity;
        std::optional<bool> isRotational;
    } cases[] = {
        {"", std::nullopt, 0, std::nullopt},
        {"12abc", "2", 0, std::nullopt},
        {"-5", "yes", 0, std::nullopt},
        {"99999999999999999999999", "0", 0, false},  // beyond any count: unreadable
        {"18014398509481983", "0", 18014398509481983LL * 512, false},  // the largest that fits
        {"18014398509481984", "0", std::numeric_limits<int64_t>::max(), false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        auto disk = fx::sataDisk();
        // Each row must not clash with the disks already added: the first row makes sdc with minor
        // 32 and bus path suffix "1", and the next makes sdd with minor 48 and suffix "2".
        disk.name = "sd" + std::string(1, static_cast<char>('c' + i));
        disk.minor = 32 + 16 * i++;
        disk.busPath += std::to_string(i);
        disk.sectors = c.sectors;
        disk.rotational = c.rotational;
        disk.device = std::nullopt;
        sys.addDisk(disk);
        DiskFacts facts = readDiskFacts(sys.root(), disk.name);
        EXPECT_EQ(facts.capacity, c.capacity);
        EXPECT_EQ(facts.rotational, c.isRotational);
        EXPECT_FALSE(facts.hasDevice);
        EXPECT_EQ(facts.model, "");
    }
}

// Partitions map to their parent disk, mapper devices are followed down to the disks below them,
// and a whole disk maps to itself. Unknown names, the empty name and a name that climbs out with
// "../" give no disks.
TEST(BlockDevices, WholeDisksBelowPartitionsAndStackedDevices) {
    Machine m;
    struct Case {
        const char* device;
        std::vector<std::string> disks;
    } cases[] = {
        {"nvme0n1", {"nvme0n1"}}, {"nvme0n1p2", {"nvme0n1"}}, {"dm-0", {"nvme0n1"}},
        {"dm-1", {"nvme0n1"}},    {"dm-2", {"sda", "sdb"}},   {"loop0", {"loop0"}},
        {"missing", {}},          {"../block/sda", {}},       {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(wholeDisksOf(m.root(), c.device), c.disks) << c.device;
    }
}

TEST(BlockDevices, AStackThatLoopsEnds) {
    Machine m;
    // Damaged fixture: two mapper devices that hold each other.
    m.sys.addMapper("dm-7", 253, 7, {}, "a");
    m.sys.addMapper("dm-8", 253, 8, {"dm-7"}, "b");
    // The extra link puts dm-8 among dm-7's slaves while dm-8 already holds dm-7, so a walk that
    // did not stop on a cycle would never end.
    fx::linkFixture(m.root() + "/sys/devices/virtual/block/dm-8",
                    m.root() + "/sys/devices/virtual/block/dm-7/slaves/dm-8");
    // The loop is expected to end with no disks, not with a partial list.
    EXPECT_EQ(wholeDisksOf(m.root(), "dm-8"), std::vector<std::string>{});
}

// A mount with a nonzero major is found by its device number. btrfs mounts, with major 0, are
// found through the source path, which may be a /dev/mapper name. Network and memory file systems,
// a device number with no block device, and a source that is not a block device all give nothing.
TEST(BlockDevices, BlockDeviceOfAMount) {
    Machine m;
    struct Case {
        MountEntry entry;
        std::optional<std::string> device;
    } cases[] = {
        {mountOf(259, 2, "/dev/nvme0n1p2"), "nvme0n1p2"},
        // btrfs has a device number of its own: the source names the device.
        {mountOf(0, 26, "/dev/nvme0n1p2", "btrfs"), "nvme0n1p2"},
        {mountOf(0, 31, "/dev/mapper/vg-home", "btrfs"), "dm-1"},
        {mountOf(253, 1, "/dev/mapper/vg-home"), "dm-1"},
        {mountOf(0, 50, "nas:/export", "nfs4"), std::nullopt},
        {mountOf(0, 51, "tmpfs", "tmpfs"), std::nullopt},
        {mountOf(8, 99, "/dev/root"), std::nullopt},
        {mountOf(0, 52, "/dev/not-a-block-device"), std::nullopt},
    };
    // A regular file at the source path, so the lookup must check the node's kind and not just
    // that the path exists.
    fx::writeFixtureFile(m.root() + "/dev/not-a-block-device", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(blockDeviceOfMount(m.root(), c.entry), c.device) << c.entry.source;
    }
}

TEST(BlockDevices, LabelsAndDiskList) {
    Machine m;
    EXPECT_EQ(fileSystemLabel(m.root(), "sdb1"), "My Stick");
    EXPECT_EQ(fileSystemLabel(m.root(), "dm-1"), "home");
    EXPECT_EQ(fileSystemLabel(m.root(), "nvme0n1p2"), "");
    // The list is sorted by name and holds whole disks, mapper and loop devices, but no
    // partitions.
    EXPECT_EQ(listDisks(m.root()), (std::vector<std::string>{"dm-0", "dm-1", "dm-2", "loop0", "mmcblk0", "mmcblk1",
                                                             "nvme0n1", "sda", "sdb", "vda"}));
    // A root with no sysfs tree at all yields an empty list and empty labels, not an error.
    TemporaryFolder empty;
    EXPECT_EQ(listDisks(empty.path()), std::vector<std::string>{});
    EXPECT_EQ(fileSystemLabel(empty.path(), "sda1"), "");
}
