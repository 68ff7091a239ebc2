#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace spanwell {

// What a cleanup did.
struct CleanupOutcome {
    int64_t bytesFreed = 0;
    int64_t itemsRemoved = 0;           // trash and remove steps that succeeded
    std::vector<std::string> failures;  // one text per failed step, in step order
    bool needsAdministrator = false;    // a snapshot-thinning step failed
    bool cancelled = false;             // the run ended at the stop flag
    // Of the items removed, those moved to the Trash (the rest were deleted
    // directly), and the bytes they took: what the words after a cleanup
    // tell apart.
    int64_t itemsTrashed = 0;
    int64_t bytesTrashed = 0;

    int64_t itemsDeleted() const { return itemsRemoved - itemsTrashed; }
    int64_t bytesDeleted() const { return bytesFreed - bytesTrashed; }
    // What the run took away, as its actions name them, in step order: the
    // items moved or deleted whole, and the folders emptied of every entry.
    std::vector<std::string> removedItems;
    std::vector<std::string> emptiedFolders;
    // The folders to empty that lost some of their entries but not all
    // (the run stopped inside one, or an entry could not be removed), in
    // step order: what they hold now is known to nobody but the disk.
    std::vector<std::string> partlyEmptiedFolders;

    friend bool operator==(const CleanupOutcome&, const CleanupOutcome&) = default;
};

// The stop flag of one cleanup, shared by the store (which sets it) and the
// running cleanup (which reads it before each step). Never reset: every run
// gets a fresh token.
class CleanupToken {
public:
    void stop() {
        std::lock_guard hold(lock_);
        stopped_ = true;
    }
    bool isStopped() const {
        std::lock_guard hold(lock_);
        return stopped_;
    }

private:
    mutable std::mutex lock_;
    bool stopped_ = false;
};

}  // namespace spanwell
