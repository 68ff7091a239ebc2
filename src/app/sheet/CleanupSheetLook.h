#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/NamedColor.h"
#include "model/PlanRecords.h"
#include "services/CleanupOutcome.h"

namespace spanwell {

// What the cleanup sheet's steps show, from the store's values. Texts come
// back localized.

// ---- Confirming ----

// "Remove <scaled size>?", or "Thin local snapshots?" when nothing staged has bytes.
std::string confirmTitle(int64_t pendingBytes, double sizeScale);
// What the staged actions hold: items that go to the Trash while it is on
// (files, applications, copies), and places emptied directly whatever the
// switch says (caches, the Trash itself; thinning snapshots counts here too).
struct StagedRemovals {
    bool toTrash = true;
    bool direct = false;
    friend bool operator==(const StagedRemovals&, const StagedRemovals&) = default;
};
StagedRemovals stagedRemovals(const std::vector<PlanAction>& actions);
// The header's sentence: where files go, or, with the Trash on and nothing
// staged that would go there, that the items are removed directly.
std::string confirmExplanation(bool useTrash, StagedRemovals staged = {});
// Where the removed items go, under the list.
struct ConfirmNote {
    std::string text;  // localized
    std::string symbol;
    std::optional<NamedColor> tint;  // none: the tertiary text colour
    friend bool operator==(const ConfirmNote&, const ConfirmNote&) = default;
};
// The note follows what happens to the staged items: to the Trash, some
// to the Trash and the caches directly, or all directly. While an earlier
// cleanup's worker is still at work (its sheet was closed before it ended),
// the note says so instead, and "Clean Now" waits for it.
ConfirmNote confirmNote(bool useTrash, bool earlierCleanupWorking = false, StagedRemovals staged = {});
// A row's size: the scaled bytes; none for a row without bytes.
std::optional<std::string> pendingRowSize(int64_t bytes, double sizeScale);

// The unscaled sum from which a removal needs a second confirmation.
inline constexpr int64_t largeCleanupBytes = 5'000'000'000;
// "Clean Now" asks again before a large removal while setting::confirmLarge is on.
bool needsSecondConfirmation(int64_t pendingBytes, bool confirmLarge);
// The second confirmation's title: the unscaled size.
std::string secondConfirmationTitle(int64_t pendingBytes);

// ---- Running ----

// The store's stage text, or "Starting…" before it has one.
std::string progressStageLine(const std::string& stage);
// "<percent>% — this can take a while for large caches".
std::string progressPercentLine(double progress);

// ---- Finished ----

// What the summary reads from the store. The words follow what happened to
// the items (moved to the Trash, deleted directly, or both), whatever the
// Trash switch said.
struct SummaryFacts {
    std::optional<CleanupOutcome> outcome;
    std::optional<int64_t> freedOnDisk;
    double sizeScale = 1;
    int64_t volumeFree = 0;
    int64_t trashBytes = 0;
    // The cleanup moved at least one item to the Trash.
    bool movedToTrash = false;
    // The Trash was emptied from the summary: the outcome is the emptying's.
    bool emptiedTrash = false;
};
// Once the free space is measured and grew: "<size> freed on disk". Before:
// "<size> moved to the Trash" when every item went there, "<n> items moved
// to the Trash and <m> items removed" for both, else "<n> items removed".
std::string summaryHeadline(const SummaryFacts& facts);
// The Trash note only when items went to the Trash.
std::string summaryNote(const SummaryFacts& facts);
struct SummaryTile {
    std::string title;  // localized
    std::string value;
    friend bool operator==(const SummaryTile&, const SummaryTile&) = default;
};
// "Freed on disk" (once measured), "Removed" and "Free space now". After
// emptying the Trash, the figures of that emptying: the space the cleanup
// had freed is left out, and "Removed" is what the headline names.
std::vector<SummaryTile> summaryTiles(const SummaryFacts& facts);
// "<n> items could not be removed"; none without failures.
std::optional<std::string> failuresTitle(const std::optional<CleanupOutcome>& outcome);
// The failures listed (the first 50), as display texts.
inline constexpr size_t listedFailureCount = 50;
std::vector<std::string> listedFailures(const std::optional<CleanupOutcome>& outcome);
// "The Trash now holds <size>.", beside "Empty Trash"; none when the cleanup
// moved nothing to the Trash or it is empty, and none until the store has
// measured the Trash after the cleanup (with the free space: freedOnDisk).
std::optional<std::string> trashLine(const SummaryFacts& facts);

}  // namespace spanwell
