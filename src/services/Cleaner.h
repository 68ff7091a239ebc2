#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/FileURL.h"
#include "model/PlanRecords.h"
#include "platform/CleanupGuard.h"
#include "base/Date.h"
#include "platform/Layout.h"
#include "platform/NoFollowPath.h"
#include "platform/Trash.h"
#include "services/CleanupOutcome.h"
#include "services/ListedItem.h"
#include "services/RemovalScope.h"

namespace spanwell {

// The failure text of a snapshot-thinning step that did not succeed.
inline constexpr std::string_view snapshotThinningFailure = "Local snapshots need administrator rights";

// Carries out approved cleanup actions: moves items to the Trash or deletes
// them, thins local snapshots, and empties and measures the Trash. It decides
// nothing about what goes; it refuses, through its guard, what must never go.
// Every operation is synchronous and never throws.
class Cleaner {
public:
    // One step of a run.
    struct Step {
        enum class Kind {
            trash,          // move the item to the Trash
            remove,         // delete the item directly
            thinSnapshots,  // delete local snapshots older than a day
            failed,         // a folder to empty that was refused or could not be listed
        };
        Kind kind = Kind::remove;
        FileURL url{};
        // For an entry of a folder being emptied: the object listed, which
        // must still be there when its turn comes.
        std::optional<FileIdentity> listed{};
        // A failed step: why, when there is more to say than the path.
        std::string reason{};

        friend bool operator==(const Step&, const Step&) = default;
    };

    // Deletes the local snapshots older than the cutoff; false when one could not be deleted.
    using SnapshotThinner = std::function<bool(Date cutoff)>;
    // A progress line and the fraction of the run done (0 to 1).
    using Progress = std::function<void(const std::string& line, double fraction)>;

    // Without a thinner, the layout's local snapshots are thinned (on Linux
    // there are none: nothing to thin, which succeeds).
    explicit Cleaner(Layout layout, SnapshotThinner thinner = {});
    // `excluded`: the folders the user excluded from scans, as absolute
    // paths. Emptying a cache place leaves alone each of its entries that is,
    // lies in or holds one of them (an entry is never emptied around one: it
    // stays whole).
    Cleaner(Layout layout, std::unordered_set<std::string> excluded, SnapshotThinner thinner = {});

    const Layout& layout() const { return layout_; }
    const Trash& trash() const { return trash_; }

    // Allocated bytes in the user's Trash: the files/ and info/ of each of its
    // folders (the home trash and those of other file systems); 0 when there
    // is none.
    int64_t trashBytes() const;

    // "Moving NAME to the Trash…", "Removing NAME…", "Thinning local snapshots…".
    static std::string progressText(const Step& step);

    // The allocated bytes an item takes: a folder measured through, on its own
    // file system and without following links; 0 when there is nothing.
    static int64_t allocatedSize(const std::string& path);

    // Runs the steps of `actions`. `progress` hears each step's line before
    // the step, then "Finished" or, when the token was found stopped before
    // a step, "Stopped" (both at 1). An item taken away whole must lie where
    // the removal scope allows and be a file, folder or link.
    CleanupOutcome run(const std::vector<PlanAction>& actions, const CleanupToken& token, bool useTrash,
                       const Progress& progress) const;
    // The same for a staged cleanup: every item taken away whole, and every
    // folder emptied, must be one of `staged`, and is taken only while it is
    // still what was listed (a duplicate copy: while its kept copy is too,
    // and the two still hold the same contents), and while its listing tells
    // which object it was (identifiesObject). An application, or a place
    // staged with one, goes only while the application listing finds that
    // application and lists the item with it (listedAppPlaces). Anything else
    // is a failed step with its reason.
    CleanupOutcome run(const std::vector<PlanAction>& actions, const std::vector<StagedItem>& staged,
                       const CleanupToken& token, bool useTrash, const Progress& progress) const;
    // The same without progress and with trash steps for `trash` actions.
    CleanupOutcome run(const std::vector<PlanAction>& actions, const CleanupToken& token) const;

    // Deletes every trashed item with its info file, in each folder of the
    // Trash; the folders stay. An item that another emptying removed
    // meanwhile is neither counted nor a failure.
    CleanupOutcome emptyTrash(const CleanupToken& token) const;

private:
    struct RunState;
    class StagedIndex;
    struct FolderSteps;

    // The steps of the actions, in order, all listed before the first runs.
    // A folder to empty is listed now, each entry a remove step (the Trash:
    // each trashed item, and each info file without an item), but for the
    // entries the exclusions keep; a folder that is refused or cannot be
    // listed (unless it does not exist), and a Trash folder that is not a
    // real folder, becomes a failed step.
    std::vector<Step> expand(const std::vector<PlanAction>& actions, bool useTrash, const StagedIndex* staged,
                             std::vector<FolderSteps>* folders) const;
    void expandFolder(const FileURL& url, std::vector<Step>& steps, const StagedIndex* staged,
                      std::optional<std::vector<std::string>>& trashFolders) const;
    void expandTrash(const FileURL& url, std::vector<Step>& steps) const;
    CleanupOutcome execute(const std::vector<Step>& steps, const StagedIndex* staged,
                           const std::vector<FolderSteps>& folders, const CleanupToken& token,
                           const Progress& progress) const;
    // False when the step failed.
    bool perform(const Step& step, CleanupOutcome& outcome, RunState& state, const StagedIndex* staged) const;
    bool remove(const Step& step, const std::optional<FileIdentity>& expected, CleanupOutcome& outcome,
                RunState& state) const;
    // The object a whole item must still be when it goes, or why it may not.
    struct Cleared {
        enum class Verdict {
            goes,          // while it is still `expected`
            plainFailure,  // a failure the path alone tells (the guard's, or not there)
            refused,       // may not go, for `reason`
        };
        Verdict verdict = Verdict::goes;
        std::optional<FileIdentity> expected;
        std::string reason;

        static Cleared goes(std::optional<FileIdentity> expected) { return {Verdict::goes, expected, {}}; }
        static Cleared plainFailure() { return {Verdict::plainFailure, std::nullopt, {}}; }
        static Cleared refused(std::string reason) { return {Verdict::refused, std::nullopt, std::move(reason)}; }
    };
    Cleared clearItem(const std::string& path, const StagedIndex* staged) const;

    Layout layout_;
    std::unordered_set<std::string> excluded_;
    CleanupGuard guard_;
    Trash trash_;
    RemovalScope scope_;
    SnapshotThinner thinner_;
};

}  // namespace spanwell
