/*
 * Runs walkTree over three kinds of target: the scan roots, another volume, or one folder being
 * refreshed, and folds the results into a FileTreeResult. A full scan walks each existing,
 * non-excluded root in turn. All of them share one Counters and one HardLinks record, and each
 * walk gets the identities of the other roots' top folders so it skips them. Partial trees join
 * the finished roots and the one under way beneath a made-up "/" node. Refreshing is split in two:
 * refreshSetup reads the roots once, and refresh and reachableFolder use them to open a folder
 * from the deepest top holding it, the way the full walk reached it.
 */
#include "scan/FileScanner.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "base/SaturatingMath.h"
#include "model/UserSettings.h"
#include "platform/Localization.h"
#include "base/PathText.h"
#include "platform/FileDescriptor.h"
#include "scan/DirectoryReader.h"
#include "scan/ExcludedPaths.h"
#include "scan/ScanRoots.h"
#include "scan/StorageCategories.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

namespace {


// A node with the id "/" over the walked roots, largest first.
std::shared_ptr<DirectoryNode> joinedRoot(const std::string& displayName, NodeList roots) {
    auto node = std::make_shared<DirectoryNode>();
    node->id.push_back('/');  // (assigning "/" trips a false -Wrestrict in GCC 12)
    node->name = displayName;
    for (const auto& root : roots) {
        // Sums saturate, so totals too large for the type clamp rather than wrap.
        node->bytes = saturatingAdd(node->bytes, root->bytes);
        node->fileCount = saturatingAdd(node->fileCount, root->fileCount);
    }
    // The joined node stands for no folder on disk, so it takes the current time as its date.
    node->modified = Date::now();
    sortNodesBySize(roots);
    node->children = std::move(roots);
    return node;
}

// Sends the roots finished so far, and the one under way, as one tree.
void reportPartialTree(const NodePtr& unfinished, const NodeList& finished,
                       const FileScanner::PartialTreeCallback& callback, const std::string& displayName) {
    // The finished list is copied, so each report builds a new joined node and leaves `finished`
    // untouched.
    NodeList roots = finished;
    if (unfinished) roots.push_back(unfinished);
    // Nothing is sent before any root exists or when no callback was given.
    if (roots.empty() || !callback) return;
    callback(joinedRoot(displayName, std::move(roots)));
}

void send(const FileScanner::ProgressCallback& progress, ScanProgress report) {
    if (progress) progress(report);
}

// The folder at each path, as a walk started there opens it (a link is not
// followed); a path that is no folder gets an empty identity.
std::vector<FileIdentity> folderIdentities(const std::vector<std::string>& paths) {
    std::vector<FileIdentity> identities;
    for (const std::string& path : paths) {
        struct stat status;
        // lstat, unlike the stat used to pick roots, does not follow a link. A root that is a link
        // to a folder therefore gets an empty identity and is never kept out of another walk.
        const bool folder = ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        identities.push_back(folder ? FileIdentity::of(status) : FileIdentity{});
    }
    return identities;
}

// The tops of the walks other than the one at `index`.
std::vector<FileIdentity> otherThan(const std::vector<FileIdentity>& tops, size_t index) {
    std::vector<FileIdentity> others;
    for (size_t i = 0; i < tops.size(); ++i)
        if (i != index && tops[i].isDirectory()) others.push_back(tops[i]);
    return others;
}

}  // namespace

FileScanner::FileScanner(Layout layout, Settings& settings, ApplicationPaths applicationPaths)
    : layout_(std::move(layout)), settings_(settings), applicationPaths_(std::move(applicationPaths)) {}

PathSet FileScanner::indexPaths() const {
    // An empty ApplicationPaths function adds no application folders.
    return sizeIndexPaths(layout_, applicationPaths_ ? applicationPaths_(layout_) : PathSet{});
}

PathSet FileScanner::excludedPaths() const { return loadExcludedPaths(settings_, layout_.home); }

FileTreeResult FileScanner::scan(const PathSet& excluded, const std::string& displayName,
                                 const std::optional<std::vector<FileURL>>& roots, int64_t memoryBudget,
                                 int64_t checkInterval, const ProgressCallback& progress,
                                 const PartialTreeCallback& partialTree, std::stop_token stop) const {
    const PathSet sizePaths = indexPaths();
    // The previous scan's folder count is handed to Counters as the expected count.
    const int64_t expected = settings_.get(setting::lastDirectoryCount);
    Counters counters(localized("Measuring"), progress, MemoryGuard{memoryBudget, checkInterval}, expected,
                      layout_.home);
    Throttle throttle;

    std::vector<std::string> rootsToWalk;
    // Given roots replace the layout's scan roots. One trailing slash is dropped so the path
    // matches the form loadExcludedPaths stores. A root is skipped when it is excluded exactly or
    // stat fails.
    for (const FileURL& url : roots ? *roots : scanRoots(layout_)) {
        std::string path = withoutOneTrailingSlash(url.path);
        struct stat status;
        if (!excluded.count(path) && ::stat(path.c_str(), &status) == 0) rootsToWalk.push_back(std::move(path));
    }
    const std::vector<FileIdentity> tops = folderIdentities(rootsToWalk);

    NodeList finished;
    FileTreeResult result;
    // One record for every root: a file linked from two roots counts in the first.
    HardLinks links;
    for (size_t i = 0; i < rootsToWalk.size(); ++i) {
        const std::string& root = rootsToWalk[i];
        const std::vector<FileIdentity> otherTops = otherThan(tops, i);
        const WalkContext context{excluded, sizePaths, counters, stop, false, &otherTops, &links, walkThreads_};
        // The lambda holds `finished` by reference, so every partial report includes the roots
        // completed so far.
        RootReports reports{throttle, [&](const NodePtr& unfinished) {
                                reportPartialTree(unfinished, finished, partialTree, displayName);
                            }};
        // Partial reports are wired in only when a partial-tree callback exists.
        WalkResult walked = walkTree(root, context, partialTree ? &reports : nullptr);
        finished.push_back(walked.root);
        mergeWalk(result, std::move(walked), SizeIndexRule::firstStays);
        // After each root finishes, one more report is sent with only finished roots, so the
        // finished root appears without an unfinished one.
        reportPartialTree(nullptr, finished, partialTree, displayName);
    }

    const int64_t directories = counters.directories();
    // Stored so the next scan's Counters starts with this count as its expectation.
    settings_.put(setting::lastDirectoryCount, directories);
    result.peakFootprint = counters.peakFootprint();
    result.hardLinks = links.claimed();
    send(progress, {localized("Finished"), "", directories, counters.bytes(), 1.0});

    auto root = joinedRoot(displayName, std::move(finished));
    // The "/" size entry is set only after every walk is merged, so it holds the joined total.
    result.sizeIndex["/"] = root->bytes;
    sortLargeFilesBySize(result.largeFiles);
    // Categories are computed from the merged size index, measured against the whole scan's byte
    // total.
    result.categories = storageCategories(result.sizeIndex, root->bytes, layout_);
    result.root = std::move(root);
    return result;
}

FileTreeResult FileScanner::measure(const PathSet& excluded, const std::string& volumePath,
                                    const std::string& displayName, const ProgressCallback& progress,
                                    std::stop_token stop) const {
    // A volume gets no size-index folders, no expected count, no partial trees and no other tops
    // (nullptr).
    const PathSet noSizePaths;
    Counters counters(localized("Measuring"), progress, MemoryGuard{defaultMemoryBudget, defaultCheckInterval}, 0,
                      layout_.home);
    const std::string path = withoutOneTrailingSlash(volumePath);
    HardLinks links;
    const WalkContext context{excluded, noSizePaths, counters, stop, false, nullptr, &links, walkThreads_};
    WalkResult walked = walkTree(path, context);

    FileTreeResult result;
    result.root = withName(walked.root, displayName);
    mergeWalk(result, std::move(walked), SizeIndexRule::firstStays);
    sortLargeFilesBySize(result.largeFiles);
    result.peakFootprint = counters.peakFootprint();
    result.hardLinks = links.claimed();
    return result;
}

// Deepest means longest; ties keep the first found, scan roots before volume roots. For example,
// "/Volumes/X/a" with roots "/" and "/Volumes/X" gives "/Volumes/X", since 10 characters beat 1.
const std::string* FileScanner::RefreshSetup::topHolding(const std::string& path) const {
    const std::string* deepest = nullptr;
    for (const auto* tops : {&roots, &volumeRoots})
        for (const std::string& top : *tops)
            if (isWithin(path, top) && (!deepest || top.size() > deepest->size())) deepest = &top;
    return deepest;
}

FileScanner::RefreshSetup FileScanner::refreshSetup(std::vector<std::string> volumeRoots) const {
    RefreshSetup setup{excludedPaths(), indexPaths(), {}, std::move(volumeRoots), {}, {}};
    std::vector<std::string> walked;
    for (const FileURL& root : scanRoots(layout_)) {
        std::string path = withoutOneTrailingSlash(root.path);
        struct stat status;
        // `roots` keeps excluded roots, so topHolding still finds them. `walkedRoots` drops them,
        // and its indices line up with walkedRootFolders.
        if (::stat(path.c_str(), &status) != 0) continue;
        if (!setup.excluded.count(path)) walked.push_back(path);
        setup.roots.push_back(std::move(path));
    }
    setup.walkedRoots = std::move(walked);
    setup.walkedRootFolders = folderIdentities(setup.walkedRoots);
    return setup;
}

std::vector<FileIdentity> FileScanner::RefreshSetup::otherTops(const std::string& path) const {
    // Another volume is measured on its own, as the full scan measures it.
    const std::string* top = topHolding(path);
    if (!top) return {};
    const auto walked = std::find(walkedRoots.begin(), walkedRoots.end(), *top);
    // A volume root or an excluded root is not in walkedRoots, so its walk has no other tops.
    if (walked == walkedRoots.end()) return {};
    return otherThan(walkedRootFolders, static_cast<size_t>(walked - walkedRoots.begin()));
}


namespace {

// The start of `path`'s part below `top`.
size_t relativeStart(const std::string& top) { return top == "/" ? 1 : top.size() + 1; }

// The folder opened from the top holding it, as the walk would have reached
// it; a folder outside every top has nothing to be opened from but itself.
UniqueFd openForRefresh(const std::string& folderPath, const FileScanner::RefreshSetup& setup) {
    const std::string* top = setup.topHolding(folderPath);
    UniqueFd topFd(openFolderAt(AT_FDCWD, top ? top->c_str() : folderPath.c_str()));
    // The top's descriptor is returned as is when the folder is that top, when no top holds it, or
    // when opening failed.
    if (!top || *top == folderPath || !topFd) return topFd;
    return UniqueFd(openFolderBelow(topFd.get(), folderPath.substr(relativeStart(*top))));
}

}  // namespace

// Opens one component at a time from the top and keeps the longest prefix that opened. For
// example, with top "/home/u" and folder "/home/u/a/b" where "a" is a link, openFolderBelow fails
// and the result is "/home/u". Once a component fails, the loop stops, because `current` is empty.
std::string FileScanner::reachableFolder(const std::string& folderPath, const RefreshSetup& setup) {
    const std::string* top = setup.topHolding(folderPath);
    if (!top) return folderPath;
    const std::vector<FileIdentity> others = setup.otherTops(folderPath);
    // The top of another walk is left out of this one, as a mount is.
    auto isOtherTop = [&others](int fd) {
        struct stat status;
        return !others.empty() && ::fstat(fd, &status) == 0 &&
               std::find(others.begin(), others.end(), FileIdentity::of(status)) != others.end();
    };
    UniqueFd current(openFolderAt(AT_FDCWD, top->c_str()));
    std::string reached = *top;
    for (size_t start = relativeStart(*top); current && start < folderPath.size();) {
        // When no "/" follows, find gives npos and min clamps it to the path's end.
        size_t end = std::min(folderPath.find('/', start), folderPath.size());
        current = UniqueFd(openFolderBelow(current.get(), folderPath.substr(start, end - start)));
        // A component that is another walk's top is treated as unreachable, so the prefix stops
        // before it.
        if (current && isOtherTop(current.get())) current.reset();
        if (current) reached = folderPath.substr(0, end);
        start = end + 1;
    }
    return reached;
}

WalkResult FileScanner::refresh(const std::string& folderPath, const RefreshSetup& setup, std::stop_token stop,
                                const std::vector<CountedLink>& counted) const {
    // A refresh sends no progress and starts with no expected count.
    Counters counters(localized("Refreshing"), {}, MemoryGuard{defaultMemoryBudget, defaultCheckInterval}, 0,
                      layout_.home);
    const std::vector<FileIdentity> otherTops = setup.otherTops(folderPath);
    // Seeded from the scan's counted links so that a file counted outside `folderPath` counts 0
    // here.
    HardLinks links(HardLinks::countedOutside(counted, folderPath));
    const WalkContext context{setup.excluded, setup.sizeIndexPaths, counters, stop, false, &otherTops, &links,
                              walkThreads_};
    // The descriptor may be invalid when the folder cannot be reached; it is passed to walkTree as
    // it is.
    UniqueFd folder = openForRefresh(folderPath, setup);
    WalkResult walked = walkTree(folderPath, folder.get(), context);
    // The result carries only the links this walk claimed.
    walked.hardLinks = links.claimed();
    return walked;
}

}  // namespace spanwell
