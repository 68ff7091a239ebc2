/*
 * Builds and reads scan states: a running state with a localized stage, the running progress or
 * null, and each case's name.
 */
#include "store/StoreStates.h"

#include "platform/Localization.h"

namespace spanwell {

ScanState ScanState::starting(std::string_view stage) {
    ScanProgress progress;
    progress.stage = localized(stage);
    return running(std::move(progress));
}

const ScanProgress* ScanState::progress() const {
    const Running* running = std::get_if<Running>(&value);
    return running ? &running->progress : nullptr;
}

std::string_view caseName(const ScanState& state) {
    static constexpr std::string_view names[] = {"running", "failed", "idle", "cancelled"};
    // Indexed by the variant's alternative, so this order must match Running, Failed, Idle,
    // Cancelled.
    return names[state.value.index()];
}

}  // namespace spanwell
