#include "app/MenuStates.h"

namespace spanwell {

MenuStates menuStates(const ScanState& scan, const ScanState& duplicates, int64_t trashBytes) {
    MenuStates states;
    states.rescan = !scan.isRunning();
    // Stop also ends a duplicate search, but only a running scan offers it.
    states.stopScan = scan.isRunning();
    states.findDuplicates = !duplicates.isRunning();
    states.emptyTrash = trashBytes > 0;
    return states;
}

}  // namespace spanwell
