#pragma once

#include <memory>

#include "app/desktop/FileRevealer.h"
#include "app/desktop/FolderPicker.h"
#include "app/desktop/IdleMonitor.h"
#include "app/desktop/Notifications.h"
#include "app/desktop/SystemColorScheme.h"
#include "app/desktop/UrlOpener.h"

namespace spanwell {

// What the application asks of the desktop, each behind its interface so that
// tests hand in fakes.
struct DesktopServices {
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<FileRevealer> revealer;
    std::unique_ptr<UrlOpener> urls;
    std::unique_ptr<FolderPicker> folderPicker;
    std::shared_ptr<IdleMonitor> idle;  // shared with the scheduler
    std::unique_ptr<SystemColorScheme> colorScheme;

    // The real services over the session bus; each one degrades on its own
    // where the bus or its service is missing.
    static DesktopServices forSession();
};

}  // namespace spanwell
