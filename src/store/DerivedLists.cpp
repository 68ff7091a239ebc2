// What the screens show of the scan: the lists filtered by the search text
// and the age filter, the byte totals of the selections (over the full
// lists, so a selected row hidden by a filter still counts), the ordered
// login items and the corrections from measured to on-disk bytes.
#include <algorithm>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "base/PathText.h"
#include "base/SaturatingMath.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "services/CleanupPlan.h"
#include "services/LocalSnapshots.h"
#include "store/OstrelStore.h"
#include "store/SearchQuery.h"

namespace spanwell {

namespace {

// Copies the items that pass `keep`, in their original order.
template <class Item, class Keep>
std::vector<Item> keeping(const std::vector<Item>& items, Keep keep) {
    std::vector<Item> kept;
    for (const Item& item : items)
        if (keep(item)) kept.push_back(item);
    return kept;
}

// Sums with saturatingAdd, so the total clamps rather than overflowing.
template <class Item, class Bytes>
int64_t sumOf(const std::vector<Item>& items, Bytes bytes) {
    int64_t total = 0;
    for (const Item& item : items) total = saturatingAdd(total, bytes(item));
    return total;
}

// Plain text order: code points of the canonical (NFC) form, no locale rules.
std::string canonicalKey(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If normalization fails, the raw text is the key, so sorting still proceeds, just without
    // NFC.
    if (U_FAILURE(status)) return text;
    icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string key;
    normalized.toUTF8String(key);
    return key;
}

// The factor that turns a walk's measured bytes into the volume's used bytes,
// when the walk counted more than 15 % too much (hard links, clones).
double overcountScale(int64_t used, int64_t measured) {
    // A non-positive value on either side leaves sizes unscaled. For example, used 100 and
    // measured 130 gives a ratio of 1.3, above 1.15, so the scale is 100/130 ≈ 0.77. Measured 110
    // gives a ratio of 1.1, so the scale stays 1.
    if (used <= 0 || measured <= 0) return 1;
    const double ratio = static_cast<double>(measured) / static_cast<double>(used);
    return ratio > 1.15 ? static_cast<double>(used) / static_cast<double>(measured) : 1;
}

}  // namespace

// A search text of only whitespace does not count as searching.
bool OstrelStore::isSearching() const { return !trimmedSearchText(searchText.get()).empty(); }

std::vector<PlanItem> OstrelStore::selectedPlan() const {
    const auto& selected = selectedPlanItems.get();
    // The result follows plan order, not the order in which items were selected.
    return keeping(plan.get(), [&](const PlanItem& item) { return selected.contains(item.id); });
}

int64_t OstrelStore::selectedPlanBytes() const {
    const std::vector<PlanItem> selected = selectedPlan();
    std::vector<const PlanItem*> items;
    for (const PlanItem& item : selected) items.push_back(&item);
    // The bytes come from planOwnBytes, so a folder under two selected items counts once. `items`
    // points into `selected`, which is held for that reason.
    return sumOf(planOwnBytes(items, scan.get()), [](int64_t bytes) { return bytes; });
}

std::vector<LargeFile> OstrelStore::filteredLargeFiles() const {
    // No threshold means no age filter.
    const std::optional<int> threshold = minimumMonths(ageFilter.get());
    const SearchQuery query(searchText.get());
    const Date today = now();
    const std::string& home = ports_->layout.home;
    return keeping(scan->largeFiles, [&](const LargeFile& file) {
        if (threshold) {
            const std::optional<int> months = wholeMonthsBetween(file.lastAccess, today);
            // While an age filter is on, a file whose months cannot be computed is hidden.
            if (!months || *months < *threshold) return false;
        }
        // The query is matched against the file name, its parent folder as displayed relative to
        // home, and its kind.
        return query.matches({file.url.lastPathComponent(), displayPath(parentFolder(file.url.path), home), file.kind});
    });
}

int64_t OstrelStore::selectedLargeFilesBytes() const {
    const auto& selected = selectedLargeFiles.get();
    return sumOf(scan->largeFiles, [&](const LargeFile& file) { return selected.contains(file.url) ? file.bytes : 0; });
}

std::vector<TempItem> OstrelStore::filteredTempItems() const {
    const SearchQuery query(searchText.get());
    const std::string& home = ports_->layout.home;
    return keeping(scan->temporaryItems, [&](const TempItem& item) {
        // The same place text the row shows, including the em dash for an item without URLs, so
        // the search matches what is visible.
        const std::string place = item.urls.empty() ? "\u2014" : displayPath(item.urls.front().path, home);
        return query.matches({item.name, place, item.cost});
    });
}

// A folder within another (the browser caches within the application
// caches) is counted once, with the outer one.
int64_t OstrelStore::selectedTempItemsBytes() const {
    const auto& selected = selectedTempItems.get();
    std::vector<const TempItem*> rows;
    for (const TempItem& item : scan->temporaryItems)
        if (selected.contains(item.name)) rows.push_back(&item);
    return cacheBytesCountedOnce(rows, scan.get(), ports_->layout);
}

// Counts every temporary item, selected or not, with nested locations counted once.
int64_t OstrelStore::tempItemsBytes() const {
    std::vector<const TempItem*> rows;
    for (const TempItem& item : scan->temporaryItems) rows.push_back(&item);
    return cacheBytesCountedOnce(rows, scan.get(), ports_->layout);
}

std::vector<InstalledApp> OstrelStore::filteredApps() const {
    const SearchQuery query(searchText.get());
    return keeping(scan->apps, [&](const InstalledApp& app) { return query.matches({app.name, app.detailText()}); });
}

int64_t OstrelStore::selectedAppsBytes() const {
    const auto& selected = selectedApps.get();
    // An app counts with totalBytes, not only the bundle's bytes.
    return sumOf(scan->apps, [&](const InstalledApp& app) { return selected.contains(app.url) ? app.totalBytes() : 0; });
}

std::vector<DuplicateGroup> OstrelStore::filteredDuplicates() const {
    const SearchQuery query(searchText.get());
    const std::string& home = ports_->layout.home;
    return keeping(duplicates.get(), [&](const DuplicateGroup& group) {
        // A group matches on its name or on the displayed path of any copy. It uses `contains` on
        // single strings rather than `matches`.
        if (query.contains(group.name)) return true;
        return std::any_of(group.copies.begin(), group.copies.end(),
                           [&](const DuplicateCopy& copy) { return query.contains(displayPath(copy.url.path, home)); });
    });
}

std::vector<Snapshot> OstrelStore::filteredSnapshots() const {
    const SearchQuery query(searchText.get());
    // An empty query returns the full list without filtering.
    if (query.isEmpty()) return scan->snapshots;
    return keeping(scan->snapshots, [&](const Snapshot& snapshot) { return query.matches({snapshot.name, snapshot.dateText()}); });
}

bool OstrelStore::canThinSnapshots() const { return canThinLocalSnapshots(ports_->layout); }

std::vector<LoginItem> OstrelStore::sortedLoginItems() const {
    struct Keyed {
        std::string key;
        LoginItem item;
    };
    std::vector<Keyed> keyed;
    for (const LoginItem& item : scan->loginItems)
        if (item.runsAtLoad) keyed.push_back({canonicalKey(item.label), item});
    // Keys compare byte-wise, which for UTF-8 follows code point order. The stable sort keeps scan
    // order among equal labels.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<LoginItem> sorted;
    for (Keyed& entry : keyed) sorted.push_back(std::move(entry.item));
    return sorted;
}

double OstrelStore::sizeScale() const {
    const VolumeInfo& volume = scan->volume;
    // Used bytes are total minus free, saturating, compared with what the whole walk measured.
    return overcountScale(saturatingSubtract(volume.total, volume.free), scan->measuredBytes);
}

// The tree root shows the sum of the roots' used bytes when there are several volume roots,
// otherwise total minus free clamped at 0. A volume root shows its own used bytes. Any other node
// shows its measured bytes scaled by its innermost root's factor and rounded.
int64_t OstrelStore::diskBytes(const DirectoryNode& node) const {
    const ScanResult& shown = scan.get();
    const std::vector<VolumeRoot>& roots = shown.volumeRoots;
    if (shown.tree && node.id == shown.tree->id) {
        if (roots.size() > 1) return sumOf(roots, [](const VolumeRoot& root) { return root.used; });
        return std::max<int64_t>(saturatingSubtract(shown.volume.total, shown.volume.free), 0);
    }
    for (const VolumeRoot& root : roots)
        if (root.id == node.id) return root.used;
    return saturatingRound(static_cast<double>(node.bytes) * volumeScale(node.id));
}

double OstrelStore::volumeScale(std::string_view id) const {
    const VolumeRoot* holder = nullptr;
    size_t holderLength = 0;
    for (const VolumeRoot& root : scan->volumeRoots) {
        // "/" holds every id, and an id holds itself. A prefix counts only when it ends at a "/",
        // so "/mnt/a" does not hold "/mnt/ab".
        const bool holds = root.id == "/" || root.id == id ||
                           (id.size() > root.id.size() && id.starts_with(root.id) && id[root.id.size()] == '/');
        if (!holds) continue;
        // Lengths in characters: the longest id is the innermost root.
        const size_t length = icu::UnicodeString::fromUTF8(root.id).countChar32();
        // The strict ">" means that, of two roots of equal length, the first one found is kept.
        if (!holder || length > holderLength) {
            holder = &root;
            holderLength = length;
        }
    }
    // When no root holds the id, the bytes are left unscaled.
    return holder ? overcountScale(holder->used, holder->measuredBytes) : 1;
}

}  // namespace spanwell
