/*
 * Turns the store's duplicate search state and groups into what the duplicates screen shows: which
 * of its three pages is current, and the localized texts for the headline, the empty state's
 * description, the caption under the progress bar, and each row's size and date.
 */
#include "screens/cleanup/duplicates/DuplicatesLook.h"

#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"

namespace spanwell {

DuplicatesPage duplicatesPage(const ScanState& duplicateState, const std::vector<DuplicateGroup>& duplicates) {
    // A running search wins even when groups from an earlier search are still held.
    if (duplicateState.isRunning()) return DuplicatesPage::progress;
    return duplicates.empty() ? DuplicatesPage::empty : DuplicatesPage::list;
}

std::string duplicatesHeadline(const std::vector<DuplicateGroup>& duplicates) {
    int64_t files = 0;
    // Counts every copy in every group: two groups of 3 and 2 copies give "5 files in 2 groups".
    for (const DuplicateGroup& group : duplicates) files += static_cast<int64_t>(group.copies.size());
    return localizedFormat("^[%lld file](inflect: true) in ^[%lld group](inflect: true)",
                           {static_cast<long long>(files), static_cast<long long>(duplicates.size())});
}

std::string duplicatesEmptyDescription() {
    return localizedFormat("Spanwell compares files of %@ or more in Documents, Downloads, Desktop, Movies, Pictures "
                           "and Music by SHA-256 content hash, not by name.",
                           {formatBytes(5'000'000)});
}

std::string filesConsideredText(const ScanProgress& progress) {
    return localizedFormat("^[%@ file](inflect: true) considered", {formatCompactCount(progress.directoriesVisited)});
}

std::string eachSizeText(const DuplicateGroup& group) {
    return localizedFormat("%@ each", {formatBytes(group.eachBytes)});
}

std::string copyDateText(Date modified) { return formatDateSkeleton(modified, "MMMy"); }

}  // namespace spanwell
