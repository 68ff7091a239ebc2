#include "scan/FileScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/Localization.h"
#include "base/PathText.h"
#include "scan/ExcludedPaths.h"
#include "scan/IncrementalRefresh.h"
#include "scan/ScanRoots.h"
#include "scan/StorageCategories.h"

namespace spanwell {

namespace {

constexpr std::string_view lastDirectoryCountKey = "lastDirectoryCount";

// A node with the id "/" over the walked roots, largest first.
std::shared_ptr<DirectoryNode> joinedRoot(const std::string& displayName, std::vector<NodePtr> roots) {
    auto node = std::make_shared<DirectoryNode>();
    node->id.push_back('/');  // (assigning "/" trips a false -Wrestrict in GCC 12)
    node->name = displayName;
    for (const auto& root : roots) {
        node->bytes = saturatingAdd(node->bytes, root->bytes);
        node->fileCount = saturatingAdd(node->fileCount, root->fileCount);
    }
    node->modified = Date::now();
    sortNodesBySize(roots);
    node->children = std::move(roots);
    return node;
}

// Sends the roots finished so far, and the one under way, as one tree.
void reportPartialTree(const NodePtr& unfinished, const std::vector<NodePtr>& finished,
                       const FileScanner::PartialTreeCallback& callback, const std::string& displayName) {
    std::vector<NodePtr> roots = finished;
    if (unfinished) roots.push_back(unfinished);
    if (roots.empty() || !callback) return;
    callback(joinedRoot(displayName, std::move(roots)));
}

void send(const FileScanner::ProgressCallback& progress, ScanProgress report) {
    if (progress) progress(report);
}

}  // namespace

FileScanner::FileScanner(Layout layout, Settings& settings, ApplicationPaths applicationPaths)
    : layout_(std::move(layout)), settings_(settings), applicationPaths_(std::move(applicationPaths)) {}

PathSet FileScanner::indexPaths() const {
    return sizeIndexPaths(layout_, applicationPaths_ ? applicationPaths_(layout_) : PathSet{});
}

uint64_t FileScanner::deviceOf(const std::string& path, uint64_t fallback) const {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_dev) : fallback;
}

FileTreeResult FileScanner::scan(const std::string& displayName, const std::optional<std::vector<FileURL>>& roots,
                                 int64_t memoryBudget, int64_t checkInterval, const ProgressCallback& progress,
                                 const PartialTreeCallback& partialTree, std::stop_token stop) const {
    const PathSet sizePaths = indexPaths();
    const PathSet excluded = loadExcludedPaths(settings_, layout_.home);
    const int64_t expected = settings_.read<int64_t>(lastDirectoryCountKey).valueOr(0);
    Counters counters(localized("Measuring"), progress, MemoryGuard{memoryBudget, checkInterval}, expected,
                      layout_.home);
    Throttle throttle;

    struct Root {
        std::string path;
        uint64_t device;
    };
    std::vector<Root> rootsToWalk;
    for (const FileURL& url : roots ? *roots : scanRoots(layout_)) {
        std::string path = withoutOneTrailingSlash(url.path);
        struct stat status;
        if (!excluded.count(path) && ::stat(path.c_str(), &status) == 0)
            rootsToWalk.push_back({std::move(path), static_cast<uint64_t>(status.st_dev)});
    }

    std::vector<NodePtr> finished;
    FileTreeResult result;
    for (const Root& root : rootsToWalk) {
        WalkContext context{excluded, sizePaths, root.device, counters, stop};
        RootReports reports{throttle, [&](const NodePtr& unfinished) {
                                reportPartialTree(unfinished, finished, partialTree, displayName);
                            }};
        TreePartial walked = walkTree(root.path, context, partialTree ? &reports : nullptr);
        finished.push_back(walked.node);
        result.largeFiles.insert(result.largeFiles.end(), std::make_move_iterator(walked.largeFiles.begin()),
                                 std::make_move_iterator(walked.largeFiles.end()));
        result.sizeIndex.merge(walked.sizeIndex);  // a value already present stays
        result.unreadableDirectories = saturatingAdd(result.unreadableDirectories, walked.unreadable);
        reportPartialTree(nullptr, finished, partialTree, displayName);
    }

    const int64_t directories = counters.directories();
    settings_.set(lastDirectoryCountKey, directories);
    result.peakFootprint = counters.peakFootprint();
    result.directoriesVisited = directories;
    send(progress, {localized("Finished"), "", directories, counters.bytes(), 1.0});

    auto root = joinedRoot(displayName, std::move(finished));
    result.sizeIndex["/"] = root->bytes;
    sortLargeFilesBySize(result.largeFiles);
    result.categories = storageCategories(result.sizeIndex, root->bytes, layout_);
    result.root = std::move(root);
    return result;
}

FileTreeResult FileScanner::measure(const std::string& volumePath, const std::string& displayName,
                                    const ProgressCallback& progress, std::stop_token stop) const {
    const PathSet excluded = loadExcludedPaths(settings_, layout_.home);
    const PathSet noSizePaths;
    Counters counters(localized("Measuring"), progress, MemoryGuard{defaultMemoryBudget, defaultCheckInterval}, 0,
                      layout_.home);
    const std::string path = withoutOneTrailingSlash(volumePath);
    WalkContext context{excluded, noSizePaths, deviceOf(volumePath, 0), counters, stop};
    TreePartial walked = walkTree(path, context);

    auto named = std::make_shared<DirectoryNode>(*walked.node);
    named->name = displayName;
    FileTreeResult result;
    result.root = std::move(named);
    result.largeFiles = std::move(walked.largeFiles);
    sortLargeFilesBySize(result.largeFiles);
    result.unreadableDirectories = walked.unreadable;
    result.peakFootprint = counters.peakFootprint();
    result.directoriesVisited = counters.directories();
    return result;
}

FileScanner::RefreshSetup FileScanner::refreshSetup() const {
    RefreshSetup setup{loadExcludedPaths(settings_, layout_.home), indexPaths(), {},
                       deviceOf(layout_.home, 0)};
    for (const FileURL& root : scanRoots(layout_)) {
        std::string path = withoutOneTrailingSlash(root.path);
        struct stat status;
        if (::stat(path.c_str(), &status) == 0) setup.roots.emplace_back(std::move(path), status.st_dev);
    }
    return setup;
}

FileScanner::SubtreeResult FileScanner::refresh(const std::string& folderPath, const RefreshSetup& setup,
                                                std::stop_token stop) const {
    Counters counters(localized("Refreshing"), {}, MemoryGuard{defaultMemoryBudget, defaultCheckInterval}, 0,
                      layout_.home);
    // The device of the scan root that holds the folder, not the home
    // folder's: a root on its own partition would otherwise lose every subfolder.
    uint64_t device = setup.homeDevice;
    size_t longestRoot = 0;
    for (const auto& [rootPath, rootDevice] : setup.roots)
        if (isWithin(folderPath, rootPath) && rootPath.size() >= longestRoot) {
            longestRoot = rootPath.size();
            device = rootDevice;
        }
    WalkContext context{setup.excluded, setup.sizeIndexPaths, device, counters, stop};
    TreePartial walked = walkTree(folderPath, context);
    return {std::move(walked.node), std::move(walked.sizeIndex), std::move(walked.largeFiles), walked.unreadable};
}

}  // namespace spanwell
