#pragma once

#include <optional>
#include <string>

#include "store/StoreStates.h"

namespace spanwell {

// The desktop notification after a cleanup.
struct NotificationText {
    std::string title;
    std::string body;

    friend bool operator==(const NotificationText&, const NotificationText&) = default;
};

// Told from what happened to the items: "<bytes> freed" and "<n> items
// removed." for items deleted directly, "<bytes> moved to the Trash" and a
// word on emptying it for items moved there, both counts when the cleanup
// did both. Caches are deleted whatever the Trash switch says, so the
// switch alone does not tell.
NotificationText cleanupNotificationText(const FinishedCleanup& finished);

// What to post when the store tells of a finished cleanup: nothing when the
// person switched notifications off (setting::notifyAfter) or there is no cleanup.
std::optional<NotificationText> cleanupNotification(const std::optional<FinishedCleanup>& finished,
                                                    bool notifyAfter);

}  // namespace spanwell
