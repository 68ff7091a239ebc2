#pragma once

#include <cstdint>

#include "store/StoreStates.h"

namespace spanwell {

// Which entries of the Scan menu can be chosen. The screen entries, Quit and
// "Clean Approved Items…" are always enabled.
struct MenuStates {
    bool rescan = true;
    bool stopScan = false;
    bool findDuplicates = true;
    bool emptyTrash = false;

    friend bool operator==(const MenuStates&, const MenuStates&) = default;
};

// From the full scan's state, the duplicate search's state and the Trash
// size of the shown scan.
MenuStates menuStates(const ScanState& scan, const ScanState& duplicates, int64_t trashBytes);

}  // namespace spanwell
