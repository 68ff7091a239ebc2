#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spanwell {

// One line of /proc/self/mountinfo, with the kernel's octal escapes undone.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;          // the folder of the file system seen here ("/" unless a bind mount or subvolume)
    std::string mountPoint;    // absolute, as the kernel sees it (no root prefix)
    std::string mountOptions;  // per-mount options ("rw,relatime")
    std::string type;          // "ext4", "btrfs", "fuse.sshfs"
    std::string source;        // "/dev/nvme0n1p2", "server:/export", "none"
    std::string superOptions;  // per-file-system options ("rw,subvol=/@home")

    bool isReadOnly() const;
    // Whether reading a file here updates its access time: not with
    // "noatime", nor on a read-only mount.
    bool recordsAccessTimes() const;
    // The value of a "name=value" super option, or nothing.
    std::optional<std::string> superOption(std::string_view name) const;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// "\040" and the other three-digit octal escapes the kernel writes for
// blanks, tabs, newlines and backslashes; anything else stays as it is.
std::string unescapeMountField(std::string_view field);

// The well-formed lines of a mountinfo text, in order; a line with missing
// fields, a bad device number or a relative mount point is skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// `root` + "/proc/self/mountinfo", parsed; empty when it cannot be read.
std::vector<MountEntry> readMountTable(const std::string& root);

// Kernel, memory and container file systems that hold no user data, as
// libmount classes them, and the system images and document portals besides.
bool isPseudoFileSystemType(std::string_view type);
// File systems whose files live on another machine (NFS, SMB, SSHFS, …), as
// libmount classes them.
bool isNetworkFileSystemType(std::string_view type);

// The mount point of `entry` under the `root` prefix.
std::string mountPointUnder(const MountEntry& entry, const std::string& root);

// Whether a mount point of the table (under the `root` prefix) lies strictly
// below the folder `path`.
bool hasMountBelow(const std::vector<MountEntry>& table, std::string_view path, const std::string& root);

// The entry whose mount point (under the `root` prefix) holds `path`: the
// deepest one, and of several at the same point the last, which hides the others.
std::optional<size_t> mountHolding(const std::vector<MountEntry>& table, std::string_view path,
                                   const std::string& root);

// The mounts a person would call volumes, in table order: no pseudo file
// system, nothing below /proc, /sys, /dev, /run (but /run/media), /boot,
// /efi, /snap or the container stores, no mount hidden under a later one at
// the same point, and one entry per file system view: a bind mount of a
// folder of a file system that is mounted elsewhere is the same volume again
// (btrfs subvolumes are told apart by their "subvol" option). The entries
// at `alwaysShown` (the root and the home folder's file system) pass the
// type and place tests whatever they are.
std::vector<size_t> userFacingMounts(const std::vector<MountEntry>& table, const std::vector<size_t>& alwaysShown);

// Whether two entries show the same file system view (bind mounts of it included).
bool isSameVolume(const MountEntry& a, const MountEntry& b);

}  // namespace spanwell
