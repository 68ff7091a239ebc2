/*
 * Turns the store's values into the localized titles, notes and tiles that the cleanup sheet's
 * confirm, progress and summary steps show. Each function works from its arguments alone and keeps
 * no state. Sizes go through formatBytes, and are scaled by sizeScale wherever the figure shown is
 * the scaled one. The summary functions share one SummaryFacts and test their cases in a fixed
 * order, so the headline, note and tiles agree for the same facts.
 */
#include "app/sheet/CleanupSheetLook.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/ShownSizes.h"
#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

std::string confirmTitle(int64_t pendingBytes, double sizeScale) {
    // Zero or negative bytes mean nothing staged holds space. For example, pendingBytes 0 gives
    // the snapshot title.
    if (pendingBytes < 1) return localized("Thin local snapshots?");
    return localizedFormat("Remove %@?", {formatBytes(scaledBytes(pendingBytes, sizeScale))});
}

StagedRemovals stagedRemovals(const std::vector<PlanAction>& actions) {
    // Starts with both flags false, unlike the struct's default, where toTrash is true. An empty
    // action list therefore reports neither kind, and every action that is not a Trash action
    // counts as direct.
    StagedRemovals staged{false, false};
    for (const PlanAction& action : actions) {
        if (std::holds_alternative<PlanAction::Trash>(action.value)) staged.toTrash = true;
        else staged.direct = true;
    }
    return staged;
}

std::string confirmExplanation(bool useTrash, StagedRemovals staged) {
    // The order of cases matters. Trash on with nothing Trash-bound comes first, then Trash on
    // with some Trash-bound items. The Trash-off text covers every staged mix.
    if (useTrash && !staged.toTrash)
        return localized(
            "These items are removed directly, not moved to the Trash: leaving them there would not free any space.");
    if (useTrash)
        return localized(
            "Files move to the Trash and can be put back until you empty it. Caches are removed directly, because "
            "leaving them in the Trash would not free any space.");
    return localized(
        "These items are removed immediately and cannot be recovered. Turn on \u201CMove files to Trash\u201D in "
        "Settings if you would rather keep a way back.");
}

ConfirmNote confirmNote(bool useTrash, bool earlierCleanupWorking, StagedRemovals staged) {
    // An earlier cleanup still at work outranks every other note, and its note carries no tint.
    if (earlierCleanupWorking)
        return {localized("An earlier cleanup is still finishing. Clean Now is ready when it ends."),
                "clock.arrow.circlepath", std::nullopt};
    // Trash off and nothing Trash-bound both get the orange warning. For example, useTrash true
    // with staged {false, true} gives "Removed directly".
    if (!useTrash) return {localized("Files are deleted immediately"), "exclamationmark.triangle", NamedColor::orange};
    if (!staged.toTrash)
        return {localized("Removed directly, not moved to the Trash"), "exclamationmark.triangle", NamedColor::orange};
    // Only a mix of Trash-bound and direct items mentions caches. When everything is Trash-bound,
    // the plain Trash note is shown.
    if (staged.direct) return {localized("Files go to the Trash; caches are removed directly"), "trash", std::nullopt};
    return {localized("Files go to the Trash"), "trash", std::nullopt};
}

std::optional<std::string> pendingRowSize(int64_t bytes, double sizeScale) {
    // A row with fewer than 1 byte shows no size, and pendingRow then adds no size label.
    if (bytes < 1) return std::nullopt;
    return formatBytes(scaledBytes(bytes, sizeScale));
}

bool needsSecondConfirmation(int64_t pendingBytes, bool confirmLarge) {
    // The threshold compares unscaled bytes. For example, 5'000'000'000 pending asks again and one
    // byte fewer does not. With confirmLarge off it never asks.
    return confirmLarge && pendingBytes >= largeCleanupBytes;
}

std::string secondConfirmationTitle(int64_t pendingBytes) {
    // Unlike confirmTitle, this size is unscaled, so it matches the unscaled sum that the
    // threshold compares.
    return localizedFormat("Remove %@?", {formatBytes(pendingBytes)});
}

std::string progressStageLine(const std::string& stage) {
    // An empty stage string means the store has not reported a stage yet.
    return stage.empty() ? localized("Starting\u2026") : displayText(stage);
}

std::string progressPercentLine(double progress) {
    // NaN or infinite progress shows 0, and values out of range are clamped. For example, 1.37
    // reads 100 and -0.2 reads 0. The clamped fraction is then multiplied by 100 and formatted as
    // a whole number.
    const double shown = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return localizedFormat("%@% \u2014 this can take a while for large caches", {formatWholeNumber(shown * 100)});
}

std::string summaryHeadline(const SummaryFacts& facts) {
    // A missing outcome reads as a default-constructed CleanupOutcome, so every figure below comes
    // from its defaults.
    const CleanupOutcome done = facts.outcome.value_or(CleanupOutcome{});
    // After emptying, the outcome is the emptying's: it says what that freed.
    if (facts.emptiedTrash) return localizedFormat("%@ freed by emptying the Trash", {formatBytes(done.bytesFreed)});
    // A measured gain counts only when it is positive. Zero, or a shrink, falls through to the
    // item counts.
    if (facts.freedOnDisk && *facts.freedOnDisk > 0)
        return localizedFormat("%@ freed on disk", {formatBytes(*facts.freedOnDisk)});
    const long long trashed = done.itemsTrashed;
    const long long deleted = done.itemsDeleted();
    // When every item was trashed, the headline names the bytes moved. A mix names both counts.
    // Otherwise only the deletions are named, even when that count is 0.
    if (trashed > 0 && deleted == 0) return localizedFormat("%@ moved to the Trash", {formatBytes(done.bytesTrashed)});
    if (trashed > 0)
        return localizedFormat("^[%lld item](inflect: true) moved to the Trash and ^[%lld item](inflect: true) removed",
                               {trashed, deleted});
    return localizedFormat("^[%lld item](inflect: true) removed", {deleted});
}

std::string summaryNote(const SummaryFacts& facts) {
    const CleanupOutcome done = facts.outcome.value_or(CleanupOutcome{});
    // Skipped administrator steps outrank every other note, including the note for an emptied
    // Trash.
    if (done.needsAdministrator)
        return localized("Some steps needed administrator rights and were skipped. Everything else finished.");
    if (facts.emptiedTrash) return localized("The Trash was emptied, so its space is free on the disk again.");
    if (done.itemsTrashed > 0 && done.itemsDeleted() == 0)
        return localized("Items are in the Trash, so the disk has not shrunk yet. Emptying it reclaims the space.");
    if (done.itemsTrashed > 0)
        return localized(
            "The items in the Trash take their space until it is emptied; the others were removed from the disk.");
    // Reached only when nothing went to the Trash. Until freedOnDisk is measured, the note says
    // that measuring is still going on.
    if (!facts.freedOnDisk) return localized("Measuring how much space was freed\u2026");
    return localized("Space freed on the disk, measured before and after.");
}

std::vector<SummaryTile> summaryTiles(const SummaryFacts& facts) {
    std::vector<SummaryTile> tiles;
    // A missing outcome shows 0 removed.
    const int64_t removed = facts.outcome ? facts.outcome->bytesFreed : 0;
    if (facts.emptiedTrash) {
        // The figure the headline names; what the cleanup freed before is not this outcome's.
        tiles.push_back({localized("Removed"), formatBytes(removed)});
    } else {
        // The "Freed on disk" tile appears only once the gain is measured, and it comes before
        // "Removed".
        if (facts.freedOnDisk) tiles.push_back({localized("Freed on disk"), formatBytes(*facts.freedOnDisk)});
        tiles.push_back({localized("Removed"), formatBytes(scaledBytes(removed, facts.sizeScale))});
    }
    tiles.push_back({localized("Free space now"), formatBytes(facts.volumeFree)});
    return tiles;
}

std::optional<std::string> failuresTitle(const std::optional<CleanupOutcome>& outcome) {
    // Returns none for a missing outcome as well as for an empty failure list.
    if (!outcome || outcome->failures.empty()) return std::nullopt;
    return localizedFormat("^[%lld item](inflect: true) could not be removed",
                           {static_cast<long long>(outcome->failures.size())});
}

std::vector<std::string> listedFailures(const std::optional<CleanupOutcome>& outcome) {
    std::vector<std::string> listed;
    if (!outcome) return listed;
    // Lists at most listedFailureCount entries. For example, 73 failures list the first 50, while
    // failuresTitle still counts 73.
    const size_t count = std::min(outcome->failures.size(), listedFailureCount);
    listed.reserve(count);
    for (size_t i = 0; i < count; ++i) listed.push_back(displayText(outcome->failures[i]));
    return listed;
}

std::optional<std::string> trashLine(const SummaryFacts& facts) {
    // The Trash's size is read again with the free space: until then it is the size from before the cleanup.
    if (!facts.movedToTrash || !facts.freedOnDisk || facts.trashBytes < 1) return std::nullopt;
    return localizedFormat("The Trash now holds %@.", {formatBytes(facts.trashBytes)});
}

}  // namespace spanwell
