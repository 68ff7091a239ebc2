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

// "<bytes> freed", and a body told by how that cleanup ran: moved to the
// Trash, or removed (an automatic cleanup always removes). Plain texts; the
// noun stays "items" for every count.
NotificationText cleanupNotificationText(const FinishedCleanup& finished);

// What to post when the store tells of a finished cleanup: nothing when the
// person switched notifications off ("notifyAfter") or there is no cleanup.
std::optional<NotificationText> cleanupNotification(const std::optional<FinishedCleanup>& finished,
                                                    bool notifyAfter);

}  // namespace spanwell
