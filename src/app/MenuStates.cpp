/*
 * Pure functions that turn plain scan and selection state into which commands can be chosen.
 * canMoveToTrash is shared by menuStates and deleteKeyNote, so once a scan exists the Delete note
 * appears exactly when Move to Trash cannot be chosen.
 */
#include "app/MenuStates.h"

#include "platform/Localization.h"

namespace spanwell {

bool canMoveToTrash(const TrashTarget& target) {
    if (!target.hasScanned) return false;
    switch (target.screen) {
    case Screen::browse: return target.browseSelectionTrashable;
    // Three ticked files gives true; none gives false.
    case Screen::largeFiles: return target.largeFilesTicked > 0;
    case Screen::apps: return target.appsTicked > 0;
    // Every other screen, the dashboard among them, has nothing for Move to Trash.
    default: return false;
    }
}

std::optional<std::string> deleteKeyNote(const TrashTarget& target) {
    // No note where Delete acts, and none before the first scan.
    if (!target.hasScanned || canMoveToTrash(target)) return std::nullopt;
    switch (target.screen) {
    case Screen::dashboard:
        return localized("Delete does nothing here: tick the plan's items and choose Approve and Clean.");
    case Screen::browse: return localized("This item cannot be moved to the Trash.");
    case Screen::largeFiles: return localized("Tick the files to move to the Trash, then press Delete.");
    case Screen::apps: return localized("Tick the applications to uninstall, then press Delete.");
    case Screen::duplicates:
        return localized("Delete does nothing here: choose Keep Newest, Trash Rest to move the extra copies.");
    case Screen::temporary:
        return localized("Delete does nothing here: caches are removed directly. Tick them and choose Clean Selected.");
    default: return localized("Delete does nothing on this screen.");
    }
}

MenuStates menuStates(const ScanState& scan, const ScanState& duplicates, int64_t trashBytes,
                      const TrashTarget& target, bool settingsAvailable, bool duplicateCopiesToTrash) {
    MenuStates states;
    states.rescan = !scan.isRunning();
    // Stop also ends a duplicate search, but only a running scan offers it.
    states.stopScan = scan.isRunning();
    states.findDuplicates = !duplicates.isRunning();
    // A Trash of zero bytes leaves Empty Trash unavailable.
    states.emptyTrash = trashBytes > 0;
    states.moveToTrash = canMoveToTrash(target);
    states.settings = settingsAvailable;
    // Both are needed: a copy to move, and no duplicate search still running.
    states.keepNewest = duplicateCopiesToTrash && !duplicates.isRunning();
    return states;
}

}  // namespace spanwell
