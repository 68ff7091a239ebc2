// Bringing the model in line with what a cleanup or a browse removal took
// away, without scanning again: what was removed leaves the lists, as does
// whatever lay inside a folder that was removed or emptied; nothing else
// does (an item that failed, or that a stopped run never reached, stays).
// Where a run stopped or failed, the places it emptied wholly or in part are
// walked again instead (the run's task does it, off the main executor).
#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/PathText.h"
#include "store/OstrelStore.h"

namespace spanwell {

namespace {

// The paths removed whole and the folders emptied.
class RemovedPlaces {
public:
    RemovedPlaces(const std::vector<std::string>& removed, const std::vector<std::string>& emptied) {
        for (const std::string& path : removed) removed_.insert(trimTrailingSlashes(path));
        for (const std::string& path : emptied) emptied_.insert(trimTrailingSlashes(path));
    }

    bool removedAnything() const { return !removed_.empty() || !emptied_.empty(); }

    // Whether `path` is gone: a removed item, or anything inside one or
    // inside an emptied folder.
    bool isGone(std::string_view path) const {
        std::string place = trimTrailingSlashes(path);
        if (removed_.contains(place)) return true;
        while (place != "/" && !place.empty()) {
            place = parentFolder(place);
            if (removed_.contains(place) || emptied_.contains(place)) return true;
        }
        return false;
    }

    // A cleanable location that was emptied, or is gone.
    bool isCleaned(std::string_view path) const { return emptied_.contains(trimTrailingSlashes(path)) || isGone(path); }

private:
    std::unordered_set<std::string> removed_;
    std::unordered_set<std::string> emptied_;
};

}  // namespace

void OstrelStore::pruneRemovedItems(const std::vector<std::string>& removedItems,
                                    const std::vector<std::string>& emptiedFolders) {
    const RemovedPlaces removed(removedItems, emptiedFolders);
    if (!removed.removedAnything()) return;
    scan.modify([&](ScanResult& shown) {
        // A cleanable row keeps the places that were not cleaned, and leaves when none is left.
        std::erase_if(shown.temporaryItems, [&](TempItem& item) {
            if (item.urls.empty()) return false;
            std::erase_if(item.urls, [&](const FileURL& url) { return removed.isCleaned(url.path); });
            return item.urls.empty();
        });
        std::erase_if(shown.largeFiles, [&](const LargeFile& file) { return removed.isGone(file.url.path); });
        // An application leaves with its own file or folder; its leftovers alone do not take it along.
        std::erase_if(shown.apps, [&](const InstalledApp& app) { return removed.isGone(app.url.path); });
    });
    pruneDuplicates([&](const std::string& path) { return removed.isGone(path); });
}

std::set<std::string> OstrelStore::placesLeftInPart(const CleanupOutcome& outcome) {
    std::set<std::string> places;
    if (!outcome.cancelled && outcome.failures.empty()) return places;
    places.insert(outcome.emptiedFolders.begin(), outcome.emptiedFolders.end());
    places.insert(outcome.partlyEmptiedFolders.begin(), outcome.partlyEmptiedFolders.end());
    return places;
}

void OstrelStore::showMeasuredAgain(ScanResult measured) {
    // The scan as a whole was not made again.
    measured.scannedAt = scan->scannedAt;
    NodePtr replaced = scan->tree;
    scan.set(std::move(measured));
    releaseOnWorker(std::move(replaced));
    browseSelection.set(browseSelectionFor(scan->tree));
}

void OstrelStore::pruneSelections() {
    const ScanResult& shown = scan.get();
    std::unordered_set<std::string> names;
    for (const TempItem& item : shown.temporaryItems)
        if (selectedTempItems->contains(item.name)) names.insert(item.name);
    selectedTempItems.set(std::move(names));
    std::unordered_set<FileURL> files;
    for (const LargeFile& file : shown.largeFiles)
        if (selectedLargeFiles->contains(file.url)) files.insert(file.url);
    selectedLargeFiles.set(std::move(files));
    std::unordered_set<FileURL> apps;
    for (const InstalledApp& app : shown.apps)
        if (selectedApps->contains(app.url)) apps.insert(app.url);
    selectedApps.set(std::move(apps));
}

void OstrelStore::storeTrashBytes(int64_t trashBytes) {
    scan.modify([&](ScanResult& shown) { shown.trashBytes = trashBytes; });
}

}  // namespace spanwell
