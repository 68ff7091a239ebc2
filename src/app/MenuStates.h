#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Navigation.h"
#include "store/StoreStates.h"

namespace spanwell {

// Which commands can be chosen. The screen entries, Quit, "Clean Approved
// Items…" and "Show Selected Folder in File Manager" always can.
struct MenuStates {
    bool rescan = true;
    bool stopScan = false;
    bool findDuplicates = true;
    bool emptyTrash = false;
    bool moveToTrash = false;
    bool settings = false;
    bool keepNewest = false;  // the duplicates screen's "Keep Newest, Trash Rest"

    friend bool operator==(const MenuStates&, const MenuStates&) = default;
};

// What "Move to Trash" would act on: the shown screen and what it has chosen.
struct TrashTarget {
    bool hasScanned = false;  // before, the placeholder stands where the screens go
    Screen screen = Screen::dashboard;
    bool browseSelectionTrashable = false;
    size_t largeFilesTicked = 0;
    size_t appsTicked = 0;
};

// Whether the shown screen has something for its "Move to Trash": the browse
// selection when it may go, the ticked large files, the ticked applications.
bool canMoveToTrash(const TrashTarget& target);
// Why Delete does nothing where it does nothing (localized): what to tick
// first, or the screen's own way to remove its items; none where Delete
// acts, and none before the first scan (no rows are shown).
std::optional<std::string> deleteKeyNote(const TrashTarget& target);

// From the full scan's state, the duplicate search's state, the Trash size of
// the shown scan, what "Move to Trash" would act on, whether something opens
// the settings and whether a duplicate group has a copy to move to the Trash
// (DuplicateGroup::removableURLs). "Keep Newest, Trash Rest" can be chosen
// when there is such a copy and no search is replacing the groups.
MenuStates menuStates(const ScanState& scan, const ScanState& duplicates, int64_t trashBytes,
                      const TrashTarget& target = {}, bool settingsAvailable = false,
                      bool duplicateCopiesToTrash = false);

}  // namespace spanwell
