#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Date.h"
#include "model/NamedColor.h"
#include "model/ScanRecords.h"

namespace spanwell {

// What the snapshots and volumes screen shows. Texts are ready to show.

// A snapshot is kept by thinning while it is less than a day old.
inline constexpr double recentSnapshotAge = 86'400;

// Dated strictly later than a day before `now`.
bool isRecentSnapshot(const Snapshot& snapshot, Date now);

// A recent snapshot's dot is green; an older one's takes the tertiary tone.
struct SnapshotRowLook {
    bool recent;
    std::string pill;     // "Keep" or "Removable"
    NamedColor pillTint;  // green or accent
    friend bool operator==(const SnapshotRowLook&, const SnapshotRowLook&) = default;
};
SnapshotRowLook snapshotRowLook(const Snapshot& snapshot, Date now);

// The count in the header: plain digits, every snapshot of the scan.
std::string snapshotCountText(size_t count);

// What the list says when it shows no row: there are none at all, or the
// search leaves none.
std::string emptySnapshotListText(bool scanHasSnapshots);

// The footnote under the list: how thinning goes; nothing where no snapshot
// can be thinned.
std::optional<std::string> thinningFootnote(bool canThin);

// A volume card's figures.
struct VolumeCardLook {
    int64_t usedBytes = 0;    // total − free, never below 0
    double usedFraction = 0;  // 0 when the size is unknown
    std::string usedText;     // "<used> used"
    std::string freeText;     // "<free> free"
    std::string badge;        // localized
    NamedColor tint;
};
VolumeCardLook volumeCardLook(const VolumeInfo& volume);

}  // namespace spanwell
