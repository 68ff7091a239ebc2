#include "services/SizeGroupHasher.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/IoPriority.h"

namespace spanwell {

struct SizeGroupHasher::Group {
    int64_t size = 0;
    std::vector<size_t> files;  // one candidate per distinct file, in found order
    std::vector<size_t> paths;  // how many candidates reach each
    std::vector<std::optional<ContentReader::Edges>> edges;
    size_t pending = 0;         // tasks queued or running
    bool readingWhole = false;
};

unsigned duplicateHashingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

SizeGroupHasher::SizeGroupHasher(const std::vector<DuplicateCandidate>& candidates, unsigned threads)
    : candidates_(candidates),
      representative_(candidates.size()),
      contents_(candidates.size()),
      maxGroupsUnderWay_(4 * std::max(threads, 1u)) {
    for (size_t i = 0; i < candidates.size(); ++i) representative_[i] = i;
    const bool lowPriority = currentThreadIoPriority() == lowIoPriority();
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this, lowPriority] { work(lowPriority); });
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
        if (added) {
            group->files.push_back(member);
            group->paths.push_back(1);
        } else {
            representative_[member] = group->files[at->second];
            ++group->paths[at->second];
        }
    }
    group->edges.resize(group->files.size());
    // One file reached by several links has nothing to be told apart from.
    group->readingWhole = group->files.size() == 1;

    std::lock_guard lock(mutex_);
    Group& g = *group;
    groups_.push_back(std::move(group));
    ++groupsUnderWay_;
    g.pending = g.files.size();
    for (size_t i = 0; i < g.files.size(); ++i) tasks_.push_back({&g, i, g.readingWhole});
    workAvailable_.notify_all();
}

void SizeGroupHasher::work(bool lowPriority) {
    ScopedLowIoPriority priority(lowPriority);
    ContentReader reader;
    std::unique_lock lock(mutex_);
    while (true) {
        workAvailable_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        Task task = tasks_.front();
        tasks_.pop_front();
        lock.unlock();
        runTask(reader, task);
        lock.lock();
        if (--task.group->pending == 0) advance(*task.group);
    }
}

void SizeGroupHasher::runTask(ContentReader& reader, const Task& task) {
    Group& group = *task.group;
    const size_t candidate = group.files[task.file];
    const DuplicateCandidate& file = candidates_[candidate];
    const ListedFile listed{file.device, file.inode, file.size};
    // Each task writes only its own file's slot; the lock taken afterwards
    // publishes it.
    try {
        if (task.whole) {
            const auto& edges = group.edges[task.file];
            contents_[candidate] = reader.content(file.path, listed,
                                                  edges ? std::optional<FileStamp>(edges->stamp) : std::nullopt);
        } else {
            group.edges[task.file] = reader.edges(file.path, listed);
        }
    } catch (const std::bad_alloc&) {
        // Left out, like a file that cannot be read.
    }
}

void SizeGroupHasher::advance(Group& group) {
    if (!group.readingWhole) {
        group.readingWhole = true;
        std::map<Sha256, size_t> sameEnds;
        for (const auto& edges : group.edges)
            if (edges) ++sameEnds[edges->digest];
        for (size_t i = 0; i < group.files.size(); ++i) {
            const auto& edges = group.edges[i];
            if (!edges || (sameEnds[edges->digest] < 2 && group.paths[i] < 2)) continue;
            tasks_.push_back({&group, i, true});
            ++group.pending;
        }
        if (group.pending > 0) {
            workAvailable_.notify_all();
            return;
        }
    }
    --groupsUnderWay_;
    groupDone_.notify_all();
}

}  // namespace spanwell
