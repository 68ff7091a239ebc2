// The work-sharing queue of a shared walk: giving folders, finishing them,
// taking them back.
#include "scan/WorkShare.h"

#include <algorithm>
#include <utility>

namespace spanwell {

GivenFolders* WorkShare::prepare(UniqueFd parent, std::string parentPath, std::vector<uint64_t> ancestors,
                                 const HardLinks* giver) {
    std::lock_guard lock(lock_);
    // Folders are given only while more threads are idle than batches wait, e.g. 2 idle and 2
    // waiting gives null.
    if (idle_ <= waiting_.size()) return nullptr;
    // given_ is a deque, so growing it keeps every earlier GivenFolders at its address.
    return &given_.emplace_back(std::move(parent), std::move(parentPath), std::move(ancestors), giver);
}

void WorkShare::give(GivenFolders& folders) {
    {
        std::lock_guard lock(lock_);
        waiting_.push_back(&folders);
        updateWanted();
    }
    // The notify runs after the lock is released, so the woken taker does not block on it at once.
    offered_.notify_one();
}

void WorkShare::finish(GivenFolders& folders) {
    {
        std::lock_guard lock(lock_);
        // The state is set under the lock that takeBack's wait predicate reads, so the giver
        // cannot miss the change.
        folders.state = GivenFolders::State::done;
    }
    walked_.notify_all();
}

bool WorkShare::takeBack(GivenFolders& folders) {
    std::unique_lock lock(lock_);
    if (folders.state == GivenFolders::State::waiting) {
        std::erase(waiting_, &folders);
        folders.state = GivenFolders::State::takenBack;
        updateWanted();
        lock.unlock();
        // The descriptor is closed outside the lock, once the batch has left the queue.
        folders.parent.reset();
        return true;
    }
    giverWaits_.fetch_add(1, std::memory_order_relaxed);
    // A taken batch keeps the giver here until the taker's finish() marks it done.
    walked_.wait(lock, [&] { return folders.state == GivenFolders::State::done; });
    return false;
}

}  // namespace spanwell
