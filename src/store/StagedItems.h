#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/PlanRecords.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"
#include "services/ListedItem.h"

namespace spanwell {

// What the store knows of the items a cleanup is to take away.
struct StagingSources {
    const ScanResult& scan;
    const std::vector<DuplicateGroup>& duplicates;
    const Layout& layout;
    // An application's own URL, then its leftovers that exist now.
    std::function<std::vector<FileURL>(const FileURL& app)> leftovers;
    // The object a path holds now, as a list records it (listedNow).
    std::function<std::optional<ListedItem>(const std::string& path)> readItem;
};

// The item of every path of `actions` (the folders of `deleteContents`, the
// items of `trash`), as the scan on show, the duplicate search or, for an
// application's leftovers, the disk at this moment lists it. A path that
// lies outside every scanned folder or that nothing lists is staged with
// the reason it is refused.
std::vector<StagedItem> stagedItems(const std::vector<PlanAction>& actions, const StagingSources& sources);

// The item of the node `id` of the scan's tree; nothing when it is no real
// folder of the tree (its root, a volume's root, a folded group, or not there).
std::optional<StagedItem> browseItem(const ScanResult& scan, const std::string& id);

// Whether `path` lies strictly inside a folder the scan walked: a scan root
// of the layout, or another volume the scan measured.
bool liesInScannedFolder(const std::string& path, const ScanResult& scan, const Layout& layout);

// `current` (the items of a run's actions as listed now), each replaced by
// the item `staged` holds for the same path: what was vouched for when the
// user approved it.
std::vector<StagedItem> asStaged(std::vector<StagedItem> current, const std::vector<StagedItem>& staged);

}  // namespace spanwell
