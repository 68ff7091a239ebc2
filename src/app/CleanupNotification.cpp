#include "app/CleanupNotification.h"

#include "model/Formatters.h"

namespace spanwell {

NotificationText cleanupNotificationText(const FinishedCleanup& finished) {
    const CleanupOutcome& outcome = finished.outcome;
    const std::string count = std::to_string(outcome.itemsRemoved);
    NotificationText text;
    text.title = formatBytes(outcome.bytesFreed) + " freed";
    text.body = finished.usedTrash ? count + " items moved to the Trash. Empty it to reclaim the space for good."
                                   : count + " items removed.";
    return text;
}

std::optional<NotificationText> cleanupNotification(const std::optional<FinishedCleanup>& finished,
                                                    bool notifyAfter) {
    if (!notifyAfter || !finished) return std::nullopt;
    return cleanupNotificationText(*finished);
}

}  // namespace spanwell
