#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/FileURL.h"
#include "model/PlanRecords.h"
#include "platform/NoFollowPath.h"
#include "services/Cleaner.h"
#include "services/CleanupOutcome.h"

namespace spanwell {

// What the duplicate search recorded of a copy that a cleanup is to remove,
// and of the keeper of its group. The search may be hours old: the copy goes
// only while both files are still as recorded, so the contents it was found
// equal to are still kept.
struct DuplicateCopyCheck {
    FileURL copy;
    Date copyModified;
    std::optional<FileURL> keeper;  // none: the group keeps no copy, so nothing of it may go
    Date keeperModified;
    int64_t bytes = 0;  // the logical size of each copy

    friend bool operator==(const DuplicateCopyCheck&, const DuplicateCopyCheck&) = default;
};

// The checks for the items of the `trash` actions that are copies, not
// keepers, of `groups`, in action order.
std::vector<DuplicateCopyCheck> duplicateCopyChecks(const std::vector<PlanAction>& actions,
                                                    const std::vector<DuplicateGroup>& groups);

// The copy's identity when the copy and its keeper are both regular files
// with the recorded size and modification time, each reached without
// following a link; nothing otherwise.
std::optional<FileIdentity> verifiedCopy(const DuplicateCopyCheck& check);

// Runs `actions` as Cleaner::run does, but checks each item of a `trash`
// action that `checks` names right before its turn: an item whose check
// fails is a failed step, and one that passes is removed only while it is
// still the file that was checked.
CleanupOutcome runCheckedCleanup(const Cleaner& cleaner, const std::vector<PlanAction>& actions,
                                 const std::vector<DuplicateCopyCheck>& checks, const CleanupToken& token,
                                 bool useTrash, const Cleaner::Progress& progress);

}  // namespace spanwell
