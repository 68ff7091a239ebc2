/*
 * Turns a scan state into the text and symbols the scan placeholder shows, and formats the
 * counters the slim progress bar also uses. The state is tested in a fixed order: progress first,
 * then failure, then cancelled, with idle as the fallback, so the first match decides. Each branch
 * returns at once and fills only its own fields.
 */
#include "app/ScanPlaceholderLook.h"

#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

std::string scanCountersText(const ScanProgress& progress) {
    return localizedFormat("%@ folders · %@ measured",
                           {formatCompactCount(progress.directoriesVisited), formatBytes(progress.bytesMeasured)});
}

std::string folderCountText(const ScanProgress& progress) {
    return localizedFormat("%@ folders", {formatCompactCount(progress.directoriesVisited)});
}

PlaceholderContent placeholderContent(const ScanState& state) {
    PlaceholderContent content;
    // A state with progress wins over every later test.
    if (const ScanProgress* progress = state.progress()) {
        content.kind = PlaceholderContent::Kind::progress;
        content.stage = progress->stage;
        // An empty current path becomes a single space, never an empty string.
        content.path = progress->currentPath.empty() ? std::string(" ") : progress->currentPath;
        // A fraction of zero or below leaves fraction empty, which the header calls indeterminate;
        // 0.4 is passed on as 0.4.
        if (progress->fraction > 0) content.fraction = progress->fraction;
        content.counters = scanCountersText(*progress);
        return content;
    }
    if (const ScanState::Failed* failure = state.failure()) {
        content.kind = PlaceholderContent::Kind::failed;
        content.symbol = "exclamationmark.triangle";
        content.title = localized("Scan stopped");
        content.description = failure->message;
        // Copied as it is, so a failure without recovery text leaves only the message.
        content.recovery = failure->recovery;
        content.actionTitle = localized("Try Again");
        return content;
    }
    // Set before the cancelled test because the cancelled and idle states share this button title.
    content.actionTitle = localized("Scan This Mac");
    if (state.isCancelled()) {
        content.kind = PlaceholderContent::Kind::cancelled;
        content.symbol = "stop.circle";
        content.title = localized("Scan cancelled");
        content.description = localized("Nothing was measured. Start again when you are ready.");
        return content;
    }
    content.kind = PlaceholderContent::Kind::idle;
    content.symbol = "internaldrive";
    content.title = localized("No scan yet");
    content.description = localized(
        "Spanwell measures your home folder, applications and system caches. Grant Full Disk Access for a complete "
        "picture.");
    return content;
}

}  // namespace spanwell
