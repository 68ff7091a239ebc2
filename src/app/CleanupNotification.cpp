/*
 * Turns a finished cleanup's outcome into the title and body of a desktop notification. The
 * wording depends on whether items were deleted directly, moved to the Trash, or both. Nothing is
 * produced when notifications are off or no cleanup is given.
 */
#include "app/CleanupNotification.h"

#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

NotificationText cleanupNotificationText(const FinishedCleanup& finished) {
    const CleanupOutcome& outcome = finished.outcome;
    const long long trashed = outcome.itemsTrashed;
    const long long deleted = outcome.itemsDeleted();
    NotificationText text;
    // With nothing trashed, everything counts as removed. For example, 3 deleted and 0 trashed
    // gives "<bytes> freed" and "3 items removed."; an outcome with no items at all also lands
    // here.
    if (trashed == 0) {
        text.title = localizedFormat("%@ freed", {formatBytes(outcome.bytesFreed)});
        text.body = localizedFormat("^[%lld item](inflect: true) removed.", {deleted});
    } else if (deleted == 0) {
        text.title = localizedFormat("%@ moved to the Trash", {formatBytes(outcome.bytesTrashed)});
        text.body = localizedFormat("^[%lld item](inflect: true) moved to the Trash. Empty it to reclaim the space "
                                    "for good.",
                                    {trashed});
    } else {
        // In the mixed case the freed figure is bytesDeleted(), not bytesFreed, so the bytes moved
        // to the Trash are not counted twice in the title.
        text.title = localizedFormat("%@ freed, %@ moved to the Trash",
                                     {formatBytes(outcome.bytesDeleted()), formatBytes(outcome.bytesTrashed)});
        text.body = localizedFormat("^[%lld item](inflect: true) removed and ^[%lld item](inflect: true) moved to the "
                                    "Trash. Empty it to reclaim the rest of the space.",
                                    {deleted, trashed});
    }
    return text;
}

std::optional<NotificationText> cleanupNotification(const std::optional<FinishedCleanup>& finished,
                                                    bool notifyAfter) {
    // Either condition alone suppresses the notification; the text is built only when both allow
    // it.
    if (!notifyAfter || !finished) return std::nullopt;
    return cleanupNotificationText(*finished);
}

}  // namespace spanwell
