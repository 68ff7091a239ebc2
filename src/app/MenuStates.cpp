#include "app/MenuStates.h"

namespace spanwell {

bool canMoveToTrash(const TrashTarget& target) {
    if (!target.hasScanned) return false;
    switch (target.screen) {
    case Screen::browse: return target.browseSelectionTrashable;
    case Screen::largeFiles: return target.largeFilesTicked > 0;
    case Screen::apps: return target.appsTicked > 0;
    default: return false;
    }
}

MenuStates menuStates(const ScanState& scan, const ScanState& duplicates, int64_t trashBytes,
                      const TrashTarget& target, bool settingsAvailable) {
    MenuStates states;
    states.rescan = !scan.isRunning();
    // Stop also ends a duplicate search, but only a running scan offers it.
    states.stopScan = scan.isRunning();
    states.findDuplicates = !duplicates.isRunning();
    states.emptyTrash = trashBytes > 0;
    states.moveToTrash = canMoveToTrash(target);
    states.settings = settingsAvailable;
    return states;
}

}  // namespace spanwell
