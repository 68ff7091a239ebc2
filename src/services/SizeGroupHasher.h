#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "services/ContentDigest.h"
#include "services/DuplicateCandidates.h"

namespace spanwell {

// Hashes the files of size groups (candidates of one size) on a few worker
// threads while the caller goes on to the next group.
//
// Within a group, each distinct file (device and inode) is read once, however
// many hard links reach it; the links of one file are no copies of each
// other, so a file with no other of its size is not read at all. Of several
// distinct files, the first and last 64 KiB are compared first: a file whose
// ends match no other file's cannot have a duplicate and is never read in
// full. The files whose ends match are then read side by side and compared
// byte for byte; each distinct content among them is hashed once, and a file
// proven to hold the same bytes gets that SHA-256. A file that turns out to
// match no other is not hashed at all. So the groups of two distinct files
// or more, and their digests, are exactly those of hashing every file.
//
// A worker with more comparisons queued than the idle workers take compares
// several batches at once, so that their contents are hashed together on its
// thread (see ContentReader::compareSets), except beside the largest
// comparison of all while that one is much of the work left. When a worker
// then waits for work with nothing queued, one of those batches is handed
// over to it, from where its comparison stands: the last groups are not left
// to one thread.
class SizeGroupHasher {
public:
    // Makes each worker's reader (tests give readers that fail or record).
    using ReaderFactory = std::function<std::unique_ptr<ContentReader>()>;

    // `candidates` must outlive the hasher. The workers take the caller's
    // disk priority when it is the low one.
    SizeGroupHasher(const std::vector<DuplicateCandidate>& candidates, unsigned threads,
                    ReaderFactory makeReader = {});
    ~SizeGroupHasher();
    SizeGroupHasher(const SizeGroupHasher&) = delete;
    SizeGroupHasher& operator=(const SizeGroupHasher&) = delete;

    // Waits until fewer groups are under way than keep the workers busy.
    void waitForRoom();
    // Starts hashing one group: indexes into the candidates, all of one size, in found order.
    void begin(const std::vector<size_t>& members);
    // Waits until every begun group is done.
    void finish();

    // The whole content of a candidate's file (after finish()); nothing when
    // no other file of its group was found to hold the same bytes, or it
    // could not be read, or changed meanwhile.
    const std::optional<ContentReader::Content>& content(size_t candidate) const {
        return contents_[representative_[candidate]];
    }
    // How many comparisons under way were handed to a waiting worker.
    size_t handedOver() const {
        std::lock_guard lock(mutex_);
        return handedOver_;
    }

private:
    struct Group;
    struct Task {
        Group* group;
        size_t item;     // index into the group's files (ends) or batches (comparison)
        bool compare;    // compare a batch side by side, else read one file's ends
        // A comparison handed over under way, which the batch's set holds.
        std::shared_ptr<ContentReader::ComparedSet> underWay = {};
    };

    void work(bool lowPriority, const ReaderFactory& makeReader);
    void readEnds(ContentReader& reader, const Task& task);
    // Compares the batch of `first`, and of further queued comparisons, up to
    // Sha256Stream::maxTogether at a time (ContentReader::compareSets),
    // taking the lock for each.
    void compareBatches(ContentReader& reader, const Task& first);
    // Takes a queued comparison when there are more than the idle workers
    // will take, for a worker whose largest comparison under way holds
    // `largestHeld` bytes.
    std::optional<Task> nextComparison(int64_t largestHeld);
    // Queues `set`, under way, for a worker that waits with nothing to take;
    // false when none does.
    bool handOver(ContentReader::ComparedSet& set);
    // With the lock held: one of the group's tasks is done.
    void taskDone(Group& group);
    // With the lock held: what follows when a group's last task is done.
    void advance(Group& group);
    // With the lock held: queues the comparison of each batch of the group.
    void queueBatches(Group& group);

    const std::vector<DuplicateCandidate>& candidates_;
    std::vector<size_t> representative_;  // the candidate whose reading stands for this one's
    std::vector<std::optional<ContentReader::Content>> contents_;
    const size_t maxGroupsUnderWay_;
    const unsigned threads_;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable groupDone_;
    std::deque<Task> tasks_;
    std::vector<std::unique_ptr<Group>> groups_;
    size_t groupsUnderWay_ = 0;
    // Waiting for a task. Changed with the lock held; read without it only
    // to skip taking the lock when no worker waits.
    std::atomic<size_t> idleWorkers_ = 0;
    size_t handedOver_ = 0;
    // The bytes of each comparison queued or under way, and their sum.
    std::multiset<int64_t> comparisons_;
    int64_t comparisonBytes_ = 0;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

// How many threads hash at once: one per processor the process may run on,
// but a few at most, since the reads of more than that gain nothing on one disk.
unsigned duplicateHashingThreads();

}  // namespace spanwell
