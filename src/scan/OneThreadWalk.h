#pragma once

// The walk one thread runs (OneThreadWalk): depth first through a folder
// tree, with its own stack of folders and a bounded set of open descriptors.
// walkTree runs one alone; the shared walk (SharedWalk.h) runs one per part
// and per folders given, each able to give folders away through a WorkShare.
// Also startLineage, which the shared walk's listing of the first levels
// uses too.

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "model/DirectoryNode.h"
#include "model/NodeBlocks.h"
#include "scan/DirectoryReader.h"
#include "scan/HardLinks.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/TreeWalk.h"
#include "scan/WalkResult.h"
#include "scan/WorkShare.h"

namespace spanwell {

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
                  const std::vector<uint64_t>& ancestors);

// Walks a folder tree depth first on the calling thread (see walkTree for
// how it opens and lists folders). One walk may run again, for another
// folder, once it has returned: a part of a shared walk walks its folders
// one after another with one.
class OneThreadWalk {
public:
    // `nodes` holds the nodes made (one thread at a time); `descriptorLimit`
    // is how many descriptors the walk keeps open at most; with `share`, the
    // walk gives subfolders to threads that wait for one.
    OneThreadWalk(const WalkContext& context, NodeBlocks& nodes, size_t descriptorLimit = walkDescriptorLimit,
                  WorkShare* share = nullptr)
        : context_(context), sizeIndexPaths_(context.sizeIndexPaths),
          links_(context.links ? *context.links : ownLinks_), nodes_(nodes),
          descriptorLimit_(std::max<size_t>(descriptorLimit, 2)), share_(share) {}
    OneThreadWalk(const OneThreadWalk&) = delete;
    OneThreadWalk& operator=(const OneThreadWalk&) = delete;

    ~OneThreadWalk() {
        for (auto& frame : stack_) closeDescriptor(frame);
    }

    // Walks the folder `rootPath` from `topFd` (see walkTree) and returns
    // its node; what else the walk yields is added to `out` (its root is
    // left alone). `ancestors`: the inodes of the folders above `rootPath`
    // that the walk of a whole tree is inside as well, from its top down.
    NodePtr run(const std::string& rootPath, int topFd, WalkResult& out, const RootReports* reports = nullptr,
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
    WalkResult* out_ = nullptr;  // run()'s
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

}  // namespace spanwell
