// Staging a cleanup: the current screen's selection becomes the actions to
// run and the rows of the confirmation, and the cleanup sheet opens.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/PathText.h"
#include "base/SaturatingMath.h"
#include "model/Formatters.h"
#include "model/RawValueEnum.h"
#include "platform/Localization.h"
#include "services/CleanupPlan.h"
#include "store/OstrelStore.h"

namespace spanwell {

namespace {

constexpr double oneDay = 86'400;

// The URL list of an action that has one.
std::vector<FileURL>* urlsOf(PlanAction& action) {
    // Only DeleteContents and Trash carry a URL list. Any other action, such as thinSnapshots,
    // gets null here and passes through withoutNestedPlaces unchanged.
    if (auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value)) return &contents->urls;
    if (auto* trash = std::get_if<PlanAction::Trash>(&action.value)) return &trash->urls;
    return nullptr;
}

// `actions` without the paths that lie within another path of them: what
// the outer one removes or empties takes them along, so a later step would
// find them gone and report a failure that is none. An action left without
// paths is dropped.
std::vector<PlanAction> withoutNestedPlaces(std::vector<PlanAction> actions) {
    // Paths are gathered in action order, then URL order within each action. The position of a
    // path in this flat list is its index into `holders`.
    std::vector<std::string_view> paths;
    for (PlanAction& action : actions)
        if (const std::vector<FileURL>* urls = urlsOf(action))
            for (const FileURL& url : *urls) paths.push_back(url.path);
    const std::vector<size_t> holders = outermostHolders(paths);
    std::vector<PlanAction> kept;
    // `next` must advance once for every URL, kept or not, and this loop must visit the URLs in
    // exactly the order the first loop did. Otherwise the indices into `holders` drift.
    size_t next = 0;
    for (PlanAction& action : actions) {
        std::vector<FileURL>* urls = urlsOf(action);
        // An action without a URL list has nothing nested to remove, so it is kept whole.
        if (!urls) {
            kept.push_back(std::move(action));
            continue;
        }
        std::vector<FileURL> outer;
        for (FileURL& url : *urls) {
            if (holders[next] == next) outer.push_back(std::move(url));
            ++next;
        }
        if (outer.empty()) continue;
        *urls = std::move(outer);
        kept.push_back(std::move(action));
    }
    return kept;
}

// One action of `make` over `urls`, or none for an empty list.
template <class Make>
std::vector<PlanAction> oneAction(std::vector<FileURL> urls, Make make) {
    // An empty selection yields no action at all rather than an action over nothing. This lets
    // prepareCleanup see an empty list and stop.
    if (urls.empty()) return {};
    return {make(std::move(urls))};
}

}  // namespace

// The actions are staged first, and the staged items are derived from them. The confirmation rows
// are built only if something is staged. The progress, stage text and last outcome are reset
// before the phase turns to confirming, so the sheet never shows a previous run's state.
void OstrelStore::prepareCleanup() {
    stagedActions.set(stageActions());
    stagedItems_ = stagedItems(stagedActions.get(), stagingSources());
    // With nothing staged, the empty staging is still stored, but no sheet opens and no event is
    // captured.
    if (stagedActions->empty()) return;
    pendingSummary.set(buildPendingSummary(screen.get()));
    cleanupProgress.set(0);
    cleanupStage.set("");
    lastOutcome.set(std::nullopt);
    cleanupPhase.set(CleanupPhase::confirming);
    capture("cleanup_confirm_shown", {
                                         {"screen", std::string(rawValue(screen.get()))},
                                         {"item_count", static_cast<int64_t>(pendingSummary->size())},
                                         {"pending_bytes", pendingBytes()},
                                     });
}

// The actions depend only on the current screen and its selection. The lists iterated here are the
// full scan lists, not the filtered ones, so actions follow scan order.
std::vector<PlanAction> OstrelStore::stageActions() const {
    const ScanResult& shown = scan.get();
    std::vector<PlanAction> actions;
    switch (screen.get()) {
        case Screen::largeFiles: {
            std::vector<FileURL> urls;
            for (const LargeFile& file : shown.largeFiles)
                if (selectedLargeFiles->contains(file.url)) urls.push_back(file.url);
            // All selected large files go into one trash action.
            actions = oneAction(std::move(urls), PlanAction::trash);
            break;
        }
        case Screen::duplicates: {
            // Every group, whatever the search shows.
            std::vector<FileURL> urls;
            // Each group's removable URLs are appended in turn and trashed together in one action.
            for (const DuplicateGroup& group : duplicates.get())
                for (FileURL& url : group.removableURLs()) urls.push_back(std::move(url));
            actions = oneAction(std::move(urls), PlanAction::trash);
            break;
        }
        case Screen::temporary: {
            std::vector<const TempItem*> rows;
            for (const TempItem& item : shown.temporaryItems)
                if (selectedTempItems->contains(item.name)) rows.push_back(&item);
            // The selected cache rows become their locations, which one deleteContents action
            // empties.
            actions = oneAction(cachePlaces(rows, shown, ports_->layout).urls, PlanAction::deleteContents);
            break;
        }
        case Screen::apps: {
            std::vector<FileURL> urls;
            for (const InstalledApp& app : shown.apps) {
                if (!selectedApps->contains(app.url)) continue;
                // Without a leftoverURLs port only the app's own URL is trashed. With the port,
                // only the places it returns are trashed, so the app itself goes only if that list
                // contains it.
                std::vector<FileURL> places = ports_->leftoverURLs ? ports_->leftoverURLs(app.url) : std::vector{app.url};
                for (FileURL& place : places) urls.push_back(std::move(place));
            }
            actions = oneAction(std::move(urls), PlanAction::trash);
            break;
        }
        // This case always stages exactly one action and needs no selection, so this screen always
        // opens the confirmation.
        case Screen::snapshots:
            actions = {PlanAction::thinSnapshots()};
            break;
        case Screen::dashboard:
        case Screen::report:
        case Screen::browse:
        case Screen::ssd:
            // The plan screens take the actions of the selected plan items in plan order.
            for (const PlanItem& item : selectedPlan()) actions.push_back(item.action);
            break;
    }
    // Nesting is removed across all actions together, so a trashed folder also drops a path inside
    // it that another action would empty.
    return withoutNestedPlaces(std::move(actions));
}

// Builds one or more rows per selected item: a name, a place or detail text, and bytes.
// pendingBytes sums the bytes column.
std::vector<PendingSummaryRow> OstrelStore::buildPendingSummary(Screen screen) const {
    const ScanResult& shown = scan.get();
    const std::string& home = ports_->layout.home;
    std::vector<PendingSummaryRow> rows;
    switch (screen) {
        case Screen::largeFiles:
            for (const LargeFile& file : shown.largeFiles) {
                if (!selectedLargeFiles->contains(file.url)) continue;
                // The folder keeps its closing "/".
                const std::string folder = parentFolder(file.url.path);
                // For example, a parent of "/home/u" is shown as "/home/u/", while the root "/"
                // stays "/" rather than becoming "//".
                rows.push_back({file.url.lastPathComponent(),
                                displayPath(folder == "/" ? folder : folder + "/", home), file.bytes});
            }
            break;
        case Screen::duplicates:
            // Rows are made for every group, matching stageActions, which trashes every group's
            // removable copies.
            for (const DuplicateGroup& group : duplicates.get())
                rows.push_back({group.name,
                                localizedFormat("^[%lld extra copy](inflect: true)", {static_cast<long long>(group.extraCopies())}),
                                group.extraBytes()});
            break;
        case Screen::temporary: {
            std::vector<const TempItem*> selected;
            for (const TempItem& item : shown.temporaryItems)
                if (selectedTempItems->contains(item.name)) selected.push_back(&item);
            // A location within another selected one counts only its own bytes.
            const CachePlaces places = cachePlaces(selected, shown, ports_->layout);
            // `ownBytes` is indexed in parallel with `selected`, so both must come from the same
            // ordered selection.
            for (size_t i = 0; i < selected.size(); ++i) {
                const TempItem& item = *selected[i];
                // An item without URLs shows an em dash in place of a path.
                rows.push_back({item.name, item.urls.empty() ? "\u2014" : displayPath(item.urls.front().path, home),
                                places.ownBytes[i]});
            }
            break;
        }
        case Screen::apps:
            for (const InstalledApp& app : shown.apps)
                if (selectedApps->contains(app.url)) appRows(app, rows);
            break;
        case Screen::snapshots: {
            const Date today = now();
            // Counts only snapshots more than a day old. The row's bytes are 0, so snapshots add
            // nothing to pendingBytes.
            int64_t older = 0;
            for (const Snapshot& snapshot : shown.snapshots)
                if (today.since(snapshot.date) > oneDay) ++older;
            rows.push_back({localized("Local snapshots"),
                            localizedFormat("^[%lld snapshot](inflect: true) older than 24 h", {static_cast<long long>(older)}), 0});
            break;
        }
        case Screen::dashboard:
        case Screen::report:
        case Screen::browse:
        case Screen::ssd: {
            // `selected` is held in a named local because `items` points into it and must not
            // outlive it.
            const std::vector<PlanItem> selected = selectedPlan();
            std::vector<const PlanItem*> items;
            for (const PlanItem& item : selected) items.push_back(&item);
            // A folder two items would free counts with the outer one only.
            const std::vector<int64_t> own = planOwnBytes(items, shown);
            // `own` is parallel to `selected`.
            for (size_t i = 0; i < selected.size(); ++i)
                rows.push_back({selected[i].name, selected[i].detail, own[i]});
            break;
        }
    }
    return rows;
}

// Adds a row for the app with app.bytes, then one row per leftover place. A place equal to the app
// URL is skipped so the app is not listed twice.
void OstrelStore::appRows(const InstalledApp& app, std::vector<PendingSummaryRow>& rows) const {
    const ScanResult& shown = scan.get();
    const Layout& layout = ports_->layout;
    rows.push_back({app.name, displayPath(app.url.path, layout.home), app.bytes});
    const std::vector<FileURL> places = ports_->leftoverURLs ? ports_->leftoverURLs(app.url) : std::vector<FileURL>{};
    // Only the first desktop-entry folder is recognized when labelling menu entries.
    const std::string* entries = layout.desktopEntryFolders.empty() ? nullptr : &layout.desktopEntryFolders.front();
    for (const FileURL& place : places) {
        if (place == app.url) continue;
        // Sizes as the scan measured them; a place it did not measure shows none.
        const auto indexed = shown.sizeIndex.find(place.path);
        // A menu entry must sit directly in that folder and end in ".desktop". Anything else is
        // labelled as support files.
        const bool isEntry = entries && parentFolder(place.path) == *entries && place.path.ends_with(".desktop");
        rows.push_back({localizedFormat(isEntry ? "Menu entry of %@" : "Support files of %@", {app.name}),
                        displayPath(place.path, layout.home), indexed == shown.sizeIndex.end() ? 0 : indexed->second});
    }
}

StagingSources OstrelStore::stagingSources() const {
    return {scan.get(), duplicates.get(), ports_->layout, ports_->leftoverURLs, ports_->readItem};
}

// saturatingAdd clamps the total instead of letting a huge sum overflow.
int64_t OstrelStore::pendingBytes() const {
    int64_t total = 0;
    for (const PendingSummaryRow& row : pendingSummary.get()) total = saturatingAdd(total, row.bytes);
    return total;
}

}  // namespace spanwell
