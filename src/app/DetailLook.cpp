#include "app/DetailLook.h"

#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

// When a shown scan was made, to follow "showing scan from": "just now"
// within the last minute (the relative form would read "now"), and for a
// date the clock has not reached (it was set back); else "3 hours ago",
// "yesterday", ….
std::string scanAge(Date scannedAt, Date now) {
    if (now.since(scannedAt) < 60) return localized("just now");
    return formatRelativeDate(scannedAt, now);
}

}  // namespace

std::string scanSubtitle(const OstrelStore& store, Date now) {
    const ScanResult& scan = store.scan.get();
    const ScanProgress* progress = store.scanState->progress();
    if (store.isShowingSnapshot.get() && progress)
        return localizedFormat("%@ · showing scan from %@ · refreshing…",
                               {scan.volume.name, scanAge(scan.scannedAt, now)});
    if (progress) {
        // Plain text, not a key.
        if (progress->currentPath.empty()) return progress->stage;
        return progress->stage + " \u00B7 " + progress->currentPath;
    }
    if (store.hasScanned.get())
        return localizedFormat("%@ · %@ files · scanned %@",
                               {scan.volume.name, formatCompactCount(scan.tree ? scan.tree->fileCount : 0),
                                formatShortTime(scan.scannedAt)});
    return localized("No scan yet");
}

const ScanProgress* bottomBarProgress(const OstrelStore& store) {
    return store.hasScanned.get() ? store.scanState->progress() : nullptr;
}

ScanAction scanAction(const ScanState& state) { return state.isRunning() ? ScanAction::stop : ScanAction::rescan; }

}  // namespace spanwell
