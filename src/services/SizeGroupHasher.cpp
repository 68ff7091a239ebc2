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
      maxGroupsUnderWay_(4 * std::max(threads, 1u)) {
    for (size_t i = 0; i < candidates.size(); ++i) representative_[i] = i;
    const bool lowPriority = currentThreadIoPriority() == lowIoPriority();
    if (!makeReader) makeReader = [] { return std::make_unique<ContentReader>(); };
    // Threads of its own: the kit's workers are detached and cannot be joined before the candidates go.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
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
    reader.compareSets([&]() -> std::optional<ContentReader::ComparedSet> {
        if (!taken) taken = nextComparison();
        if (!taken) return std::nullopt;
        const Task task = *std::exchange(taken, std::nullopt);
        Group& group = *task.group;
        const Group::Batch& batch = group.batches[task.item];
        // Each batch writes only its own files' slots; the lock taken
        // afterwards publishes them.
        auto done = [this, &group, &batch](std::vector<std::optional<ContentReader::Content>> contents) {
            for (size_t i = 0; i < contents.size(); ++i) contents_[group.files[batch.files[i]]] = std::move(contents[i]);
            std::lock_guard lock(mutex_);
            taskDone(group);
        };
        try {
            ContentReader::ComparedSet set{{}, done};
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
    });
}

std::optional<SizeGroupHasher::Task> SizeGroupHasher::nextComparison() {
    std::lock_guard lock(mutex_);
    // Left to the workers that wait for work, as long as some do: a comparison is
    // done sooner alone on a thread than beside another.
    const auto waiting = static_cast<std::ptrdiff_t>(idleWorkers_);
    if (std::count_if(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.compare; }) <= waiting)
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
    for (size_t i = 0; i < group.batches.size(); ++i) tasks_.push_back({&group, i, true});
    group.pending += group.batches.size();
    if (group.pending > 0) workAvailable_.notify_all();
}

}  // namespace spanwell
