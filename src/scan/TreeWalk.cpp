#include "scan/TreeWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "platform/Cancellation.h"
#include "platform/FileDescriptor.h"
#include "platform/NoFollowPath.h"
#include "scan/DirectoryReader.h"

namespace spanwell {

namespace {

class TreeWalk {
public:
    TreeWalk(const WalkContext& context, TreePartial& out)
        : context_(context), out_(out), links_(context.links ? *context.links : ownLinks_) {}
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    ~TreeWalk() {
        for (auto& frame : stack_)
            if (frame.fd >= 0) ::close(frame.fd);
    }

    NodePtr run(const std::string& rootPath, int topFd, const RootReports* reports);

private:
    // A subfolder still to walk; its name lives in names_.
    struct Pending {
        size_t nameOffset;
        size_t nameLength;
        uint64_t inode;
        bool isPackage;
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
    bool isFolder(int fd, uint64_t inode, bool isTop) const;

    const WalkContext& context_;
    TreePartial& out_;
    HardLinks ownLinks_;
    HardLinks& links_;
    int top_ = -1;  // the caller's descriptor of the top folder
    FolderLineage lineage_;
    DirectoryReader reader_;
    // The nodes of the tree, side by side rather than one heap block each.
    NodeBlocks nodes_;
    std::string path_;
    std::vector<Frame> stack_;
    std::vector<Pending> pending_;  // every frame's subfolders, deepest last
    std::string names_;             // their names, each followed by a NUL
    size_t openDescriptors_ = 0;
    size_t lowestOpen_ = 0;         // no frame below this index holds a descriptor
};

void TreeWalk::enter(int fd, bool isPackage, uint64_t inode, size_t nameStart, bool vanished) {
    Frame& frame = stack_.emplace_back();
    frame.fd = fd;
    if (fd >= 0) ++openDescriptors_;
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
    frame.ownBytes = tally.ownBytes();
    frame.fileCount = tally.fileCount();
    frame.newest = tally.newest();
    if (unreadable) ++out_.unreadable;
    // A folder without subfolders to enter needs its descriptor no longer.
    if (frame.pendingBegin == pending_.size())
        closeDescriptor(frame);
    else {
        NodeBlocks::Filling lists(&nodes_);
        frame.children.reserve(pending_.size() - frame.pendingBegin);
    }
    context_.counters.visit(frame.ownBytes, path_);
}

void TreeWalk::closeDescriptor(Frame& frame) {
    if (frame.fd < 0) return;
    ::close(frame.fd);
    frame.fd = -1;
    --openDescriptors_;
}

void TreeWalk::makeRoomForDescriptor(size_t count) {
    // The top frame is the one about to be used; shallower ones wait longest.
    while (openDescriptors_ + count > walkDescriptorLimit && lowestOpen_ + 1 < stack_.size()) {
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
    const size_t keepFrom = index >= walkDescriptorLimit / 2 ? index - walkDescriptorLimit / 2 : 0;
    makeRoomForDescriptor(index + 1 - keepFrom);
    size_t level = index;
    while (level > 0 && stack_[level - 1].fd < 0) --level;

    int current = level > 0 ? stack_[level - 1].fd : AT_FDCWD;
    bool ownsCurrent = false;
    while (level <= index) {
        size_t to = level;
        int next;
        if (level == 0) {
            next = top_ >= 0 ? openFolderAt(top_, ".") : -1;
        } else {
            const size_t start = stack_[level].nameStart;
            while (to + 1 < keepFrom && stack_[to + 1].pathLength - start < PATH_MAX) ++to;
            next = to == level ? openFolderAt(current, path_.substr(start, stack_[to].pathLength - start).c_str())
                               : openFolderBelow(current, path_.substr(start, stack_[to].pathLength - start));
        }
        if (ownsCurrent) ::close(current);
        Frame& reached = stack_[to];
        // A folder replaced since it was listed is not the one to go on with.
        if (next >= 0 && !isFolder(next, reached.inode, to == 0)) {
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

bool TreeWalk::isFolder(int fd, uint64_t inode, bool isTop) const {
    struct stat status;
    return ::fstat(fd, &status) == 0 && static_cast<uint64_t>(status.st_ino) == inode &&
           static_cast<uint64_t>(status.st_dev) == lineage_.device() && (isTop || !isMountRoot(fd));
}

NodePtr TreeWalk::run(const std::string& rootPath, int topFd, const RootReports* reports) {
    path_ = rootPath;
    top_ = topFd;
    // The top gets a descriptor of its own, which the walk may close and open again.
    int rootFd = topFd >= 0 ? openFolderAt(topFd, ".") : -1;
    uint64_t rootInode = 0;
    struct stat status;
    if (rootFd >= 0 && ::fstat(rootFd, &status) == 0) {
        rootInode = static_cast<uint64_t>(status.st_ino);
        lineage_.reset(static_cast<uint64_t>(status.st_dev));
        // Kept out at no cost per folder: the lineage is looked up for every
        // subfolder anyway.
        if (context_.otherTops)
            for (const FileIdentity& other : *context_.otherTops)
                if (other.device == lineage_.device() && other.inode != rootInode) lineage_.keepOut(other.inode);
    }
    try {
        enter(rootFd, false, rootInode, 0);
    } catch (...) {
        // enter() owns the descriptor as soon as its frame exists.
        if (stack_.empty() && rootFd >= 0) ::close(rootFd);
        throw;
    }
    if (rootInode == 0) stack_[0].lost = true;  // never reopen a root that could not be checked

    while (true) {
        size_t topIndex = stack_.size() - 1;
        Frame& top = stack_[topIndex];
        if (top.nextPending < pending_.size()) {
            Pending next = pending_[top.nextPending++];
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
        if (context_.sizeIndexPaths.count(path_)) out_.sizeIndex.emplace(path_, bytes);
        closeDescriptor(top);
        bool isPackage = top.isPackage;
        bool vanished = top.vanished;
        pending_.resize(top.pendingBegin);
        names_.resize(top.namesBegin);
        stack_.pop_back();
        lineage_.truncate(stack_.size());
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

}  // namespace

TreePartial walkTree(const std::string& path, int folderFd, const WalkContext& context, const RootReports* reports) {
    TreePartial out;
    TreeWalk walk(context, out);
    out.node = walk.run(path, folderFd, reports);
    return out;
}

TreePartial walkTree(const std::string& path, const WalkContext& context, const RootReports* reports) {
    UniqueFd folder(openFolderAt(AT_FDCWD, path.c_str()));
    return walkTree(path, folder.get(), context, reports);
}

}  // namespace spanwell
