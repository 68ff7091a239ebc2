#include "services/CleanupPlan.h"

#include <algorithm>
#include <string_view>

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

// A caches line over `rows`: the first `namedRows` names (all when negative)
// in the detail, every row's bytes and folders in the action.
PlanItem cachesLine(std::string_view name, const std::vector<const TempItem*>& rows, ptrdiff_t namedRows) {
    PlanItem item{UUID::random(), localized(name), "", 0, CleanupRisk::safe, {}};
    std::vector<FileURL> urls;
    const size_t shown = namedRows < 0 ? rows.size() : std::min(rows.size(), static_cast<size_t>(namedRows));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < shown) item.detail += (i ? ", " : "") + localized(rows[i]->name);
        item.bytes = saturatingAdd(item.bytes, rows[i]->bytes);
        urls.insert(urls.end(), rows[i]->urls.begin(), rows[i]->urls.end());
    }
    item.action = PlanAction::deleteContents(std::move(urls));
    return item;
}

PlanItem unusedAppsLine(const std::vector<InstalledApp>& unused, const Layout& layout) {
    PlanItem item{UUID::random(), localized("Unused apps and their leftovers"),
                  localizedFormat("%lld apps not opened in 6+ months", {static_cast<long long>(unused.size())}), 0,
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
                  localizedFormat("%lld groups · newest copy kept", {static_cast<long long>(groups.size())}), 0,
                  CleanupRisk::review, {}};
    std::vector<FileURL> urls;
    for (const DuplicateGroup& group : groups) {
        // Every copy but one frees its size, whichever copies are marked keepers.
        for (size_t i = 1; i < group.copies.size(); ++i) item.bytes = saturatingAdd(item.bytes, group.eachBytes);
        auto removable = group.removableURLs();
        urls.insert(urls.end(), removable.begin(), removable.end());
    }
    item.action = PlanAction::trash(std::move(urls));
    return item;
}

}  // namespace

std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates,
                                       const Layout& layout, Date now) {
    // The catalogue's "Trash" row is left to the Trash line. Rows are summed as
    // the catalogue reports them, so a row measured inside another one counts
    // in both.
    std::vector<const TempItem*> developer, other;
    for (const TempItem& row : scan.temporaryItems) {
        if (row.name == "Trash") continue;
        (isDeveloperRow(row) ? developer : other).push_back(&row);
    }

    std::vector<PlanItem> lines;
    if (!developer.empty()) lines.push_back(cachesLine("Developer caches and derived data", developer, -1));
    if (!other.empty()) lines.push_back(cachesLine("Application and browser caches", other, 4));
    if (!scan.snapshots.empty())
        lines.push_back({UUID::random(), localized("Local Time Machine snapshots"),
                         localizedFormat("%lld snapshots · external backups untouched",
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
