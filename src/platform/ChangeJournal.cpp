/*
 * Supplies the real replay timer, which sleeps on a detached thread and then fires once, and this
 * system's change history, which never replays.
 */
#include "platform/ChangeJournal.h"

#include <thread>
#include <utility>

namespace spanwell {

ReplayTimer threadTimer() {
    return [](std::chrono::milliseconds delay, std::function<void()> fire) {
        std::thread([delay, fire = std::move(fire)] {
            std::this_thread::sleep_for(delay);
            fire();
        }).detach();
    };
}

std::shared_ptr<ChangeHistorySource> systemChangeHistory() {
    return std::make_shared<LinuxChangeHistory>();
}

}  // namespace spanwell
