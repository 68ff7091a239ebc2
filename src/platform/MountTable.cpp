/*
 * Reads the kernel's mountinfo text into MountEntry records and picks from them the mounts a
 * person would call volumes. parseMountInfo splits the text into lines, and parseLine keeps only
 * the well-formed ones, undoing the octal escapes field by field; readMountTable feeds it the file
 * found under a root prefix. The other functions take that table and indexes into it. mountHolding
 * and hasMountBelow compare mount points under the same prefix. userFacingMounts drops hidden,
 * pseudo and system mounts, then folds the bind mounts of one file system view into one index,
 * classing types by libmount with local exceptions.
 */
#include "platform/MountTable.h"

#include <algorithm>
#include <charconv>
#include <span>

#include <libmount.h>

#include "platform/AtomicFile.h"
#include "base/PathText.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// A host with many containers can have thousands of mounts.
constexpr size_t mountTableLimit = 16 * 1024 * 1024;

bool isOctal(char c) { return c >= '0' && c <= '7'; }

bool parseUnsigned(std::string_view text, unsigned& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects trailing text such as "12x" and values too large for unsigned, since from_chars
    // stops at the first non-digit without reporting an error.
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<MountEntry> parseLine(std::string_view line) {
    std::vector<std::string_view> fields = splitDroppingEmpty(line, ' ');
    // id parent major:minor root mount-point options [optional...] - type source [super-options]
    if (fields.size() < 9) return std::nullopt;
    unsigned id = 0, parent = 0;
    if (!parseUnsigned(fields[0], id) || !parseUnsigned(fields[1], parent)) return std::nullopt;
    MountEntry entry;
    size_t colon = fields[2].find(':');
    if (colon == std::string_view::npos || !parseUnsigned(fields[2].substr(0, colon), entry.major) ||
        !parseUnsigned(fields[2].substr(colon + 1), entry.minor))
        return std::nullopt;
    // The "-" is sought only after the six fixed fields, because any number of optional fields
    // such as "shared:1" may come before it. At least the type and the source must follow it, so
    // "- ext4 /dev/sda1 rw" gives separator[1] = "ext4" and separator[2] = "/dev/sda1".
    auto separator = std::find(fields.begin() + 6, fields.end(), "-");
    if (separator == fields.end() || fields.end() - separator < 3) return std::nullopt;
    entry.root = unescapeMountField(fields[3]);
    entry.mountPoint = unescapeMountField(fields[4]);
    // Both paths are tested after unescaping; a line whose root or mount point is not absolute
    // yields no entry.
    if (entry.root.empty() || entry.root[0] != '/' || entry.mountPoint.empty() || entry.mountPoint[0] != '/')
        return std::nullopt;
    entry.mountOptions = unescapeMountField(fields[5]);
    entry.type = unescapeMountField(separator[1]);
    entry.source = unescapeMountField(separator[2]);
    // The super options field may be absent; it then stays empty, and superOption and hasOption
    // find nothing in it.
    if (fields.end() - separator > 3) entry.superOptions = unescapeMountField(separator[3]);
    return entry;
}

bool hasOption(std::string_view options, std::string_view name) {
    for (std::string_view option : splitDroppingEmpty(options, ','))
        if (option == name) return true;
    return false;
}

// Mount points that hold the system's own machinery, never the user's data.
bool isHiddenPlace(std::string_view mountPoint) {
    // This is tested before the list because /run/media lies within /run, which is hidden; mounts
    // under /run/media stay visible.
    if (isWithin(mountPoint, "/run/media")) return false;
    for (std::string_view place : {"/proc", "/sys", "/dev", "/run", "/boot", "/efi", "/snap", "/var/lib/docker",
                                   "/var/lib/containers", "/var/lib/snapd"})
        if (isWithin(mountPoint, place)) return true;
    return false;
}

// The folder of the device that a plain mount of this file system shows.
std::string volumeRoot(const MountEntry& entry) {
    // A btrfs mount of a subvolume shows that subvolume's folder, so "subvol=/@home" gives
    // "/@home", and two subvolumes of one device count as different views. An empty value falls
    // back to "/".
    if (entry.type == "btrfs")
        if (auto subvolume = entry.superOption("subvol"); subvolume && !subvolume->empty()) return *subvolume;
    return "/";
}

}  // namespace

bool MountEntry::isReadOnly() const { return hasOption(mountOptions, "ro") || hasOption(superOptions, "ro"); }

// A read-only mount never records access times, even without "noatime". "relatime" is not checked
// here, so it counts as recording.
bool MountEntry::recordsAccessTimes() const { return !hasOption(mountOptions, "noatime") && !isReadOnly(); }

std::optional<std::string> MountEntry::superOption(std::string_view name) const {
    // The name must be followed directly by "=". With name "subvol", "subvolid=5" fails because
    // its next character is 'i', and a bare "subvol" fails the size test. The first match wins.
    for (std::string_view option : splitDroppingEmpty(superOptions, ','))
        if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=')
            return std::string(option.substr(name.size() + 1));
    return std::nullopt;
}

std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // All three octal digits must follow the backslash, and i + 3 < size ensures they exist;
        // for example, "\040" becomes a blank.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits can reach 0777 = 511, which is more than a byte. Such an escape,
            // e.g. "\777", is kept as the literal text.
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    for (std::string_view line : splitDroppingEmpty(text, '\n'))
        if (auto entry = parseLine(line)) entries.push_back(std::move(*entry));
    return entries;
}

std::vector<MountEntry> readMountTable(const std::string& root) {
    auto text = readWholeFile(root + "/proc/self/mountinfo", mountTableLimit);
    return text ? parseMountInfo(*text) : std::vector<MountEntry>{};
}

namespace {

// Where this program parts from libmount. File systems it calls real that
// hold no user data here: system and snap images, union layers, the zones of
// a zoned disk, the desktop's document portals.
constexpr std::string_view hiddenThoughReal[] = {
    "squashfs", "erofs", "aufs", "zonefs", "fuse.portal", "fuse.snapfuse", "fuse.xdg-document-portal",
};
// Those it calls pseudo that do hold the user's files: a folder the host of
// a virtual machine shares with it.
constexpr std::string_view shownThoughPseudo[] = {"virtiofs", "vboxsf"};

bool isListed(std::span<const std::string_view> list, std::string_view type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

}  // namespace

bool isPseudoFileSystemType(std::string_view type) {
    // The local lists are checked before libmount so that they override it: a type in
    // hiddenThoughReal is pseudo whatever libmount says, and a type in shownThoughPseudo never is.
    if (isListed(hiddenThoughReal, type)) return true;
    if (isListed(shownThoughPseudo, type)) return false;
    return mnt_fstype_is_pseudofs(std::string(type).c_str()) != 0;
}

bool isNetworkFileSystemType(std::string_view type) {
    return mnt_fstype_is_netfs(std::string(type).c_str()) != 0;
}

std::string mountPointUnder(const MountEntry& entry, const std::string& root) {
    // With root "/mnt/host", the mount point "/" maps to "/mnt/host" itself rather than
    // "/mnt/host/", and "/home" maps to "/mnt/host/home". An empty root leaves the kernel's path
    // unchanged.
    return root.empty() ? entry.mountPoint : entry.mountPoint == "/" ? root : root + entry.mountPoint;
}

bool hasMountBelow(const std::vector<MountEntry>& table, std::string_view path, const std::string& root) {
    return std::any_of(table.begin(), table.end(), [&](const MountEntry& entry) {
        return isStrictlyWithin(mountPointUnder(entry, root), path);
    });
}

std::optional<size_t> mountHolding(const std::vector<MountEntry>& table, std::string_view path,
                                   const std::string& root) {
    std::optional<size_t> found;
    size_t foundLength = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string point = mountPointUnder(table[i], root);
        if (!isWithin(path, point)) continue;
        // A longer point that still holds the path is deeper: "/" and "/home" both hold "/home/a",
        // and "/home" wins. Using ">=" lets a later entry at the same point replace an earlier
        // one, so of stacked mounts the last one is chosen.
        if (!found || point.size() >= foundLength) {
            found = i;
            foundLength = point.size();
        }
    }
    return found;
}

bool isSameVolume(const MountEntry& a, const MountEntry& b) {
    return a.major == b.major && a.minor == b.minor && volumeRoot(a) == volumeRoot(b);
}

std::vector<size_t> userFacingMounts(const std::vector<MountEntry>& table, const std::vector<size_t>& alwaysShown) {
    auto isAlwaysShown = [&](size_t i) {
        return std::find(alwaysShown.begin(), alwaysShown.end(), i) != alwaysShown.end();
    };
    std::vector<size_t> candidates;
    for (size_t i = 0; i < table.size(); ++i) {
        const MountEntry& entry = table[i];
        // A later mount at the same point hides this one, and statvfs would read the later one.
        bool hidden = false;
        // Only later entries can hide this one, so of the entries stacked at one point only the
        // last passes. The test compares the kernel's mount points, without the root prefix.
        for (size_t j = i + 1; j < table.size() && !hidden; ++j) hidden = table[j].mountPoint == entry.mountPoint;
        if (hidden) continue;
        // Indexes in alwaysShown skip only the type and place tests; a mount hidden by a later one
        // at the same point is still dropped.
        if (!isAlwaysShown(i) && (isPseudoFileSystemType(entry.type) || isHiddenPlace(entry.mountPoint))) continue;
        candidates.push_back(i);
    }
    // One entry per file-system view: the plain mount when there is one, else the first bind mount.
    std::vector<size_t> kept;
    for (size_t i : candidates) {
        const MountEntry& entry = table[i];
        auto same = std::find_if(kept.begin(), kept.end(), [&](size_t k) { return isSameVolume(table[k], entry); });
        if (same == kept.end()) {
            kept.push_back(i);
            continue;
        }
        // An entry is plain when its root equals its volume root, which is "/" for most types and
        // the subvolume for btrfs. A plain entry replaces a bind mount that was kept earlier,
        // taking its place in kept. A kept plain entry is never replaced, so the first plain mount
        // of a view stays.
        bool keptIsPlain = table[*same].root == volumeRoot(table[*same]);
        if (!keptIsPlain && entry.root == volumeRoot(entry)) *same = i;
    }
    // A replacement can put a larger index at an earlier position in kept, so the sort restores
    // table order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace spanwell
