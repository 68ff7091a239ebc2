#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/CategoryColor.h"
#include "base/FileURL.h"
#include "model/NamedColor.h"
#include "base/Date.h"

namespace spanwell {

// The list records a scan result carries besides the size tree. Fields are in
// their stored order; lists are told apart by the identity noted on each record.

// Whole calendar months from `since` to `now` in the user's calendar; 0 when
// `since` is less than a month ago, in the future, or the calendar cannot tell.
int wholeMonthsSince(Date since, Date now);

// A large file found by the walk. Identity: url.
struct LargeFile {
    FileURL url{};
    int64_t bytes = 0;
    Date lastAccess{};
    std::string kind{};  // "Disk image", an upper-cased extension, …; not localized
    // Which file the walk found, and its modification time (absent in scans
    // saved before they were kept).
    std::optional<uint64_t> device{};
    std::optional<uint64_t> inode{};
    std::optional<Date> modified{};

    std::string name() const;
    int monthsSinceAccess(Date now = Date::now()) const;
    // "This month", "1 month", "11 months", "1 year", "2 years"; not localized.
    std::string ageText(Date now = Date::now()) const;

    friend bool operator==(const LargeFile&, const LargeFile&) = default;
};

// Largest first by bytes; a stable sort, so files of one size keep their order.
void sortLargeFilesBySize(std::vector<LargeFile>& files);

// One measured row of the cleanable-locations catalogue. Identity: name.
struct TempItem {
    std::string name{};
    std::vector<FileURL> urls{};  // the row's existing locations, in catalogue order
    int64_t bytes = 0;
    std::string cost{};  // what cleaning costs, such as "Rebuilds on next compile"

    friend bool operator==(const TempItem&, const TempItem&) = default;
};

// An installed application. Identity: url.
struct InstalledApp {
    FileURL url{};
    std::string name{};
    int64_t bytes = 0;
    int64_t supportBytes = 0;
    std::optional<Date> lastOpened{};
    int64_t backgroundAgents = 0;
    std::string version{};  // empty when unknown
    // The system records no use of the application (its file system keeps no
    // access times): `lastOpened` is then absent, and the application never
    // counts as unused.
    bool lastOpenedUnknown = false;
    // Which file or folder the scan found (absent in scans saved before they were kept).
    std::optional<uint64_t> device{};
    std::optional<uint64_t> inode{};
    std::optional<bool> isFolder{};

    // bytes + supportBytes, held at the int64 limits rather than overflowing.
    int64_t totalBytes() const;
    // "Never", "Unknown", or the abbreviated month and year ("Mar 2024").
    std::string lastOpenedText() const;
    // 999 when never opened, so it sorts above any real month count; 0 when
    // the last use is unknown.
    int monthsSinceOpened(Date now = Date::now()) const;
    std::string agentsText() const;
    // "Application" or "Version 2.1", then " · 12 MB of support files" when there are any.
    std::string detailText() const;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

// A launch agent or daemon, or an autostart entry. Identity: label (an
// agent's label, an entry's file name).
struct LoginItem {
    std::string label{};
    FileURL url{};
    bool runsAtLoad = false;
    bool isUserScoped = false;
    bool isEnabled = false;
    // The name an autostart entry gives itself (its Name value); none for an
    // agent, or an entry without one.
    std::optional<std::string> name{};

    std::string kindText() const;

    friend bool operator==(const LoginItem&, const LoginItem&) = default;
};

// A local snapshot. Identity: name.
struct Snapshot {
    std::string name{};
    Date date{};

    // Abbreviated month, day, hour and minute in the user's locale ("Mar 5, 3:42 PM").
    std::string dateText() const;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A mounted volume. Identity: url.
struct VolumeInfo {
    FileURL url{};
    std::string name{};
    int64_t total = 0;
    int64_t free = 0;
    std::string format{};
    bool isInternal = false;
    bool isBoot = false;
    bool isReadOnly = false;

    // "ext4 · Internal", "exfat · External · read-only".
    std::string subtitle() const;
    // A localization key: "Boot", "Critical", "Internal" or "Mounted".
    std::string badge() const;
    NamedColor tint() const;

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

// Facts of the boot volume's storage device. No identity.
struct DeviceInfo {
    std::string model{};
    int64_t capacity = 0;
    std::string protocolName{};
    std::string smartStatus{};
    bool isSSD = false;
    std::string serial{};

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

// A named share of the volume. Identity: name.
struct StorageCategory {
    std::string name{};
    int64_t bytes = 0;
    CategoryColor colorName = CategoryColor::gray;

    friend bool operator==(const StorageCategory&, const StorageCategory&) = default;
};

}  // namespace spanwell
