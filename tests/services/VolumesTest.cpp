/*
 * Tests mountedVolumes and readBootVolume, which build volume lists from a mount table and sysfs
 * found under a root folder. Capacities come from an injected reader that stands in for file
 * system queries. A fake desktop exercises filtering, naming, ordering and the internal, boot and
 * read-only flags. Further cases cover choosing the boot volume through mappers, bind mounts, pool
 * or network file systems, or no mount table at all. The last test runs against the real machine.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/Layout.h"
#include "platform/Paths.h"
#include "services/Volumes.h"
#include "support/SysfsFixture.h"
#include "support/TableRowName.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::SysfsFixture;
using spanwell::testing::TemporaryFolder;
namespace fx = spanwell::testing;

namespace {

// Decimal gigabytes, matching how the capacities below are written.
constexpr int64_t GB = 1'000'000'000;

// A desktop: the system on NVMe, /home on LVM over LUKS on the same disk, a
// labelled SATA backup disk with a bind mount of one of its folders, a USB
// stick, a network share, and what the kernel mounts besides.
struct Desktop {
    // The folder is the fake root; the sysfs fixture and the layout both build on it, so it is
    // declared first.
    TemporaryFolder folder;
    SysfsFixture sys{folder.path()};
    // The home folder is folder/home/ann, and the fake root is passed as the root path.
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    // Maps full paths under the fake root to {total, free}; a path with no entry, such as
    // /mnt/gone, has no capacity.
    std::map<std::string, FileSystemCapacity> capacities;

    // /home sits on dm-1 ("vg-home") over dm-0 ("cryptdata") over nvme0n1p3, so being internal
    // must follow the mapper chain down to the NVMe disk. The stick's label escapes its space as
    // \x20, and mountinfo escapes it as \040; both must decode to "My Stick".
    Desktop() {
        sys.addDisk(fx::nvmeDisk());
        sys.addPartition("nvme0n1", "nvme0n1p2", 259, 2);
        sys.addPartition("nvme0n1", "nvme0n1p3", 259, 3);
        sys.addMapper("dm-0", 253, 0, {"nvme0n1p3"}, "cryptdata");
        sys.addMapper("dm-1", 253, 1, {"dm-0"}, "vg-home");
        sys.addDisk(fx::sataDisk());
        sys.addPartition("sda", "sda2", 8, 2);
        sys.addDisk(fx::usbDisk());
        sys.addPartition("sdb", "sdb1", 8, 17);
        sys.addLabel("backup", "sda2");
        sys.addLabel("home", "dm-1");
        sys.addLabel("My\\x20Stick", "sdb1");
        // Each mountinfo line is: id, parent, major:minor, root inside the file system, mount
        // point, options, "-", type, source, super options. /home is mounted ro and /srv/photos
        // has root /photos, making it a bind view of sda2.
        sys.setMountInfo(
            "22 28 0:21 / /sys rw,nosuid - sysfs sysfs rw\n"
            "23 28 0:22 / /proc rw,nosuid - proc proc rw\n"
            "26 28 0:24 / /run rw,nosuid - tmpfs tmpfs rw,size=1630284k\n"
            "28 1 259:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw\n"
            "40 28 0:40 /@home /home ro,relatime - btrfs /dev/mapper/vg-home rw,subvolid=257,subvol=/@home\n"
            "41 28 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
            "46 26 8:17 / /run/media/ann/My\\040Stick ro,nosuid - exfat /dev/sdb1 rw\n"
            "47 28 8:2 / /media/backup rw - ext4 /dev/sda2 rw\n"
            "48 28 8:2 /photos /srv/photos rw - ext4 /dev/sda2 rw\n"
            "49 28 0:50 / /mnt/Archive rw - nfs4 nas:/export rw\n"
            "50 28 0:51 / /mnt/empty rw - ext4 /dev/sdz1 rw\n"
            "51 28 0:52 / /mnt/gone rw - ext4 /dev/sdy1 rw\n"
            "52 28 0:53 / /tmp rw - tmpfs tmpfs rw\n");
        // /home and home/ann differ in free space (380 vs 390 GB), which shows whether a test
        // reads the mount point or the home folder itself.
        capacities = {
            {folder.path(), {500 * GB, 100 * GB}},
            {folder / "home", {400 * GB, 380 * GB}},
            {folder / "home/ann", {400 * GB, 390 * GB}},
            {folder / "run/media/ann/My Stick", {64 * GB, 60 * GB}},
            {folder / "media/backup", {4000 * GB, 10 * GB}},
            {folder / "srv/photos", {4000 * GB, 10 * GB}},
            {folder / "mnt/Archive", {8000 * GB, 1000 * GB}},
            {folder / "mnt/empty", {0, 0}},
            {folder / "sys", {1, 1}},
            {folder / "proc", {1, 1}},
            {folder / "run", {1, 1}},
            {folder / "tmp", {1, 1}},
            {folder / "boot/efi", {1, 1}},
        };
    }

    // The lambda captures this and looks the map up at call time. The Desktop must therefore
    // outlive it, and later edits to capacities are seen, as the erase in the boot volume test
    // relies on.
    CapacityReader reader() const {
        return [this](const std::string& path) -> std::optional<FileSystemCapacity> {
            auto found = capacities.find(path);
            if (found == capacities.end()) return std::nullopt;
            return found->second;
        };
    }
};

struct Expected {
    std::string mountPoint;
    std::string name;
    int64_t total;
    int64_t free;
    std::string format;
    bool isInternal;
    bool isBoot;
    bool isReadOnly;
};

void expectVolume(const VolumeInfo& v, const Expected& e, const std::string& root) {
    SCOPED_TRACE(e.mountPoint);
    // The root mount point maps to the fake root itself; any other mount point is appended to it.
    EXPECT_EQ(v.url.path, e.mountPoint == "/" ? root : root + e.mountPoint);
    EXPECT_EQ(v.name, e.name);
    EXPECT_EQ(v.total, e.total);
    EXPECT_EQ(v.free, e.free);
    EXPECT_EQ(v.format, e.format);
    EXPECT_EQ(v.isInternal, e.isInternal);
    EXPECT_EQ(v.isBoot, e.isBoot);
    EXPECT_EQ(v.isReadOnly, e.isReadOnly);
}

}  // namespace

// /home counts as boot and read-only from its ro option. The NAS share and the USB stick are not
// internal. /mnt/empty (zero capacity), /mnt/gone (no capacity), the /srv/photos bind and the
// pseudo mounts are absent. The backup disk, with 10 of 4000 GB free, gets the "Critical" badge.
TEST(Volumes, MountedVolumesOfADesktop) {
    Desktop m;
    auto volumes = mountedVolumes(m.layout, m.reader());
    // Boot volumes first, then names in code-point order ("Archive" < "My Stick" < "backup");
    // no pseudo or hidden mounts, no bind view of the backup disk, nothing without a capacity.
    const Expected expected[] = {
        {"/", "File System", 500 * GB, 100 * GB, "ext4", true, true, false},
        {"/home", "home", 400 * GB, 380 * GB, "btrfs", true, true, true},
        {"/mnt/Archive", "Archive", 8000 * GB, 1000 * GB, "nfs4", false, false, false},
        {"/run/media/ann/My Stick", "My Stick", 64 * GB, 60 * GB, "exfat", false, false, true},
        {"/media/backup", "backup", 4000 * GB, 10 * GB, "ext4", true, false, false},
    };
    ASSERT_EQ(volumes.size(), std::size(expected));
    for (size_t i = 0; i < volumes.size(); ++i) expectVolume(volumes[i], expected[i], m.folder.path());
    EXPECT_EQ(volumes[1].subtitle(), "btrfs \u00B7 Internal \u00B7 read-only");
    EXPECT_EQ(volumes[3].badge(), "Mounted");
    EXPECT_EQ(volumes[4].badge(), "Critical");
}

// With no sysfs entries, names are the last path component. Code-point order puts uppercase before
// lowercase, giving Beta, Zeta, alpha after the root.
TEST(Volumes, NamesFallBackToTheMountPoint) {
    TemporaryFolder folder;
    SysfsFixture sys(folder.path());
    sys.setMountInfo(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:17 / /media/ann/Zeta rw - vfat /dev/sdb1 rw\n"
        "3 1 8:33 / /media/ann/alpha rw - vfat /dev/sdc1 rw\n"
        "4 1 8:49 / /media/ann/Beta rw - vfat /dev/sdd1 rw\n");
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    auto volumes = mountedVolumes(layout, [](const std::string&) { return FileSystemCapacity{10, 5}; });
    std::vector<std::string> names;
    for (const auto& v : volumes) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"File System", "Beta", "Zeta", "alpha"}));
    // Nothing in sysfs explains these disks: not known to be internal, except
    // that the boot volume counts as internal then.
    for (const auto& v : volumes) EXPECT_FALSE(v.isInternal) << v.name;
    auto boot = readBootVolume(layout, [](const std::string&) { return FileSystemCapacity{10, 5}; });
    ASSERT_TRUE(boot.has_value());
    EXPECT_TRUE(boot->isInternal);
    EXPECT_EQ(boot->name, "File System");
}

// The boot volume reports the home folder's own figures (390 GB free rather than 380) and is not
// read-only despite the ro mount. Without a capacity for the home folder, no boot volume is
// returned.
TEST(Volumes, BootVolumeIsTheFileSystemHoldingHome) {
    Desktop m;
    auto boot = readBootVolume(m.layout, m.reader());
    ASSERT_TRUE(boot.has_value());
    // The figures are those of the home folder; the volume is never called read-only.
    expectVolume(*boot, {"/home", "home", 400 * GB, 390 * GB, "btrfs", true, true, false}, m.folder.path());
    EXPECT_EQ(boot->badge(), "Boot");

    m.capacities.erase(m.layout.home);
    EXPECT_EQ(readBootVolume(m.layout, m.reader()), std::nullopt);
}

// A home folder on a file system with no block device behind it: a network
// share or memory is not internal; a pool file system (ZFS) of this computer
// whose disks sysfs cannot name falls back to the boot volume's default.
TEST(Volumes, BootVolumeWithoutABlockDeviceIsInternalUnlessOnANetworkOrInMemory) {
    // Device numbers 0:N mean no block device behind the mount; only the file system type then
    // decides whether the volume is internal.
    const struct {
        const char* name;
        const char* mount;
        bool isInternal;
    } cases[] = {
        {"zfs", "2 1 0:60 / /home rw - zfs rpool/home rw", true},
        {"nfs", "2 1 0:61 / /home rw - nfs4 nas:/export rw", false},
        {"sshfs", "2 1 0:62 / /home rw - fuse.sshfs ann@nas: rw", false},
        {"tmpfs", "2 1 0:63 / /home rw - tmpfs tmpfs rw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        TemporaryFolder folder;
        SysfsFixture sys(folder.path());
        sys.setMountInfo(std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n") + c.mount + "\n");
        Layout layout = Layout::linux(folder / "home/ann", folder.path());
        auto boot = readBootVolume(layout, [](const std::string&) { return FileSystemCapacity{100, 40}; });
        ASSERT_TRUE(boot.has_value());
        EXPECT_EQ(boot->url.path, folder / "home");
        EXPECT_EQ(boot->isInternal, c.isInternal);
    }
}

// With no mountinfo file, the boot volume falls back to layout.bootVolume with an em-dash format
// and the reader's capacity, and no other volumes are listed.
TEST(Volumes, BootVolumeWithoutAMountTable) {
    TemporaryFolder folder;
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    auto boot = readBootVolume(layout, [](const std::string&) { return FileSystemCapacity{100, 40}; });
    ASSERT_TRUE(boot.has_value());
    EXPECT_EQ(boot->url.path, layout.bootVolume);
    EXPECT_EQ(boot->name, "File System");
    EXPECT_EQ(boot->format, "\u2014");
    EXPECT_TRUE(boot->isInternal);
    EXPECT_TRUE(boot->isBoot);
    EXPECT_EQ(boot->total, 100);
    EXPECT_EQ(boot->free, 40);
    EXPECT_TRUE(mountedVolumes(layout, [](const std::string&) { return FileSystemCapacity{100, 40}; }).empty());
}

// /home is a bind of /homes inside sda2, which is also mounted at /data. The boot volume resolves
// to /data and takes its label, the listed /data entry is flagged as boot, and the /home bind is
// not listed.
TEST(Volumes, BootVolumeSeenThroughABindMountIsNamedLikeItsListedMount) {
    TemporaryFolder folder;
    SysfsFixture sys(folder.path());
    sys.addDisk(fx::sataDisk());
    sys.addPartition("sda", "sda1", 8, 1);
    sys.addPartition("sda", "sda2", 8, 2);
    sys.addLabel("data", "sda2");
    sys.setMountInfo(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:2 / /data rw - ext4 /dev/sda2 rw\n"
        "3 1 8:2 /homes /home rw - ext4 /dev/sda2 rw\n");
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    auto everything = [](const std::string&) { return FileSystemCapacity{100, 40}; };
    auto boot = readBootVolume(layout, everything);
    ASSERT_TRUE(boot.has_value());
    EXPECT_EQ(boot->url.path, folder / "data");
    EXPECT_EQ(boot->name, "data");
    auto volumes = mountedVolumes(layout, everything);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].name, "File System");
    EXPECT_EQ(volumes[1].url.path, folder / "data");
    EXPECT_TRUE(volumes[1].isBoot);
}

// Depends on the host, using the default capacity reader and an empty root: it needs a root volume
// with positive sizes and no pseudo file system types in the list.
TEST(Volumes, TheRunningSystemListsItsRootAndNoPseudoFileSystem) {
    Layout layout = Layout::linux(homeDirectory(), "");
    auto volumes = mountedVolumes(layout);
    bool sawRoot = false;
    for (const auto& v : volumes) {
        sawRoot = sawRoot || v.url.path == "/";
        EXPECT_GT(v.total, 0) << v.url.path;
        EXPECT_NE(v.format, "proc");
        EXPECT_NE(v.format, "sysfs");
        EXPECT_NE(v.format, "cgroup2");
        EXPECT_NE(v.format, "devpts");
    }
    EXPECT_TRUE(sawRoot);
    auto boot = readBootVolume(layout);
    ASSERT_TRUE(boot.has_value());
    EXPECT_GT(boot->total, 0);
}
