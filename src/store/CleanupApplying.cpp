// Bringing the model in line with a finished cleanup without scanning again:
// every item the run was asked to remove leaves the lists (also those that
// failed, until the next scan lists them again), as does whatever lay inside
// a folder that was removed or emptied.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/PathText.h"
#include "store/OstrelStore.h"

namespace spanwell {

namespace {

// The paths a run removed (its `trash` items) and emptied (its `deleteContents` folders).
class RemovedPlaces {
public:
    explicit RemovedPlaces(const std::vector<PlanAction>& actions) {
        for (const PlanAction& action : actions) {
            if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value))
                for (const FileURL& url : trash->urls) trashed_.insert(trimTrailingSlashes(url.path));
            else if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value))
                for (const FileURL& url : contents->urls) emptied_.insert(trimTrailingSlashes(url.path));
            else thinned_ = true;
        }
    }

    bool thinned() const { return thinned_; }
    bool removedAnything() const { return !trashed_.empty() || !emptied_.empty(); }

    // Whether `path` is gone: a removed item, or anything inside one or
    // inside an emptied folder.
    bool isGone(std::string_view path) const {
        std::string place = trimTrailingSlashes(path);
        if (trashed_.contains(place)) return true;
        while (place != "/") {
            place = parentFolder(place);
            if (trashed_.contains(place) || emptied_.contains(place)) return true;
        }
        return false;
    }

    // A cleanable location that was emptied, or is gone.
    bool isCleaned(std::string_view path) const { return emptied_.contains(trimTrailingSlashes(path)) || isGone(path); }

private:
    std::unordered_set<std::string> trashed_;
    std::unordered_set<std::string> emptied_;
    bool thinned_ = false;
};

}  // namespace

bool OstrelStore::pruneCleanedItems(const std::vector<PlanAction>& actions) {
    const RemovedPlaces removed(actions);
    if (!removed.removedAnything()) return removed.thinned();
    const auto anyURL = [](const std::vector<FileURL>& urls, auto test) {
        return std::any_of(urls.begin(), urls.end(), [&](const FileURL& url) { return test(url.path); });
    };
    const auto gone = [&](const std::string& path) { return removed.isGone(path); };
    std::vector<InstalledApp> apps = scan->apps;
    // An application leaves with its bundle, or with a leftover still there that the run was to remove.
    std::erase_if(apps, [&](const InstalledApp& app) {
        return anyURL(ports_->leftoverURLs ? ports_->leftoverURLs(app.url) : std::vector{app.url}, gone);
    });
    scan.modify([&](ScanResult& shown) {
        std::erase_if(shown.temporaryItems, [&](const TempItem& item) {
            return anyURL(item.urls, [&](const std::string& path) { return removed.isCleaned(path); });
        });
        std::erase_if(shown.largeFiles, [&](const LargeFile& file) { return removed.isGone(file.url.path); });
        shown.apps = std::move(apps);
    });
    pruneDuplicates(gone);
    return removed.thinned();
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

void OstrelStore::storeTrashBytesAndSave(int64_t trashBytes) {
    scan.modify([&](ScanResult& shown) { shown.trashBytes = trashBytes; });
    saveSnapshot(scan.get());
}

}  // namespace spanwell
