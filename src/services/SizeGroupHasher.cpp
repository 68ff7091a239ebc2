#include "services/SizeGroupHasher.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <utility>

#include "kit/WorkerThreads.h"
#include "platform/IoPriority.h"

namespace spanwell {

struct SizeGroupHasher::Group {
    int64_t size = 0;
    std::vector<size_t> files;  // one candidate per distinct file, in found order
    std::vector<std::optional<ContentReader::Edges>> edges;
    struct Batch {
        std::vector<size_t> files;  // indexes into `files`, compared side by side
        bool split = false;         // its files may match files of another batch
    };
    std::vector<Batch> batches;
    // The bytes of a batch's files together.
    int64_t batchBytes(size_t batch) const { return size * static_cast<int64_t>(batches[batch].files.size()); }
    size_t pending = 0;         // tasks queued or running
    bool comparing = false;
};

namespace {

// `files` in batches of at most ContentReader::maxComparedFiles, as even as can be.
std::vector<std::vector<size_t>> inBatches(const std::vector<size_t>& files) {
    const size_t count = (files.size() + ContentReader::maxComparedFiles - 1) / ContentReader::maxComparedFiles;
    std::vector<std::vector<size_t>> batches(count);
    for (size_t i = 0; i < files.size(); ++i) batches[i * count / files.size()].push_back(files[i]);
    return batches;
}

}  // namespace

unsigned duplicateHashingThreads() {
    return workerThreads(4);
}

SizeGroupHasher::SizeGroupHasher(const std::vector<DuplicateCandidate>& candidates, unsigned threads,
                                 ReaderFactory makeReader)
    : candidates_(candidates),
      representative_(candidates.size()),
      contents_(candidates.size()),
      maxGroupsUnderWay_(4 * std::max(threads, 1u)),
      threads_(std::max(threads, 1u)) {
    for (size_t i = 0; i < candidates.size(); ++i) representative_[i] = i;
    const bool lowPriority = currentThreadIoPriority() == lowIoPriority();
    if (!makeReader) makeReader = [] { return std::make_unique<ContentReader>(); };
    // Threads of its own: the kit's workers are detached and cannot be joined before the candidates go.
    for (unsigned i = 0; i < threads_; ++i)
        workers_.emplace_back([this, lowPriority, makeReader] { work(lowPriority, makeReader); });
}

SizeGroupHasher::~SizeGroupHasher() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        tasks_.clear();  // only left after an error; nobody waits for them
    }
    workAvailable_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void SizeGroupHasher::waitForRoom() {
    std::unique_lock lock(mutex_);
    groupDone_.wait(lock, [this] { return groupsUnderWay_ < maxGroupsUnderWay_; });
}

void SizeGroupHasher::finish() {
    std::unique_lock lock(mutex_);
    groupDone_.wait(lock, [this] { return groupsUnderWay_ == 0; });
}

void SizeGroupHasher::begin(const std::vector<size_t>& members) {
    auto group = std::make_unique<Group>();
    group->size = candidates_[members.front()].size;
    std::map<std::pair<uint64_t, uint64_t>, size_t> byFile;
    for (size_t member : members) {
        const DuplicateCandidate& c = candidates_[member];
        auto [at, added] = byFile.try_emplace({c.device, c.inode}, group->files.size());
        if (added) group->files.push_back(member);
        else representative_[member] = group->files[at->second];
    }
    // The links of one file are no copies of each other: with no other file
    // of its size, there is nothing to compare.
    if (group->files.size() < 2) return;
    group->edges.resize(group->files.size());

    std::lock_guard lock(mutex_);
    Group& g = *group;
    groups_.push_back(std::move(group));
    ++groupsUnderWay_;
    g.pending = g.files.size();
    for (size_t i = 0; i < g.files.size(); ++i) tasks_.push_back({&g, i, false});
    workAvailable_.notify_all();
}

void SizeGroupHasher::work(bool lowPriority, const ReaderFactory& makeReader) {
    ScopedLowIoPriority priority(lowPriority);
    std::unique_ptr<ContentReader> reader = makeReader();
    std::unique_lock lock(mutex_);
    while (true) {
        ++idleWorkers_;
        workAvailable_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        --idleWorkers_;
        if (tasks_.empty()) return;
        Task task = tasks_.front();
        tasks_.pop_front();
        lock.unlock();
        if (task.compare) compareBatches(*reader, task);
        else readEnds(*reader, task);
        lock.lock();
        if (!task.compare) taskDone(*task.group);
    }
}

void SizeGroupHasher::readEnds(ContentReader& reader, const Task& task) {
    Group& group = *task.group;
    // Each task writes only its own files' slots; the lock taken afterwards
    // publishes them.
    try {
        const DuplicateCandidate& file = candidates_[group.files[task.item]];
        group.edges[task.item] = reader.edges(file.path, {file.device, file.inode, file.size});
    } catch (const std::bad_alloc&) {
        // Left out, like a file that cannot be read.
    }
}

void SizeGroupHasher::compareBatches(ContentReader& reader, const Task& first) {
    std::optional<Task> taken = first;
    reader.compareSets([&](int64_t largestHeld) -> std::optional<ContentReader::ComparedSet> {
        if (!taken) taken = nextComparison(largestHeld);
        if (!taken) return std::nullopt;
        const Task task = *std::exchange(taken, std::nullopt);
        if (task.underWay) return std::move(*task.underWay);
        Group& group = *task.group;
        const Group::Batch& batch = group.batches[task.item];
        // Each batch writes only its own files' slots; the lock taken
        // afterwards publishes them.
        auto done = [this, &group, &batch, item = task.item](std::vector<std::optional<ContentReader::Content>> contents) {
            for (size_t i = 0; i < contents.size(); ++i) contents_[group.files[batch.files[i]]] = std::move(contents[i]);
            std::lock_guard lock(mutex_);
            const int64_t bytes = group.batchBytes(item);
            comparisons_.erase(comparisons_.find(bytes));
            comparisonBytes_ -= bytes;
            taskDone(group);
        };
        try {
            ContentReader::ComparedSet set{{}, done, {}};
            for (size_t i : batch.files) {
                const DuplicateCandidate& file = candidates_[group.files[i]];
                const auto& edges = group.edges[i];
                set.files.push_back({&file.path, {file.device, file.inode, file.size},
                                     edges ? std::optional<FileStamp>(edges->stamp) : std::nullopt,
                                     batch.split});
            }
            return set;
        } catch (const std::bad_alloc&) {
            // Left out, like files that cannot be read.
            done({});
            return std::nullopt;
        }
    }, [this](ContentReader::ComparedSet& set) { return handOver(set); });
}

bool SizeGroupHasher::handOver(ContentReader::ComparedSet& set) {
    if (idleWorkers_.load(std::memory_order_relaxed) == 0) return false;
    try {
        auto underWay = std::make_shared<ContentReader::ComparedSet>();
        std::lock_guard lock(mutex_);
        // A waiting worker takes what is queued first.
        if (idleWorkers_ <= tasks_.size()) return false;
        tasks_.push_back({nullptr, 0, true, underWay});
        *underWay = std::move(set);
        ++handedOver_;
    } catch (const std::bad_alloc&) {
        return false;  // kept by the worker that has it
    }
    workAvailable_.notify_one();
    return true;
}

std::optional<SizeGroupHasher::Task> SizeGroupHasher::nextComparison(int64_t largestHeld) {
    std::lock_guard lock(mutex_);
    // Left to the workers that wait for work, as long as some do: a comparison is
    // done sooner alone on a thread than beside another.
    const auto waiting = static_cast<std::ptrdiff_t>(idleWorkers_);
    if (std::count_if(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.compare; }) <= waiting)
        return std::nullopt;
    // Nor is the largest comparison of all slowed by others beside it while
    // it is more than half an even share of those under way or queued: it
    // would end last, long after the other workers ran out of work.
    if (threads_ >= 2 && largestHeld > 0 && !comparisons_.empty() && largestHeld >= *comparisons_.rbegin() &&
        2 * static_cast<int64_t>(threads_) * largestHeld > comparisonBytes_)
        return std::nullopt;
    auto at = std::find_if(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.compare; });
    const Task task = *at;
    tasks_.erase(at);
    return task;
}

void SizeGroupHasher::taskDone(Group& group) {
    if (--group.pending == 0) advance(group);
}

void SizeGroupHasher::advance(Group& group) {
    if (!group.comparing) {
        group.comparing = true;
        // The files whose ends match another's, one batch per set of equal
        // ends (in found order).
        std::vector<std::vector<size_t>> sameEnds;
        std::map<ContentReader::EdgesHash, size_t> endsIndex;
        for (size_t i = 0; i < group.files.size(); ++i) {
            const auto& edges = group.edges[i];
            if (!edges) continue;
            auto [at, added] = endsIndex.try_emplace(edges->hash, sameEnds.size());
            if (added) sameEnds.emplace_back();
            sameEnds[at->second].push_back(i);
        }
        for (const auto& same : sameEnds) {
            if (same.size() == 1) continue;
            std::vector<std::vector<size_t>> batches = inBatches(same);
            for (auto& files : batches) group.batches.push_back({std::move(files), batches.size() > 1});
        }
        queueBatches(group);
        if (group.pending > 0) return;
    }
    --groupsUnderWay_;
    groupDone_.notify_all();
}

void SizeGroupHasher::queueBatches(Group& group) {
    for (size_t i = 0; i < group.batches.size(); ++i) {
        tasks_.push_back({&group, i, true});
        const int64_t bytes = group.batchBytes(i);
        comparisons_.insert(bytes);
        comparisonBytes_ += bytes;
    }
    group.pending += group.batches.size();
    if (group.pending > 0) workAvailable_.notify_all();
}

}  // namespace spanwell
