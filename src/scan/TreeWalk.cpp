// walkTree: picks the shared walk or the walk on one thread.
#include "scan/TreeWalk.h"

#include <fcntl.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "kit/WorkerThreads.h"
#include "model/NodeBlocks.h"
#include "platform/FileDescriptor.h"
#include "scan/DirectoryReader.h"
#include "scan/OneThreadWalk.h"
#include "scan/SharedWalk.h"

namespace spanwell {

// Without a context thread count, workerThreads(walkThreadLimit) picks it; a measure, or a single
// thread, goes straight to the one-thread walk.
WalkResult walkTree(const std::string& path, int folderFd, const WalkContext& context, const RootReports* reports) {
    WalkResult out;
    const unsigned threads = context.threads ? context.threads : workerThreads(walkThreadLimit);
    if (!context.measureOnly && threads > 1) {
        // When walkShared declines, `out` is reset so nothing the attempt left in it mixes into
        // the one-thread walk's result.
        if (walkShared(path, folderFd, context, threads, out, reports)) return out;
        out = WalkResult();
    }
    NodeBlocks nodes;
    OneThreadWalk walk(context, nodes);
    // The one-thread walk fills the other fields of `out` in place and returns the root apart.
    out.root = walk.run(path, folderFd, out, reports);
    return out;
}

WalkResult walkTree(const std::string& path, const WalkContext& context, const RootReports* reports) {
    // `folder` holds the descriptor for the whole walk and closes it on return, since walkTree
    // leaves closing to its caller.
    UniqueFd folder(openFolderAt(AT_FDCWD, path.c_str()));
    return walkTree(path, folder.get(), context, reports);
}

}  // namespace spanwell
