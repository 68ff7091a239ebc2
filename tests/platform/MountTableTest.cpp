/*
 * Checks how /proc/self/mountinfo text is parsed into MountEntry values and how the table is
 * queried. parseMountInfo drops malformed lines and decodes three-digit octal escapes.
 * userFacingMounts picks the mounts shown to the user as indices into the table, leaving out
 * pseudo file systems and extra bind views of a device. mountHolding finds the mount holding a
 * path, hasMountBelow tells whether any mount lies under a folder, and both accept a root prefix
 * that fixture paths carry. readMountTable reads the table found under a given root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/MountTable.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// A desktop with a separate /home, btrfs subvolumes, bind mounts, a USB
// stick with a blank in its name, and the usual kernel file systems.
constexpr const char* desktopTable =
    "22 28 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "23 28 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:14 - proc proc rw\n"
    "24 28 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8119584k\n"
    "26 28 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1630284k,mode=755\n"
    "28 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,space_cache=v2,subvolid=256,subvol=/@\n"
    "29 22 0:6 / /sys/kernel/security rw,nosuid,nodev,noexec,relatime shared:8 - securityfs securityfs rw\n"
    "31 22 0:27 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw\n"
    "40 28 0:26 /@home /home rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=257,subvol=/@home\n"
    "41 28 259:1 / /boot/efi rw,relatime shared:32 - vfat /dev/nvme0n1p1 rw,fmask=0077\n"
    "42 28 7:0 / /snap/core22/1122 ro,nodev,relatime shared:33 - squashfs /dev/loop0 ro\n"
    "43 28 0:26 /@home/ann/shared /srv/shared rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@home\n"
    "44 26 0:45 / /run/user/1000 rw,nosuid,nodev,relatime shared:40 - tmpfs tmpfs rw,mode=700,uid=1000\n"
    "45 44 0:46 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:41 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "46 26 8:17 / /run/media/ann/My\\040Stick rw,nosuid,nodev,relatime shared:50 - exfat /dev/sdb1 rw\n"
    "47 28 8:2 / /data rw,relatime shared:51 - ext4 /dev/sda2 rw\n"
    "48 28 8:2 /backups /mnt/backups ro,relatime shared:51 - ext4 /dev/sda2 rw\n"
    "49 28 0:50 / /mnt/nas rw,relatime shared:52 - nfs4 nas:/export rw,vers=4.2\n"
    "50 28 0:51 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw,lowerdir=/a\n"
    "51 28 8:2 / /data rw,relatime shared:51 - ext4 /dev/sda2 ro\n";

// Turns the indices userFacingMounts returns into mount points, in the order returned. `always`
// lists indices to show whatever their type.
std::vector<std::string> visiblePoints(const std::vector<MountEntry>& table, const std::vector<size_t>& always = {}) {
    std::vector<std::string> points;
    for (size_t i : userFacingMounts(table, always)) points.push_back(table[i].mountPoint);
    return points;
}

}  // namespace

// \040 is a space, \011 a tab, \134 a backslash and \012 a newline. The optional tags between the
// options and the "-" separator are skipped.
TEST(MountTable, ParsesFieldsOptionalTagsAndEscapes) {
    auto table = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt\\0402 rw,noatime master:1 shared:3 propagate_from:2 - ext3 /dev/root "
        "rw,errors=continue\n"
        "37 35 8:1 / /media/tab\\011and\\134slash\\012line ro - vfat /dev/sdc\\0401 rw\n"
        "38 35 0:60 / /mnt/odd\\08\\ rw - tmpfs none rw\n");
    ASSERT_EQ(table.size(), 3u);
    // The fields in order: device major, device minor, root within the file system, mount point,
    // mount options, type, source, super options.
    EXPECT_EQ(table[0],
              (MountEntry{98, 0, "/mnt1", "/mnt 2", "rw,noatime", "ext3", "/dev/root", "rw,errors=continue"}));
    EXPECT_EQ(table[1].mountPoint, "/media/tab\tand\\slash\nline");
    EXPECT_EQ(table[1].source, "/dev/sdc 1");
    // Read-only here because the mount options say ro, even though the super options say rw.
    EXPECT_TRUE(table[1].isReadOnly());
    EXPECT_FALSE(table[0].isReadOnly());
    // Not a three-digit octal escape: kept as written.
    EXPECT_EQ(table[2].mountPoint, "/mnt/odd\\08\\");
}

// Each bad line is dropped whole and parsing goes on, so only the final good line survives.
TEST(MountTable, SkipsMalformedLines) {
    const char* lines[] = {
        "",
        "garbage",
        "36 35 98:0 / /mnt rw - ext4",               // source missing
        "36 35 98:0 / /mnt rw ext4 /dev/sda1 rw",    // no separator
        "36 35 980 / /mnt rw - ext4 /dev/sda1 rw",   // device number without ":"
        "36 35 98:x / /mnt rw - ext4 /dev/sda1 rw",  // not a number
        "x 35 98:0 / /mnt rw - ext4 /dev/sda1 rw",   // mount id not a number
        "36 35 98:0 / mnt rw - ext4 /dev/sda1 rw",   // relative mount point
        "36 35 98:0 / /mnt",                         // cut short
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    // A last line with no newline is still parsed.
    text += "40 1 8:1 / / rw - ext4 /dev/sda1 rw";  // last line without a newline
    auto table = parseMountInfo(text);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].mountPoint, "/");
}

// Options are matched by whole key with "=value". A bare flag like ssd has no value, and a prefix
// such as "sub" does not match "subvol".
TEST(MountTable, SuperOptionsByName) {
    MountEntry entry;
    entry.superOptions = "rw,subvolid=257,subvol=/@home,ssd";
    EXPECT_EQ(entry.superOption("subvol"), "/@home");
    EXPECT_EQ(entry.superOption("subvolid"), "257");
    EXPECT_EQ(entry.superOption("ssd"), std::nullopt);
    EXPECT_EQ(entry.superOption("sub"), std::nullopt);
}

// Times are recorded unless the mount options say noatime, or either set of options is read-only.
// relatime, strictatime, lazytime and nodiratime all still record.
TEST(MountTable, AccessTimesAreRecordedUnlessSwitchedOffOrReadOnly) {
    struct Case {
        const char* options;
        const char* superOptions;
        bool records;
    } cases[] = {
        {"rw,relatime", "rw", true},       {"rw,strictatime", "rw", true}, {"rw,lazytime", "rw", true},
        {"rw,nodiratime", "rw", true},     {"rw,noatime", "rw", false},    {"rw,nosuid,noatime,nodev", "rw", false},
        {"ro,relatime", "rw", false},      {"rw,relatime", "ro", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        MountEntry entry;
        entry.mountOptions = c.options;
        entry.superOptions = c.superOptions;
        EXPECT_EQ(entry.recordsAccessTimes(), c.records) << c.options << " " << c.superOptions;
    }
}

TEST(MountTable, UserFacingMountsOfADesktop) {
    auto table = parseMountInfo(desktopTable);
    // Every one of the nineteen lines parses, including the two mounts at /data.
    ASSERT_EQ(table.size(), 19u);
    // Subvolumes are volumes of their own; the bind mounts of folders of /home
    // and /data are not, nor is the /data mount hidden under a later one.
    EXPECT_EQ(visiblePoints(table),
              (std::vector<std::string>{"/", "/home", "/run/media/ann/My Stick", "/mnt/nas", "/data"}));
    // The later /data is rw in its mount options but ro in its super options, and it counts as
    // read-only.
    EXPECT_TRUE(table.back().isReadOnly());
}

// Among mounts of one device, a mount of its root (/) is kept over views of subfolders. Of two
// root mounts the first listed wins, and a device mounted only as views keeps its first view.
TEST(MountTable, BindMountsCollapseToThePlainMount) {
    // The bind view is listed first; the plain mount still wins.
    auto table = parseMountInfo(
        "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "21 20 8:2 /photos /srv/photos rw - ext4 /dev/sdb1 rw\n"
        "22 20 8:2 / /media/big rw - ext4 /dev/sdb1 rw\n"
        "23 20 8:2 / /media/big-again rw - ext4 /dev/sdb1 rw\n"
        "24 20 8:3 /a /only-views/a rw - ext4 /dev/sdc1 rw\n"
        "25 20 8:3 /b /only-views/b rw - ext4 /dev/sdc1 rw\n");
    EXPECT_EQ(visiblePoints(table), (std::vector<std::string>{"/", "/media/big", "/only-views/a"}));
}

// The `always` indices force the root and home mounts into the result although overlay and tmpfs
// are pseudo types.
TEST(MountTable, TheRootAndHomeAreShownWhateverTheirType) {
    // A container: the root is an overlay and the home folder a tmpfs.
    auto table = parseMountInfo(
        "600 500 0:90 / / rw - overlay overlay rw,lowerdir=/x\n"
        "601 600 0:91 / /proc rw - proc proc rw\n"
        "602 600 0:92 / /home/ann rw - tmpfs tmpfs rw\n");
    // Every mount here has a pseudo type, so nothing is shown without `always`.
    EXPECT_EQ(visiblePoints(table), std::vector<std::string>{});
    EXPECT_EQ(visiblePoints(table, {0, 2}), (std::vector<std::string>{"/", "/home/ann"}));
}

TEST(MountTable, PseudoFileSystemTypes) {
    for (const char* type : {"proc",    "sysfs",      "tmpfs",   "devtmpfs",   "overlay",     "squashfs", "cgroup",
                             "cgroup2", "debugfs",    "tracefs", "securityfs", "pstore",      "bpf",      "autofs",
                             "mqueue",  "hugetlbfs",  "fusectl", "configfs",   "binfmt_misc", "efivarfs", "nsfs",
                             "ramfs",   "rpc_pipefs", "devpts",  "fuse.portal"})
        EXPECT_TRUE(isPseudoFileSystemType(type)) << type;
    for (const char* type : {"ext4", "btrfs", "xfs", "vfat", "exfat", "ntfs3", "nfs4", "cifs", "fuse.sshfs", "zfs"})
        EXPECT_FALSE(isPseudoFileSystemType(type)) << type;
}

// Network and pseudo types as libmount classes them, where this program
// hides images and portals libmount calls real, and shows a virtual machine's
// shared folder libmount calls pseudo.
TEST(MountTable, FileSystemTypesAreNetworkPseudoOrLocal) {
    enum Kind { local, network, pseudo };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"ext4", local},          {"btrfs", local},        {"zfs", local},           {"fuseblk", local},
        {"exfat", local},         {"virtiofs", local},     {"vboxsf", local},     {"nfs", network},         {"nfs4", network},
        {"cifs", network},        {"smb3", network},       {"9p", network},          {"fuse.sshfs", network},
        {"glusterfs", network},   {"proc", pseudo},        {"sysfs", pseudo},        {"tmpfs", pseudo},
        {"overlay", pseudo},      {"fuse", pseudo},        {"fuse.gvfsd-fuse", pseudo}, {"apparmorfs", pseudo},
        {"squashfs", pseudo},     {"erofs", pseudo},       {"aufs", pseudo},         {"zonefs", pseudo},
        {"fuse.snapfuse", pseudo}, {"fuse.xdg-document-portal", pseudo}, {"fuse.portal", pseudo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // A type is network, pseudo, or neither, which is local. fuseblk, virtiofs and vboxsf
        // count as local; fuse.sshfs counts as network.
        EXPECT_EQ(isNetworkFileSystemType(c.name), c.kind == network);
        EXPECT_EQ(isPseudoFileSystemType(c.name), c.kind == pseudo);
    }
}

// The answer is the index of the deepest mount point containing the path on a component boundary.
// Of two mounts at the same point, the later one wins.
TEST(MountTable, MountHoldingAPath) {
    auto table = parseMountInfo(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "3 1 8:3 / /homework rw - ext4 /dev/sda3 rw\n"
        "4 2 0:40 / /home rw - tmpfs tmpfs rw\n");
    EXPECT_EQ(mountHolding(table, "/home/ann", ""), 3u);  // the later mount at /home hides the first
    // "/homework/x" is not under "/home" because the match must end at a slash.
    EXPECT_EQ(mountHolding(table, "/homework/x", ""), 2u);
    EXPECT_EQ(mountHolding(table, "/usr", ""), 0u);
    // The root prefix is stripped first, so "/fixture/home/ann" is looked up as "/home/ann".
    EXPECT_EQ(mountHolding(table, "/fixture/home/ann", "/fixture"), 3u);
    EXPECT_EQ(mountHolding(table, "/fixture", "/fixture"), 0u);
    // A path outside the root, or an empty table, yields no mount.
    EXPECT_EQ(mountHolding(table, "/elsewhere", "/fixture"), std::nullopt);
    EXPECT_EQ(mountHolding({}, "/home", ""), std::nullopt);
}

// True when some mount point lies strictly below the path; a mount at the path itself does not
// count. "/home" is false because nothing is mounted under it, and "/mn" is false because "/mnt"
// is not a component below it.
TEST(MountTable, MountsBelowAFolder) {
    auto table = parseMountInfo(desktopTable);
    struct Case {
        const char* path;
        const char* root;
        bool below;
    };
    const Case cases[] = {
        {"/run", "", true},
        {"/run/user/1000", "", true},  // gvfs is mounted inside it
        {"/run/user/1000/gvfs", "", false},
        {"/run/media/ann", "", true},
        {"/run/media/ann/My Stick", "", false},
        {"/home", "", false},
        {"/home/ann", "", false},
        {"/mnt", "", true},
        {"/mn", "", false},
        {"/", "", true},
        {"/fixture/mnt", "/fixture", true},
        {"/fixture/home", "/fixture", false},
        {"/mnt", "/fixture", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(hasMountBelow(table, c.path, c.root), c.below) << c.path;
    }
}

// A root with no proc/self/mountinfo gives an empty table rather than failing.
TEST(MountTable, ReadsTheTableBelowARoot) {
    TemporaryFolder root;
    EXPECT_TRUE(readMountTable(root.path()).empty());
    mkdir((root / "proc").c_str(), 0755);
    mkdir((root / "proc/self").c_str(), 0755);
    spanwell::testing::writeTestFile(root / "proc/self/mountinfo", desktopTable);
    // Reading the file gives the same entries as parsing its text directly.
    EXPECT_EQ(readMountTable(root.path()), parseMountInfo(desktopTable));
}

// An empty root reads the running system's own mount table.
TEST(MountTable, TheRunningSystemHasARootMount) {
    auto table = readMountTable("");
    ASSERT_FALSE(table.empty());
    auto root = mountHolding(table, "/", "");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(table[*root].mountPoint, "/");
}
