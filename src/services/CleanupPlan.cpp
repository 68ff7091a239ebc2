#include "services/CleanupPlan.h"

#include <algorithm>
#include <string_view>

#include "base/PathText.h"
#include "base/SaturatingMath.h"
#include "platform/Localization.h"
#include "services/InstalledApps.h"

namespace spanwell {

namespace {

// Rows whose names say they hold developer build products.
bool isDeveloperRow(const TempItem& row) {
    for (std::string_view marker : {"Xcode", "Simulator", "Swift Package"})
        if (row.name.find(marker) != std::string::npos) return true;
    return false;
}

// Where each row of the catalogue stands in the layout's table; rows the
// layout does not know come after all others.
size_t catalogueOrder(const std::string& name, const Layout& layout) {
    for (size_t i = 0; i < layout.catalogue.size(); ++i)
        if (layout.catalogue[i].name == name) return i;
    return layout.catalogue.size();
}

// A place of a set of rows that may nest, with the row that lists it.
struct NestedPlace {
    const FileURL* url;
    size_t row;
};

// A row whose places may lie within another row's: its places, its figure,
// and where it stands in the order of measuring (see countedIn).
struct NestedRow {
    const std::vector<FileURL>* urls;
    int64_t bytes;
    size_t order;
};

// Whether the bytes of `inner`, a place inside `outer`, are already part of
// the figure of `outer`'s row. A size-index figure holds everything below its
// folder; a folder the walk did not record was measured leaving out the
// folders that rows measured before it had claimed (their own items).
bool countedIn(const NestedPlace& inner, const NestedPlace& outer, const std::vector<NestedRow>& rows,
               const ScanResult& scan) {
    if (inner.url->path == outer.url->path || scan.sizeIndex.contains(outer.url->path)) return true;
    return rows[inner.row].order > rows[outer.row].order;
}

// The outermost places of `rows`, each once, in row order, and per row the
// bytes that no other place's figure already holds.
CachePlaces placesCountedOnce(const std::vector<NestedRow>& rows, const ScanResult& scan) {
    std::vector<NestedPlace> places;
    for (size_t i = 0; i < rows.size(); ++i)
        for (const FileURL& url : *rows[i].urls) places.push_back({&url, i});
    std::vector<std::string_view> paths;
    for (const NestedPlace& place : places) paths.push_back(place.url->path);
    const std::vector<size_t> holders = outermostHolders(paths);

    CachePlaces out;
    // Per row: how many of its places, and which bytes of them, another
    // place's figure already holds.
    std::vector<size_t> heldPlaces(rows.size(), 0);
    std::vector<int64_t> heldBytes(rows.size(), 0);
    for (size_t p = 0; p < places.size(); ++p) {
        const NestedPlace& place = places[p];
        if (holders[p] == p) {
            out.urls.push_back(*place.url);
            continue;
        }
        if (!countedIn(place, places[holders[p]], rows, scan)) continue;
        ++heldPlaces[place.row];
        if (auto indexed = scan.sizeIndex.find(place.url->path); indexed != scan.sizeIndex.end())
            heldBytes[place.row] = saturatingAdd(heldBytes[place.row], indexed->second);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row held whole is in the figure of its holders; of a row held in
        // part, the size index tells what its held places added.
        const bool wholeRow = !rows[i].urls->empty() && heldPlaces[i] == rows[i].urls->size();
        const int64_t held = wholeRow ? rows[i].bytes : std::min(heldBytes[i], rows[i].bytes);
        out.ownBytes.push_back(saturatingSubtract(rows[i].bytes, std::max<int64_t>(held, 0)));
    }
    return out;
}

// A caches line over `rows`: the first `namedRows` names (all when negative)
// in the detail.
PlanItem cachesLine(std::string_view name, const std::vector<const TempItem*>& rows, ptrdiff_t namedRows,
                    const ScanResult& scan, const Layout& layout) {
    PlanItem item{UUID::random(), localized(name), "", 0, CleanupRisk::safe, {}};
    const size_t shown = namedRows < 0 ? rows.size() : std::min(rows.size(), static_cast<size_t>(namedRows));
    for (size_t i = 0; i < shown; ++i) item.detail += (i ? ", " : "") + localized(rows[i]->name);
    CachePlaces places = cachePlaces(rows, scan, layout);
    for (int64_t bytes : places.ownBytes) item.bytes = saturatingAdd(item.bytes, bytes);
    item.bytes = std::max<int64_t>(item.bytes, 0);
    item.action = PlanAction::deleteContents(std::move(places.urls));
    return item;
}

PlanItem unusedAppsLine(const std::vector<InstalledApp>& unused, const Layout& layout) {
    PlanItem item{UUID::random(), localized("Unused apps and their leftovers"),
                  localizedFormat("^[%lld app](inflect: true) not opened in 6+ months", {static_cast<long long>(unused.size())}), 0,
                  CleanupRisk::review, {}};
    std::vector<FileURL> urls;
    for (const InstalledApp& app : unused) {
        item.bytes = saturatingAdd(item.bytes, saturatingAdd(app.bytes, app.supportBytes));
        auto places = leftoverURLs(app.url, layout);
        urls.insert(urls.end(), places.begin(), places.end());
    }
    item.action = PlanAction::trash(std::move(urls));
    return item;
}

PlanItem duplicatesLine(const std::vector<DuplicateGroup>& groups) {
    PlanItem item{UUID::random(), localized("Duplicate files"),
                  localizedFormat("^[%lld group](inflect: true) · newest copy kept", {static_cast<long long>(groups.size())}), 0,
                  CleanupRisk::review, {}};
    std::vector<FileURL> urls;
    for (const DuplicateGroup& group : groups) {
        // Every file but one frees its size, whichever copies are marked
        // keepers; further links of one file free nothing more.
        item.bytes = saturatingAdd(item.bytes, group.extraBytes());
        auto removable = group.removableURLs();
        urls.insert(urls.end(), removable.begin(), removable.end());
    }
    item.action = PlanAction::trash(std::move(urls));
    return item;
}

}  // namespace

CachePlaces cachePlaces(const std::vector<const TempItem*>& rows, const ScanResult& scan, const Layout& layout) {
    std::vector<NestedRow> nested;
    for (const TempItem* row : rows) nested.push_back({&row->urls, row->bytes, catalogueOrder(row->name, layout)});
    return placesCountedOnce(nested, scan);
}

int64_t cacheBytesCountedOnce(const std::vector<const TempItem*>& rows, const ScanResult& scan, const Layout& layout) {
    int64_t total = 0;
    for (int64_t bytes : cachePlaces(rows, scan, layout).ownBytes) total = saturatingAdd(total, bytes);
    return total;
}

std::vector<int64_t> planOwnBytes(const std::vector<const PlanItem*>& items, const ScanResult& scan) {
    static const std::vector<FileURL> noPlaces;
    std::vector<NestedRow> rows;
    for (const PlanItem* item : items) {
        const std::vector<FileURL>* urls = &noPlaces;
        if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&item->action.value)) urls = &contents->urls;
        if (const auto* trash = std::get_if<PlanAction::Trash>(&item->action.value)) urls = &trash->urls;
        // The lines' figures all come from the same scan: a place inside
        // another counts as the outer one's when the walk measured that one.
        rows.push_back({urls, item->bytes, 0});
    }
    return placesCountedOnce(rows, scan).ownBytes;
}

std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates,
                                       const Layout& layout, Date now) {
    // The catalogue's "Trash" row is left to the Trash line.
    std::vector<const TempItem*> developer, other;
    for (const TempItem& row : scan.temporaryItems) {
        if (row.name == "Trash") continue;
        (isDeveloperRow(row) ? developer : other).push_back(&row);
    }

    std::vector<PlanItem> lines;
    if (!developer.empty())
        lines.push_back(cachesLine("Developer caches and derived data", developer, -1, scan, layout));
    if (!other.empty()) lines.push_back(cachesLine("Application and browser caches", other, 4, scan, layout));
    if (!scan.snapshots.empty())
        lines.push_back({UUID::random(), localized("Local Time Machine snapshots"),
                         localizedFormat("^[%lld snapshot](inflect: true) · external backups untouched",
                                         {static_cast<long long>(scan.snapshots.size())}),
                         0, CleanupRisk::safe, PlanAction::thinSnapshots()});
    if (scan.trashBytes > 0)
        lines.push_back({UUID::random(), localized("Empty the Trash"),
                         localized("Removes what is already in the Trash for good"), scan.trashBytes,
                         CleanupRisk::review, PlanAction::deleteContents({FileURL(layout.trashFolder)})});
    if (auto unused = scan.unusedApps(now); !unused.empty()) lines.push_back(unusedAppsLine(unused, layout));
    if (!duplicates.empty()) lines.push_back(duplicatesLine(duplicates));

    std::erase_if(lines, [](const PlanItem& line) {
        return line.bytes <= 0 && !std::holds_alternative<PlanAction::ThinSnapshots>(line.action.value);
    });
    return lines;
}

std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates) {
    return buildCleanupPlan(scan, duplicates, Layout::current());
}

}  // namespace spanwell
