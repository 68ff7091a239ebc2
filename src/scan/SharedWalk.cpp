// The walk shared by threads: listing the first levels, cutting the level
// below into parts, walking parts and folders given away on every thread,
// merging each part in walk order (walking a folder again where needed) and
// assembling the tree on the calling thread. The words are those of the
// glossary in SharedWalk.h.
#include "scan/SharedWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "base/PathText.h"
#include "base/SaturatingMath.h"
#include "platform/Cancellation.h"
#include "platform/FileDescriptor.h"
#include "scan/DirectoryReader.h"
#include "scan/OneThreadWalk.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/WorkShare.h"

namespace spanwell {

namespace {

// The shared walk; SharedWalk.h tells how it goes, in the words used here.
class SharedWalk {
public:
    SharedWalk(const WalkContext& context, WalkResult& out, unsigned threads)
        : context_(context), out_(out), links_(context.links ? *context.links : ownLinks_), threads_(threads),
          partDescriptorLimit_(std::max<size_t>(32, walkDescriptorLimit / threads)),
          stopping_(context.stop, Abort{&abort_}) {}

    // Nothing when the top cannot be read well enough to share its walk.
    std::optional<NodePtr> run(const std::string& rootPath, int topFd, const RootReports* reports);

private:
    static constexpr size_t upperLevels = 4;
    static constexpr size_t sharesPerThread = 8;
    static constexpr size_t none = static_cast<size_t>(-1);

    struct Abort {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };

    // A listed file counted when a walk on one thread would count it: one
    // with several links or a large one.
    struct Kept {
        std::string name;
        DirectoryReader::Entry entry;
    };

    struct Folder {
        std::string path;
        size_t nameStart = 0;  // its name is path[nameStart...]
        uint64_t inode = 0;
        size_t parent = none;  // none for the top
        bool isPackage = false;
        bool vanished = false;  // gone when opened: left out of the tree
        bool unreadable = false;
        // A listed folder: what its other entries count, the files counted
        // later, and the subfolders the walk enters, in listing order (they
        // follow each other in folders_).
        bool listed = false;
        int64_t ownBytes = 0;
        int64_t fileCount = 0;
        std::optional<Date> newest;
        std::vector<Kept> later;
        std::vector<size_t> subfolders;
        // Its descriptor (not the top's, which is the caller's), held from its
        // listing while its subfolders are still to be opened.
        UniqueFd fd;
        // A folder walked in a part: the part, and what its walk yielded
        // (its tree, until assembled; the rest, until merged).
        size_t part = none;
        WalkResult walked;
    };

    struct Part {
        explicit Part(const HardLinks* earlier) : links(earlier) {}
        size_t first = 0;  // its folders, folders_[first, end), subfolders of one folder
        size_t end = 0;
        // What it counts: a file already counted in walk order before the
        // walk of the part (in another root, a part or folder merged) is
        // counted there, never here.
        HardLinks links;
        std::exception_ptr error;
        std::atomic<bool> done{false};
        bool merged = false;
    };

    void list(size_t self);
    // The parts of the level of `level`, runs of subfolders of one folder each.
    void makeParts(const std::vector<size_t>& level);
    // The folders a walk of folder `index` is inside, from the top down.
    std::vector<uint64_t> ancestorsOf(size_t index) const;
    // Walks the part's folders with `links`; an error escapes.
    void walkFolders(Part& part, const std::stop_token& stop, HardLinks& links, NodeBlocks& nodes);
    // Walks the folder `index` with `walk` into its `walked`, in place of what it held.
    void walkFolder(size_t index, OneThreadWalk& walk, const std::vector<uint64_t>& ancestors);
    void walkPart(Part& part, NodeBlocks& nodes);
    // Walks folders another walk gave away.
    void walkGiven(GivenFolders& given, NodeBlocks& nodes);
    // Notes the first error any thread met, and stops the others.
    void fail(const std::exception_ptr& error);
    // Waits for `part`, walking other parts and folders given away meanwhile.
    void await(Part& part);
    void merge(Part& part);
    // The node of a listed folder (null when it vanished), its parts merged.
    NodePtr assemble(Folder& folder, const RootReports* reports);
    // Throws the first error any thread met.
    [[noreturn]] void rethrow();
    // Opens the listed folder's subfolder `index` below the descriptor the
    // folder is held by, as a walk on one thread opens it.
    int openSubfolder(size_t index) const {
        const Folder& folder = folders_[index];
        return openFolderAt(folder.parent == 0 ? topFd_ : folders_[folder.parent].fd.get(),
                            folder.path.c_str() + folder.nameStart);
    }

    const WalkContext& context_;
    WalkResult& out_;
    HardLinks ownLinks_;
    HardLinks& links_;
    const unsigned threads_;
    // Each part's walk holds fewer descriptors than a walk alone, so that all
    // of them together stay within a few hundred.
    const size_t partDescriptorLimit_;
    std::stop_source abort_;
    std::stop_callback<Abort> stopping_;
    int topFd_ = -1;
    uint64_t device_ = 0;
    std::deque<Folder> folders_;  // the top first, then level by level
    std::deque<Part> parts_;      // in walk order
    std::atomic<size_t> nextPart_{0};
    WorkShare share_;
    std::mutex lock_;
    std::exception_ptr firstError_;
    NodeBlocks nodes_;  // the calling thread's
};

void SharedWalk::list(size_t self) {
    Folder& folder = folders_[self];  // stays in place: folders_ is a deque
    folder.listed = true;
    // The top is listed through the caller's descriptor, as a walk on one thread lists it.
    UniqueFd own(folder.parent == none ? -1 : openSubfolder(self));
    const int fd = folder.parent == none ? topFd_ : own.get();
    if (fd < 0) {
        folder.vanished = folder.parent != none && errno == ENOENT;
        folder.unreadable = !folder.vanished;
        return;
    }
    FolderLineage lineage;
    startLineage(lineage, device_, folders_.front().inode, context_, ancestorsOf(self));
    lineage.push(folder.inode);

    // Most entries count the same whenever they are counted, and are counted
    // now; which subfolders the walk enters does not depend on the order
    // either. Files with several links and large files are counted in turn.
    std::string scratch = folder.path;
    std::vector<LargeFile> noLargeFiles;
    FolderTally tally(scratch, device_, context_.excluded, noLargeFiles);
    DirectoryReader reader;
    reader.start(fd, largeFileThreshold, lineage);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (!entry.isDirectory && (entry.linkCount > 1 || entry.allocatedBytes >= largeFileThreshold)) {
            folder.later.push_back({std::string(entry.name), entry});
            continue;
        }
        if (!tally.add(entry)) continue;
        Folder& sub = folders_.emplace_back();
        sub.path = folder.path;
        appendChildName(sub.path, entry.name);
        sub.nameStart = sub.path.size() - entry.name.size();
        sub.inode = entry.inode;
        sub.parent = self;
        sub.isPackage = entry.isPackage();
        folder.subfolders.push_back(folders_.size() - 1);
    }
    folder.unreadable = reader.failed();
    folder.ownBytes = tally.ownBytes();
    folder.fileCount = tally.fileCount();
    folder.newest = tally.newest();
    if (!folder.subfolders.empty()) folder.fd = std::move(own);
}

void SharedWalk::makeParts(const std::vector<size_t>& level) {
    const size_t wanted = sharesPerThread * threads_;
    const size_t run = std::max<size_t>(1, (level.size() + wanted - 1) / wanted);
    for (size_t i = 0; i < level.size();) {
        // A run never goes past the last subfolder of its folder.
        const size_t parent = folders_[level[i]].parent;
        size_t j = i + 1;
        while (j < level.size() && j - i < run && folders_[level[j]].parent == parent) ++j;
        Part& part = parts_.emplace_back(&links_);
        part.first = level[i];
        part.end = level[j - 1] + 1;
        for (size_t k = i; k < j; ++k) folders_[level[k]].part = parts_.size() - 1;
        i = j;
    }
}

std::vector<uint64_t> SharedWalk::ancestorsOf(size_t index) const {
    std::vector<uint64_t> chain;
    for (size_t at = folders_[index].parent; at != none; at = folders_[at].parent) chain.push_back(folders_[at].inode);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void SharedWalk::walkFolders(Part& part, const std::stop_token& stop, HardLinks& links, NodeBlocks& nodes) {
    WalkContext context = context_;
    context.stop = stop;
    context.links = &links;
    OneThreadWalk walk(context, nodes, partDescriptorLimit_, &share_);
    const std::vector<uint64_t> ancestors = ancestorsOf(part.first);
    for (size_t index = part.first; index < part.end; ++index) walkFolder(index, walk, ancestors);
}

void SharedWalk::walkFolder(size_t index, OneThreadWalk& walk, const std::vector<uint64_t>& ancestors) {
    Folder& folder = folders_[index];
    folder.walked = WalkResult();
    UniqueFd fd(openSubfolder(index));
    folder.vanished = !fd && errno == ENOENT;
    if (!folder.vanished) folder.walked.root = walk.run(folder.path, fd.get(), folder.walked, nullptr, ancestors);
}

void SharedWalk::walkPart(Part& part, NodeBlocks& nodes) {
    try {
        throwIfCancelled(abort_.get_token());
        walkFolders(part, abort_.get_token(), part.links, nodes);
    } catch (...) {
        part.error = std::current_exception();
        fail(part.error);
    }
    share_.notify([&] { part.done.store(true, std::memory_order_release); });
}

void SharedWalk::walkGiven(GivenFolders& given, NodeBlocks& nodes) {
    try {
        throwIfCancelled(abort_.get_token());
        WalkContext context = context_;
        context.stop = abort_.get_token();
        context.links = &given.links;
        OneThreadWalk walk(context, nodes, partDescriptorLimit_, &share_);
        for (const std::string& name : given.names) {
            std::string path = given.parentPath;
            appendChildName(path, name);
            UniqueFd fd(openFolderAt(given.parent.get(), name.c_str()));
            const bool vanished = !fd && errno == ENOENT;
            given.nodes.push_back(vanished ? nullptr : walk.run(path, fd.get(), given.walked, nullptr, given.ancestors));
        }
    } catch (...) {
        given.error = std::current_exception();
        fail(given.error);
    }
    given.parent.reset();
    share_.finish(given);
}

void SharedWalk::fail(const std::exception_ptr& error) {
    {
        std::lock_guard lock(lock_);
        if (!firstError_) firstError_ = error;
    }
    abort_.request_stop();
}

void SharedWalk::await(Part& part) {
    auto done = [&] { return part.done.load(std::memory_order_acquire); };
    while (!done()) {
        const size_t next = nextPart_.fetch_add(1);
        if (next < parts_.size()) {
            walkPart(parts_[next], nodes_);
            continue;
        }
        // The part ends even when the walk stops: it is not waited for with the stop.
        if (GivenFolders* given = share_.take(std::stop_token(), done)) walkGiven(*given, nodes_);
    }
    if (part.error) rethrow();
}

void SharedWalk::rethrow() {
    std::exception_ptr error;
    {
        std::lock_guard lock(lock_);
        error = firstError_;
    }
    std::rethrow_exception(error);
}

void SharedWalk::merge(Part& part) {
    part.merged = true;
    // Folder by folder, in walk order: a folder whose own walk counted a file
    // already counted before it is walked again with the links counted so
    // far; the others' links are taken as counted. The folders after one
    // walked again are not changed by it: a file it no longer counts was
    // counted before them too.
    const std::vector<CountedLink> claimed = part.links.claimed();
    std::vector<CountedLink> mine;
    WalkContext context = context_;
    context.links = &links_;
    std::optional<OneThreadWalk> again;
    const std::vector<uint64_t> ancestors = ancestorsOf(part.first);
    for (size_t index = part.first; index < part.end; ++index) {
        Folder& folder = folders_[index];
        mine.clear();
        bool countedBefore = false;
        for (const CountedLink& link : claimed)
            if (isWithin(link.path, folder.path)) {
                mine.push_back(link);
                countedBefore = countedBefore || links_.met(link.device, link.inode);
            }
        if (!countedBefore) {
            links_.adopt(mine);
        } else {
            context_.counters.discount(folder.walked.directoriesVisited, folder.walked.visitedBytes);
            if (!again) again.emplace(context, nodes_, partDescriptorLimit_, &share_);
            walkFolder(index, *again, ancestors);
            share_.noteWalkedAgain(1);
        }
        mergeWalk(out_, std::move(folder.walked), SizeIndexRule::firstStays);  // its tree waits for assemble()
    }
}

NodePtr SharedWalk::assemble(Folder& folder, const RootReports* reports) {
    if (folder.vanished) return nullptr;
    throwIfCancelled(context_.stop);
    std::string path = folder.path;
    FolderTally tally(path, device_, context_.excluded, out_.largeFiles, false, &links_);
    for (Kept& kept : folder.later) {
        kept.entry.name = kept.name;
        kept.entry.cName = kept.name.c_str();
        tally.add(kept.entry);
    }
    folder.later = {};
    const int64_t ownBytes = saturatingAdd(folder.ownBytes, tally.ownBytes());
    std::optional<Date> newest = folder.newest;
    if (tally.newest() && (!newest || *tally.newest() > *newest)) newest = tally.newest();
    if (folder.unreadable) ++out_.unreadableDirectories;
    context_.counters.visit(ownBytes, path);
    ++out_.directoriesVisited;
    out_.visitedBytes = saturatingAdd(out_.visitedBytes, ownBytes);
    int64_t files = saturatingAdd(folder.fileCount, tally.fileCount());
    NodeList children;
    {
        // Relies on the redirect: the folder's child list lies in nodes_.
        NodeBlocks::RedirectThreadNodeMemory intoNodes(&nodes_);
        children.reserve(folder.subfolders.size());
    }
    for (size_t index : folder.subfolders) {
        Folder& sub = folders_[index];
        NodePtr node;
        if (sub.listed) {
            node = assemble(sub, nullptr);
        } else {
            Part& part = parts_[sub.part];
            if (!part.merged) {
                await(part);
                merge(part);
            }
            node = std::move(sub.walked.root);
        }
        if (!node) continue;
        files = saturatingAdd(files, node->fileCount);
        children.push_back(sub.isPackage ? withoutChildren(node, &nodes_) : std::move(node));
        if (reports && reports->throttle.ready())
            reports->report(makeFolderNode(path, children, ownBytes, files, newest));
    }
    folder.fd.reset();  // its subfolders are walked
    NodePtr node = makeFolderNode(path, std::move(children), ownBytes, files, newest, &nodes_);
    if (context_.sizeIndexPaths.count(path)) out_.sizeIndex.emplace(path, node->bytes);
    return node;
}

std::optional<NodePtr> SharedWalk::run(const std::string& rootPath, int topFd, const RootReports* reports) {
    topFd_ = topFd;
    struct stat status;
    if (topFd < 0 || ::fstat(topFd, &status) != 0) return std::nullopt;
    device_ = static_cast<uint64_t>(status.st_dev);
    Folder& top = folders_.emplace_back();
    top.path = rootPath;
    top.inode = static_cast<uint64_t>(status.st_ino);

    // The first levels, listed until there are enough folders to share.
    std::vector<size_t> level{0};
    for (size_t depth = 0; depth < upperLevels && !level.empty(); ++depth) {
        throwIfCancelled(context_.stop);
        std::vector<size_t> next;
        for (size_t index : level) {
            list(index);
            next.insert(next.end(), folders_[index].subfolders.begin(), folders_[index].subfolders.end());
        }
        // The level above is listed: only the folders of this one are opened below.
        for (size_t index : level)
            if (folders_[index].parent != none) folders_[folders_[index].parent].fd.reset();
        level = std::move(next);
        if (level.size() >= sharesPerThread * threads_) break;
    }
    makeParts(level);

    NodePtr node;
    {
        // Taken apart before anything above, so that no thread outlives what it reads.
        // Threads of the walk's own: the kit's workers are detached and cannot be joined.
        std::vector<std::jthread> helpers;
        struct StopHelpers {
            std::stop_source& abort;
            ~StopHelpers() { abort.request_stop(); }
        } stopHelpers{abort_};
        // Even one part may hold most of the tree, which its walk gives away as it goes.
        for (unsigned i = 1; i < threads_ && !parts_.empty(); ++i) {
            try {
                helpers.emplace_back([this] {
                    NodeBlocks nodes;
                    while (!abort_.stop_requested()) {
                        const size_t next = nextPart_.fetch_add(1);
                        if (next < parts_.size()) {
                            walkPart(parts_[next], nodes);
                        } else if (GivenFolders* given = share_.take(abort_.get_token(), [] { return false; })) {
                            walkGiven(*given, nodes);
                        } else {
                            break;  // the walk is over
                        }
                    }
                });
            } catch (const std::system_error&) {
                break;  // the threads there are (the calling one at least) walk every part
            }
        }
        node = assemble(top, reports);
    }
    out_.sharing = {static_cast<int64_t>(parts_.size()), share_.taken(), share_.walkedAgain()};
    return node;
}

}  // namespace

bool walkShared(const std::string& path, int topFd, const WalkContext& context, unsigned threads, WalkResult& out,
                const RootReports* reports) {
    SharedWalk shared(context, out, threads);
    std::optional<NodePtr> node = shared.run(path, topFd, reports);
    if (!node) return false;
    out.root = std::move(*node);
    return true;
}

}  // namespace spanwell
