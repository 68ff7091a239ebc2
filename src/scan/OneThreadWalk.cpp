// The walk one thread runs: entering folders, keeping descriptors within
// the limit, giving folders away and receiving their trees.
#include "scan/OneThreadWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <string_view>
#include <utility>

#include "base/PathText.h"
#include "base/SaturatingMath.h"
#include "platform/Cancellation.h"
#include "platform/FileDescriptor.h"
#include "platform/NoFollowPath.h"

namespace spanwell {

void startLineage(FolderLineage& lineage, uint64_t device, uint64_t top, const WalkContext& context,
                  const std::vector<uint64_t>& ancestors) {
    lineage.reset(device);
    if (context.otherTops)
        for (const FileIdentity& other : *context.otherTops)
            if (other.device == device && other.inode != top) lineage.keepOut(other.inode);
    for (uint64_t inode : ancestors) lineage.push(inode);
}

void OneThreadWalk::enter(int fd, bool isPackage, uint64_t inode, size_t nameStart, bool vanished) {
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
    FolderTally tally(path_, lineage_.device(), context_.excluded, out_->largeFiles, context_.measureOnly, &links_);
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
    if (unreadable) ++out_->unreadableDirectories;
    // A folder without subfolders to enter needs its descriptor no longer.
    if (frame.pendingBegin == pending_.size())
        closeDescriptor(frame);
    else {
        // Relies on the redirect: the folder's child list lies in nodes_.
        NodeBlocks::RedirectThreadNodeMemory intoNodes(&nodes_);
        frame.children.reserve(pending_.size() - frame.pendingBegin);
    }
    context_.counters.visit(frame.ownBytes, path_);
    ++out_->directoriesVisited;
    out_->visitedBytes = saturatingAdd(out_->visitedBytes, frame.ownBytes);
}

void OneThreadWalk::closeDescriptor(Frame& frame) {
    if (frame.fd < 0 || frame.fd == top_) return;  // the caller's stays open
    ::close(frame.fd);
    frame.fd = -1;
    --openDescriptors_;
}

void OneThreadWalk::makeRoomForDescriptor(size_t count) {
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
int OneThreadWalk::descriptorOf(size_t index) {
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

bool OneThreadWalk::isFolder(int fd, uint64_t inode) const {
    struct stat status;
    return ::fstat(fd, &status) == 0 && static_cast<uint64_t>(status.st_ino) == inode &&
           static_cast<uint64_t>(status.st_dev) == lineage_.device() && !isMountRoot(fd);
}

void OneThreadWalk::give() {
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

bool OneThreadWalk::receive(GivenFolders& given) {
    if (share_->takeBack(given)) return false;
    if (given.error) std::rethrow_exception(given.error);
    const std::vector<CountedLink> counted = given.links.claimed();
    for (const CountedLink& link : counted)
        if (links_.met(link.device, link.inode)) {
            context_.counters.discount(given.walked.directoriesVisited, given.walked.visitedBytes);
            share_->noteWalkedAgain(given.names.size());
            return false;
        }
    share_->noteTaken(given.names.size());
    links_.adopt(counted);
    mergeWalk(*out_, std::move(given.walked), SizeIndexRule::firstStays);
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

NodePtr OneThreadWalk::run(const std::string& rootPath, int topFd, WalkResult& out, const RootReports* reports,
                           const std::vector<uint64_t>& ancestors) {
    // A walk may run again, for another folder, once it has returned.
    out_ = &out;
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
        if (sizeIndexPaths_.contains(path_)) out_->sizeIndex.emplace(path_, bytes);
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

}  // namespace spanwell
