/*
 * Turns snapshots and volume figures into the texts, tints and flags that their rows and cards
 * show. Each snapshot is judged against the `now` the caller passes in.
 */
#include "screens/overview/SnapshotsLook.h"

#include "base/SaturatingMath.h"
#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

bool isRecentSnapshot(const Snapshot& snapshot, Date now) {
    // The comparison is strict: a snapshot exactly recentSnapshotAge old counts as removable.
    return snapshot.date > now.adding(-recentSnapshotAge);
}

SnapshotRowLook snapshotRowLook(const Snapshot& snapshot, Date now) {
    if (isRecentSnapshot(snapshot, now)) return {true, localized("Keep"), NamedColor::green};
    return {false, localized("Removable"), NamedColor::accent};
}

std::string snapshotCountText(size_t count) { return std::to_string(count); }

std::string emptySnapshotListText(bool scanHasSnapshots) {
    if (!scanHasSnapshots)
        return localized(
            "No local snapshots. macOS creates them when Time Machine runs without its destination attached.");
    return localized("No snapshot matches the search.");
}

std::optional<std::string> thinningFootnote(bool canThin) {
    if (!canThin) return std::nullopt;
    return localized("Thinning may ask for administrator rights. The freed space appears shortly after.");
}

VolumeCardLook volumeCardLook(const VolumeInfo& volume) {
    VolumeCardLook look;
    // When the free figure exceeds the total, used comes out negative and is then shown as zero.
    const int64_t used = saturatingSubtract(volume.total, volume.free);
    look.usedBytes = used < 1 ? 0 : used;
    // A total below one byte gives a fraction of 0 rather than dividing by zero.
    look.usedFraction = volume.total < 1 ? 0 : static_cast<double>(look.usedBytes) / static_cast<double>(volume.total);
    look.usedText = localizedFormat("%@ used", {formatBytes(look.usedBytes)});
    look.freeText = localizedFormat("%@ free", {formatBytes(volume.free)});
    look.badge = localized(volume.badge());
    look.tint = volume.tint();
    return look;
}

}  // namespace spanwell
