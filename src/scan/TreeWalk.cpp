#include "scan/TreeWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "kit/WorkerThreads.h"
#include "platform/Cancellation.h"
#include "platform/FileDescriptor.h"
#include "platform/NoFollowPath.h"
#include "scan/DirectoryReader.h"

namespace spanwell {

namespace {

// Looks folders' paths up in a set of a few paths: a path of a length none
// of them has, as most are, is ruled out without hashing it.
class FewPaths {
public:
    explicit FewPaths(const PathSet& paths) : paths_(paths) {
        for (const std::string& path : paths) {
            if (path.size() < lengths_.size())
                lengths_.set(path.size());
            else
                anyLonger_ = true;
        }
    }
    bool contains(const std::string& path) const {
        const bool lengthMet = path.size() < lengths_.size() ? lengths_.test(path.size()) : anyLonger_;
        return lengthMet && paths_.contains(path);
    }

private:
    const PathSet& paths_;
    std::bitset<512> lengths_;
    bool anyLonger_ = false;
};

// Starts `lineage` for a walk on `device` below the folders `ancestors`
// (top first): the other tops of the scan on that device, but `top`, are
// kept out. Kept out at no cost per folder: the lineage is looked up for
// every subfolder anyway.
void startLineage(FolderLineage& lineage, uint64_t device, uint64_t top, const WalkContext& context,
                  const std::vector<uint64_t>& ancestors) {
    lineage.reset(device);
    if (context.otherTops)
        for (const FileIdentity& other : *context.otherTops)
            if (other.device == device && other.inode != top) lineage.keepOut(other.inode);
    for (uint64_t inode : ancestors) lineage.push(inode);
}

// Subfolders of one folder that a walk of a shared walk has listed but not
// entered yet, consecutive in its listing, given to a thread that has
// nothing left to walk. The walk that gave them takes their trees when it
// reaches them, or walks them itself when nobody took them; a file with
// several links counted there that the giver counted meanwhile (in a folder
// before them) makes the giver walk them itself.
struct GivenFolders {
    GivenFolders(UniqueFd parent, std::string parentPath, std::vector<uint64_t> ancestors, const HardLinks* giver)
        : parent(std::move(parent)), parentPath(std::move(parentPath)), ancestors(std::move(ancestors)), links(giver) {}
    enum class State { waiting, taken, done, takenBack };

    // The giver's descriptor of their folder, held until they are walked:
    // they are opened below it as the giver would open them.
    UniqueFd parent;
    std::string parentPath;
    std::vector<uint64_t> ancestors;  // the folders their walks are inside, the parent last
    std::vector<std::string> names;
    HardLinks links;  // counts no file the giver met before
    TreePartial walked;
    std::vector<NodePtr> nodes;  // one per name, null for one gone when opened
    std::exception_ptr error;
    State state = State::waiting;  // under the share's lock
};

// What the threads of a shared walk give each other: folders for those that
// wait, and word when a part of the walk is done.
class WorkShare {
public:
    // Whether a thread waits for a folder: looked up at every folder, so cheap.
    bool wanted() const { return wanted_.load(std::memory_order_relaxed) > 0; }

    // Folders to fill and hand over with give(); null when no thread waits
    // for some any longer.
    GivenFolders* prepare(UniqueFd parent, std::string parentPath, std::vector<uint64_t> ancestors,
                          const HardLinks* giver) {
        std::lock_guard lock(lock_);
        if (idle_ <= waiting_.size()) return nullptr;
        return &given_.emplace_back(std::move(parent), std::move(parentPath), std::move(ancestors), giver);
    }

    void give(GivenFolders& folders) {
        {
            std::lock_guard lock(lock_);
            waiting_.push_back(&folders);
            updateWanted();
        }
        offered_.notify_one();
    }

    // Takes the folders given first, waiting for some until `stop` or until
    // `enough` holds (checked whenever notify() is called); null then.
    template <typename Enough>
    GivenFolders* take(const std::stop_token& stop, Enough enough) {
        std::unique_lock lock(lock_);
        ++idle_;
        updateWanted();
        offered_.wait(lock, stop, [&] { return !waiting_.empty() || enough(); });
        --idle_;
        GivenFolders* folders = nullptr;
        if (!waiting_.empty() && !stop.stop_requested()) {
            folders = waiting_.front();
            waiting_.pop_front();
            folders->state = GivenFolders::State::taken;
        }
        updateWanted();
        return folders;
    }

    void finish(GivenFolders& folders) {
        {
            std::lock_guard lock(lock_);
            folders.state = GivenFolders::State::done;
        }
        walked_.notify_all();
    }

    // True when nobody took the folders, which the giver then walks itself;
    // otherwise waits until they are walked.
    bool takeBack(GivenFolders& folders) {
        std::unique_lock lock(lock_);
        if (folders.state == GivenFolders::State::waiting) {
            std::erase(waiting_, &folders);
            folders.state = GivenFolders::State::takenBack;
            updateWanted();
            lock.unlock();
            folders.parent.reset();
            return true;
        }
        walked_.wait(lock, [&] { return folders.state == GivenFolders::State::done; });
        return false;
    }

    // Counts folders whose trees another thread walked and their giver took,
    // and folders walked a second time.
    void noteTaken(size_t folders) { taken_.fetch_add(static_cast<int64_t>(folders), std::memory_order_relaxed); }
    void noteWalkedAgain(size_t folders) {
        walkedAgain_.fetch_add(static_cast<int64_t>(folders), std::memory_order_relaxed);
    }
    int64_t taken() const { return taken_.load(std::memory_order_relaxed); }
    int64_t walkedAgain() const { return walkedAgain_.load(std::memory_order_relaxed); }

    // Runs `change` under the lock, then wakes every thread waiting in take().
    template <typename Change>
    void notify(Change change) {
        {
            std::lock_guard lock(lock_);
            change();
        }
        offered_.notify_all();
    }

private:
    void updateWanted() {
        wanted_.store(static_cast<int>(idle_) - static_cast<int>(waiting_.size()), std::memory_order_relaxed);
    }

    std::mutex lock_;
    // Takers wait on offered_, givers for their folders on walked_, so that
    // folders given wake a taker rather than a giver.
    std::condition_variable_any offered_;
    std::condition_variable walked_;
    std::deque<GivenFolders> given_;  // all given, in place until the walk ends
    std::deque<GivenFolders*> waiting_;
    size_t idle_ = 0;
    std::atomic<int> wanted_{0};
    std::atomic<int64_t> taken_{0};
    std::atomic<int64_t> walkedAgain_{0};
};

class TreeWalk {
public:
    // `nodes` holds the nodes made (one thread at a time); `descriptorLimit`
    // is how many descriptors the walk keeps open at most; with `share`, the
    // walk gives subfolders to threads that wait for one.
    TreeWalk(const WalkContext& context, TreePartial& out, NodeBlocks& nodes,
             size_t descriptorLimit = walkDescriptorLimit, WorkShare* share = nullptr)
        : context_(context), sizeIndexPaths_(context.sizeIndexPaths), out_(out),
          links_(context.links ? *context.links : ownLinks_), nodes_(nodes),
          descriptorLimit_(std::max<size_t>(descriptorLimit, 2)), share_(share) {}
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    ~TreeWalk() {
        for (auto& frame : stack_) closeDescriptor(frame);
    }

    // `ancestors`: the inodes of the folders above `rootPath` that the walk
    // of a whole tree is inside as well, from its top down.
    NodePtr run(const std::string& rootPath, int topFd, const RootReports* reports,
                const std::vector<uint64_t>& ancestors = {});

private:
    // A subfolder still to walk; its name lives in names_.
    struct Pending {
        size_t nameOffset;
        size_t nameLength;
        uint64_t inode;
        bool isPackage;
        GivenFolders* given = nullptr;  // handed to another thread, with those after it
    };

    // A folder being walked: listed, counted, its subfolders under way.
    struct Frame {
        int fd = -1;
        bool lost = false;      // closed and could not be opened again
        bool isPackage = false;
        bool vanished = false;  // removed since its parent was listed: left out of the tree
        uint64_t inode = 0;
        size_t nameStart = 0;   // its name is path_[nameStart, pathLength)
        size_t pathLength = 0;
        size_t pendingBegin = 0, nextPending = 0;
        size_t giveEnd = 0;  // its subfolders from here on were given to another thread
        size_t namesBegin = 0;
        int64_t ownBytes = 0;
        int64_t fileCount = 0;
        std::optional<Date> newest;
        NodeList children;  // in the tree's blocks
    };

    // `vanished`: the folder was listed but is gone when opened.
    void enter(int fd, bool isPackage, uint64_t inode, size_t nameStart, bool vanished = false);
    int descriptorOf(size_t index);
    void closeDescriptor(Frame& frame);
    // Closes the shallowest descriptors until `count` more fit in the limit.
    void makeRoomForDescriptor(size_t count = 1);
    bool isFolder(int fd, uint64_t inode) const;
    // Gives a thread that waits the later half of the subfolders not yet
    // entered of the shallowest folder that has some (the top folder's next
    // one excepted, which this walk enters at once).
    void give();
    // Adds the trees of folders given away to the top frame, whose next
    // subfolder is their first; false when this walk is to walk them itself.
    bool receive(GivenFolders& given);

    const WalkContext& context_;
    const FewPaths sizeIndexPaths_;
    TreePartial& out_;
    HardLinks ownLinks_;
    HardLinks& links_;
    int top_ = -1;  // the caller's descriptor of the top folder: the top frame's, never closed here
    FolderLineage lineage_;
    DirectoryReader reader_;
    // The nodes of the tree, side by side rather than one heap block each.
    NodeBlocks& nodes_;
    const size_t descriptorLimit_;
    WorkShare* const share_;
    const std::vector<uint64_t>* ancestorInodes_ = nullptr;  // those of run()
    size_t ancestors_ = 0;  // lineage entries above the top frame
    std::string path_;
    std::vector<Frame> stack_;
    std::vector<Pending> pending_;  // every frame's subfolders, deepest last
    std::string names_;             // their names, each followed by a NUL
    size_t openDescriptors_ = 0;
    size_t lowestOpen_ = 0;         // no frame below this index holds a descriptor of the walk's own
};

void TreeWalk::enter(int fd, bool isPackage, uint64_t inode, size_t nameStart, bool vanished) {
    Frame& frame = stack_.emplace_back();
    frame.fd = fd;
    if (fd >= 0 && fd != top_) ++openDescriptors_;
    frame.isPackage = isPackage;
    frame.vanished = vanished;
    frame.inode = inode;
    frame.nameStart = nameStart;
    frame.pathLength = path_.size();
    frame.pendingBegin = frame.nextPending = pending_.size();
    frame.namesBegin = names_.size();
    lineage_.push(inode);

    throwIfCancelled(context_.stop);
    FolderTally tally(path_, lineage_.device(), context_.excluded, out_.largeFiles, context_.measureOnly, &links_);
    // A folder removed since its parent was listed is empty, not unreadable.
    bool unreadable = !vanished;
    if (fd >= 0) {
        reader_.start(fd, context_.measureOnly ? noAccessDates : largeFileThreshold, lineage_);
        DirectoryReader::Entry entry;
        while (reader_.next(entry)) {
            if (!tally.add(entry)) continue;
            pending_.push_back({names_.size(), entry.name.size(), entry.inode, entry.isPackage()});
            names_.append(entry.name);
            names_.push_back('\0');
        }
        unreadable = reader_.failed();
    }
    frame.giveEnd = pending_.size();
    frame.ownBytes = tally.ownBytes();
    frame.fileCount = tally.fileCount();
    frame.newest = tally.newest();
    if (unreadable) ++out_.unreadable;
    // A folder without subfolders to enter needs its descriptor no longer.
    if (frame.pendingBegin == pending_.size())
        closeDescriptor(frame);
    else {
        // Relies on the redirect: the folder's child list lies in nodes_.
        NodeBlocks::RedirectThreadNodeMemory intoNodes(&nodes_);
        frame.children.reserve(pending_.size() - frame.pendingBegin);
    }
    context_.counters.visit(frame.ownBytes, path_);
    ++out_.visitedFolders;
    out_.visitedBytes = saturatingAdd(out_.visitedBytes, frame.ownBytes);
}

void TreeWalk::closeDescriptor(Frame& frame) {
    if (frame.fd < 0 || frame.fd == top_) return;  // the caller's stays open
    ::close(frame.fd);
    frame.fd = -1;
    --openDescriptors_;
}

void TreeWalk::makeRoomForDescriptor(size_t count) {
    // The top frame is the one about to be used; shallower ones wait longest.
    while (openDescriptors_ + count > descriptorLimit_ && lowestOpen_ + 1 < stack_.size()) {
        closeDescriptor(stack_[lowestOpen_]);
        ++lowestOpen_;
    }
}

// The descriptor of stack_[index], opened again from the nearest open
// ancestor when it was closed to stay within the limit. The folders just above
// it keep their new descriptors too, since the walk goes back up through them;
// those further up are crossed in as few calls as the path length allows.
int TreeWalk::descriptorOf(size_t index) {
    Frame& frame = stack_[index];
    if (frame.fd >= 0 || frame.lost) return frame.fd;
    const size_t keepFrom = index >= descriptorLimit_ / 2 ? index - descriptorLimit_ / 2 : 0;
    makeRoomForDescriptor(index + 1 - keepFrom);
    // The top frame's descriptor, the caller's, is never closed (a top
    // without one is lost), so `index` is below the top and a shallower one is open.
    size_t level = index;
    while (stack_[level - 1].fd < 0) --level;

    int current = stack_[level - 1].fd;
    bool ownsCurrent = false;
    while (level <= index) {
        size_t to = level;
        const size_t start = stack_[level].nameStart;
        while (to + 1 < keepFrom && stack_[to + 1].pathLength - start < PATH_MAX) ++to;
        int next = to == level ? openFolderAt(current, path_.substr(start, stack_[to].pathLength - start).c_str())
                               : openFolderBelow(current, path_.substr(start, stack_[to].pathLength - start));
        if (ownsCurrent) ::close(current);
        Frame& reached = stack_[to];
        // A folder replaced since it was listed is not the one to go on with.
        if (next >= 0 && !isFolder(next, reached.inode)) {
            ::close(next);
            next = -1;
        }
        if (next < 0) {
            frame.lost = true;
            return -1;
        }
        ownsCurrent = to < keepFrom && to != index;
        if (!ownsCurrent) {
            reached.fd = next;
            ++openDescriptors_;
            lowestOpen_ = std::min(lowestOpen_, to);
        }
        current = next;
        level = to + 1;
    }
    return frame.fd;
}

bool TreeWalk::isFolder(int fd, uint64_t inode) const {
    struct stat status;
    return ::fstat(fd, &status) == 0 && static_cast<uint64_t>(status.st_ino) == inode &&
           static_cast<uint64_t>(status.st_dev) == lineage_.device() && !isMountRoot(fd);
}

void TreeWalk::give() {
    for (size_t level = 0; level < stack_.size(); ++level) {
        Frame& frame = stack_[level];
        if (frame.lost) continue;  // its subfolders are not entered
        const size_t low = frame.nextPending + (level + 1 == stack_.size() ? 1 : 0);
        if (frame.giveEnd <= low) continue;
        // The taker opens them below the folder this walk holds, as this walk would.
        const int held = descriptorOf(level);
        if (held < 0) continue;  // lost: its subfolders are not entered
        UniqueFd parent(::fcntl(held, F_DUPFD_CLOEXEC, 0));
        if (!parent) return;
        std::vector<uint64_t> ancestors = *ancestorInodes_;
        for (size_t above = 0; above <= level; ++above) ancestors.push_back(stack_[above].inode);
        GivenFolders* given =
            share_->prepare(std::move(parent), path_.substr(0, frame.pathLength), std::move(ancestors), &links_);
        if (!given) return;
        const size_t first = low + (frame.giveEnd - low) / 2;
        for (size_t at = first; at < frame.giveEnd; ++at)
            given->names.emplace_back(names_.data() + pending_[at].nameOffset, pending_[at].nameLength);
        pending_[first].given = given;
        frame.giveEnd = first;
        share_->give(*given);
        return;
    }
}

bool TreeWalk::receive(GivenFolders& given) {
    if (share_->takeBack(given)) return false;
    if (given.error) std::rethrow_exception(given.error);
    TreePartial& walked = given.walked;
    const std::vector<CountedLink> counted = given.links.claimed();
    for (const CountedLink& link : counted)
        if (links_.met(link.device, link.inode)) {
            context_.counters.discount(walked.visitedFolders, walked.visitedBytes);
            share_->noteWalkedAgain(given.names.size());
            return false;
        }
    share_->noteTaken(given.names.size());
    links_.adopt(counted);
    out_.largeFiles.insert(out_.largeFiles.end(), std::make_move_iterator(walked.largeFiles.begin()),
                           std::make_move_iterator(walked.largeFiles.end()));
    out_.sizeIndex.merge(walked.sizeIndex);
    out_.unreadable = saturatingAdd(out_.unreadable, walked.unreadable);
    out_.visitedFolders += walked.visitedFolders;
    out_.visitedBytes = saturatingAdd(out_.visitedBytes, walked.visitedBytes);
    Frame& parent = stack_.back();
    const size_t first = parent.nextPending - 1;
    for (size_t i = 0; i < given.nodes.size(); ++i) {
        NodePtr& node = given.nodes[i];
        if (!node) continue;  // gone when opened
        parent.fileCount = saturatingAdd(parent.fileCount, node->fileCount);
        parent.children.push_back(pending_[first + i].isPackage ? withoutChildren(node, &nodes_) : std::move(node));
    }
    parent.nextPending = first + given.nodes.size();
    return true;
}

NodePtr TreeWalk::run(const std::string& rootPath, int topFd, const RootReports* reports,
                      const std::vector<uint64_t>& ancestors) {
    // A walk may run again, for another folder, once it has returned.
    path_ = rootPath;
    top_ = topFd;
    stack_.clear();
    pending_.clear();
    names_.clear();
    openDescriptors_ = 0;
    lowestOpen_ = 0;
    ancestors_ = 0;
    ancestorInodes_ = &ancestors;
    // The top is listed through the caller's descriptor, which stays open
    // throughout: opened again (as ".") it would need the right to search it
    // besides the right to list it, which its parent's walk does not.
    uint64_t rootInode = 0;
    struct stat status;
    if (topFd < 0 || ::fstat(topFd, &status) != 0) {
        lineage_.reset(0);
    } else {
        rootInode = static_cast<uint64_t>(status.st_ino);
        startLineage(lineage_, static_cast<uint64_t>(status.st_dev), rootInode, context_, ancestors);
        ancestors_ = ancestors.size();
    }
    enter(topFd, false, rootInode, 0);
    if (rootInode == 0) stack_[0].lost = true;  // none, or one that could not be checked: nothing is given from it

    while (true) {
        if (share_ && share_->wanted()) give();
        size_t topIndex = stack_.size() - 1;
        Frame& top = stack_[topIndex];
        if (top.nextPending < pending_.size()) {
            Pending next = pending_[top.nextPending++];
            if (next.given && receive(*next.given)) continue;
            bool last = top.nextPending == pending_.size();
            if (!last) makeRoomForDescriptor();
            int parentFd = descriptorOf(topIndex);
            int fd = parentFd >= 0 ? openFolderAt(parentFd, names_.data() + next.nameOffset) : -1;
            bool vanished = fd < 0 && parentFd >= 0 && errno == ENOENT;
            if (last) closeDescriptor(stack_[topIndex]);
            appendChildName(path_, std::string_view(names_.data() + next.nameOffset, next.nameLength));
            try {
                enter(fd, next.isPackage, next.inode, path_.size() - next.nameLength, vanished);
            } catch (...) {
                if (stack_.size() == topIndex + 1 && fd >= 0) ::close(fd);
                throw;
            }
            continue;
        }

        // A measure makes the top's node only; below it, each folder's bytes
        // go into its parent's own.
        NodePtr node;
        if (!context_.measureOnly)
            node = makeFolderNode(path_, std::move(top.children), top.ownBytes, top.fileCount, top.newest, &nodes_);
        else if (topIndex == 0)
            node = makeFolderNode(path_, {}, top.ownBytes, top.fileCount, top.newest);
        const int64_t bytes = node ? node->bytes : top.ownBytes;
        const int64_t fileCount = top.fileCount;
        if (sizeIndexPaths_.contains(path_)) out_.sizeIndex.emplace(path_, bytes);
        closeDescriptor(top);
        bool isPackage = top.isPackage;
        bool vanished = top.vanished;
        pending_.resize(top.pendingBegin);
        names_.resize(top.namesBegin);
        stack_.pop_back();
        lineage_.truncate(ancestors_ + stack_.size());
        if (lowestOpen_ > stack_.size()) lowestOpen_ = stack_.size();
        if (stack_.empty()) return node;

        Frame& parent = stack_.back();
        path_.resize(parent.pathLength);
        if (vanished) continue;
        parent.fileCount = saturatingAdd(parent.fileCount, fileCount);
        if (!node) {
            parent.ownBytes = saturatingAdd(parent.ownBytes, bytes);
            continue;
        }
        // A package shows as one leaf that still carries all it holds.
        parent.children.push_back(isPackage ? withoutChildren(node, &nodes_) : std::move(node));
        if (reports && stack_.size() == 1 && reports->throttle.ready())
            reports->report(makeFolderNode(path_, parent.children, parent.ownBytes, parent.fileCount, parent.newest));
    }
}

// A walk shared by threads. The calling thread lists the first levels of the
// tree (at most `upperLevels`, and only while a level holds fewer than
// `sharesPerThread` folders a thread). The folders of the level it stops at
// are walked in parts, each a run of consecutive subfolders of one folder,
// about `sharesPerThread` parts a thread; every thread, the calling one
// included, takes parts in walk order and walks their folders one after
// another as trees of their own. The calling thread then puts the tree
// together in walk order: a listed folder's files with several links and its
// large files are counted when a walk on one thread would count them, and
// each part is merged in its turn.
//
// A thread with no part left to take waits for folders given away: a walk
// (of a part, of folders given, or one walking a folder again) that sees a
// thread waiting gives it the later half of the subfolders it has not
// entered yet in its shallowest folder that has some (GivenFolders), and
// takes their trees when it reaches them. So a part that holds most of the
// tree is still walked by every thread.
//
// A part counts files with several links within itself, but for those
// already counted when it meets them (in another root, or in the parts and
// folders merged so far: all of them come before it). When its turn comes, a
// link it counted whose file was counted before it meanwhile (in an earlier
// part walked at the same time) makes one of its folders wrong: that folder
// is walked again, by the calling thread (and those it gives folders to),
// with the links counted so far. Folders given away are checked the same
// way by the walk that gave them, which walks them itself when one of their
// files was counted before them meanwhile.
class SharedWalk {
public:
    SharedWalk(const WalkContext& context, TreePartial& out, unsigned threads)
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
        // A folder walked in a part: the part, its tree once walked, and
        // what its walk added to the part's: large files [largeBegin,
        // largeEnd), unreadable folders, and what it counted.
        size_t part = none;
        NodePtr node;
        size_t largeBegin = 0;
        size_t largeEnd = 0;
        int64_t unreadableBelow = 0;
        int64_t visitedFolders = 0;
        int64_t visitedBytes = 0;
    };

    struct Part {
        explicit Part(const HardLinks* earlier) : links(earlier) {}
        size_t first = 0;  // its folders, folders_[first, end), subfolders of one folder
        size_t end = 0;
        TreePartial walked;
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
    // Walks the folder `index` with `walk`, into `into`, noting what it added.
    void walkFolder(size_t index, TreeWalk& walk, TreePartial& into, const std::vector<uint64_t>& ancestors);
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
    TreePartial& out_;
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
    TreeWalk walk(context, part.walked, nodes, partDescriptorLimit_, &share_);
    const std::vector<uint64_t> ancestors = ancestorsOf(part.first);
    for (size_t index = part.first; index < part.end; ++index) walkFolder(index, walk, part.walked, ancestors);
}

void SharedWalk::walkFolder(size_t index, TreeWalk& walk, TreePartial& into, const std::vector<uint64_t>& ancestors) {
    Folder& folder = folders_[index];
    const int64_t unreadable = into.unreadable;
    const int64_t visitedFolders = into.visitedFolders;
    const int64_t visitedBytes = into.visitedBytes;
    folder.largeBegin = into.largeFiles.size();
    UniqueFd fd(openSubfolder(index));
    folder.vanished = !fd && errno == ENOENT;
    folder.node = folder.vanished ? nullptr : walk.run(folder.path, fd.get(), nullptr, ancestors);
    folder.largeEnd = into.largeFiles.size();
    folder.unreadableBelow = into.unreadable - unreadable;
    folder.visitedFolders = into.visitedFolders - visitedFolders;
    folder.visitedBytes = into.visitedBytes - visitedBytes;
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
        TreeWalk walk(context, given.walked, nodes, partDescriptorLimit_, &share_);
        for (const std::string& name : given.names) {
            std::string path = given.parentPath;
            appendChildName(path, name);
            UniqueFd fd(openFolderAt(given.parent.get(), name.c_str()));
            const bool vanished = !fd && errno == ENOENT;
            given.nodes.push_back(vanished ? nullptr : walk.run(path, fd.get(), nullptr, given.ancestors));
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
    TreePartial into;
    std::optional<TreeWalk> again;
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
        TreePartial* walked = &part.walked;
        if (!countedBefore) {
            links_.adopt(mine);
        } else {
            context_.counters.discount(folder.visitedFolders, folder.visitedBytes);
            std::erase_if(part.walked.sizeIndex,
                          [&](const auto& entry) { return isWithin(entry.first, folder.path); });
            if (!again) again.emplace(context, into, nodes_, partDescriptorLimit_, &share_);
            into = TreePartial();
            walkFolder(index, *again, into, ancestors);
            share_.noteWalkedAgain(1);
            out_.sizeIndex.merge(into.sizeIndex);
            walked = &into;
        }
        // What the folder's walk added, in walk order.
        const auto large = walked->largeFiles.begin();
        out_.largeFiles.insert(out_.largeFiles.end(), std::make_move_iterator(large + folder.largeBegin),
                               std::make_move_iterator(large + folder.largeEnd));
        out_.unreadable = saturatingAdd(out_.unreadable, folder.unreadableBelow);
        out_.visitedFolders += folder.visitedFolders;
        out_.visitedBytes = saturatingAdd(out_.visitedBytes, folder.visitedBytes);
    }
    out_.sizeIndex.merge(part.walked.sizeIndex);
    part.walked = TreePartial();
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
    if (folder.unreadable) ++out_.unreadable;
    context_.counters.visit(ownBytes, path);
    ++out_.visitedFolders;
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
            node = std::move(sub.node);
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

TreePartial walkTree(const std::string& path, int folderFd, const WalkContext& context, const RootReports* reports) {
    TreePartial out;
    const unsigned threads = context.threads ? context.threads : workerThreads(walkThreadLimit);
    if (!context.measureOnly && threads > 1) {
        SharedWalk shared(context, out, threads);
        if (std::optional<NodePtr> node = shared.run(path, folderFd, reports)) {
            out.node = std::move(*node);
            return out;
        }
        out = TreePartial();
    }
    NodeBlocks nodes;
    TreeWalk walk(context, out, nodes);
    out.node = walk.run(path, folderFd, reports);
    return out;
}

TreePartial walkTree(const std::string& path, const WalkContext& context, const RootReports* reports) {
    UniqueFd folder(openFolderAt(AT_FDCWD, path.c_str()));
    return walkTree(path, folder.get(), context, reports);
}

}  // namespace spanwell
