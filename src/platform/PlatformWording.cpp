#include "platform/PlatformWording.h"

#include <utility>

namespace spanwell {

namespace {

constexpr std::pair<std::string_view, std::string_view> wordings[] = {
    {"This Mac", "This Computer"},
    {"Scan This Mac", "Scan This Computer"},
    {"Rescan this Mac", "Rescan this computer"},
    {"Reveal in Finder", "Show in File Manager"},
    {"Reveal Selected Folder in Finder", "Show Selected Folder in File Manager"},
    {" or more found during the scan, ranked by size. Double-click to reveal in Finder.",
     " or more found during the scan, ranked by size. Double-click to show it in the file manager."},
    {"Since booting %@ ago this Mac has written %@ to the internal drive.",
     "Since booting %@ ago this computer has written %@ to the internal drive."},
    {"Only items Spanwell marks Safe, and only while the Mac is idle and on power.",
     "Only items Spanwell marks Safe, and only while the computer is idle and on power."},
    {"Your files never leave your Mac", "Your files never leave your computer"},
    // The roots of this build's layout (Layout.cpp), in its order.
    {"A full walk covers your home folder, /Applications, /Library, /private/var, /opt and /usr/local.",
     "A full walk covers your home folder, /usr, /opt, /var and /srv."},
    // Full Disk Access has no counterpart here: the sentence that asks for it goes.
    {"Spanwell measures your home folder, applications and system caches. Grant Full Disk Access for a complete "
     "picture.",
     "Spanwell measures your home folder, applications and system caches."},
    {"As reported by IOKit", "As reported by the kernel"},
    {"Only %@% free. macOS needs about 10% free to keep the disk fast and avoid stalls.",
     "Only %@% free. The system needs about 10% free to keep the disk fast and avoid stalls."},
    {"Local Time Machine snapshots", "Local snapshots"},
    {"Quick Look thumbnails", "Thumbnails"},
    {"Calls tmutil. Time Machine backups on external disks are never touched.",
     "This system has no local snapshots for Spanwell to thin."},
    {"No local snapshots. macOS creates them when Time Machine runs without its destination attached.",
     "No local snapshots. This system keeps none that Spanwell can manage."},
    {"macOS keeps these on the internal disk. Backups on external drives are unaffected.",
     "Backups on external drives are never touched."},
    {"Read from LaunchAgents and LaunchDaemons. User agents can be toggled here; system ones need administrator "
     "rights.",
     // A system entry is switched by a file of the user's own (AutostartEntries.h).
     "Read from the autostart folders. Each switch here applies to you only: system entries stay as installed for "
     "other users."},
    {"System agents need administrator rights", "System entries need administrator rights"},
    {"Runs at login \u00B7 ^[%lld launch agent](inflect: true)",
     "Runs at login \u00B7 ^[%lld autostart entry](inflect: true)"},
    {"User agent", "Your entry"},
    {"System agent", "System entry"},
    {"Enable or disable this agent", "Turn this entry on or off"},
    // An application's autostart entries, in the Background column.
    {"^[%lld agent](inflect: true)", "^[%lld entry](inflect: true)"},
    // An application's leftovers here are its folders in the home folder.
    {"Sizes include containers, caches and preferences that survive a drag to the Trash.",
     "Sizes include the settings, caches and data it leaves in your home folder."},
    // The category of the XDG videos folder, by that folder's own name, and
    // the kind of a file kept there (the large-file list's Kind column).
    {"Movies", "Videos"},
    {"Movie", "Video"},
    // The duplicate search reads the XDG user folders, where films are kept in Videos.
    {"Spanwell compares files of %@ or more in Documents, Downloads, Desktop, Movies, Pictures and Music by "
     "SHA-256 content hash, not by name.",
     "Spanwell compares files of %@ or more in Documents, Downloads, Desktop, Videos, Pictures and Music by "
     "SHA-256 content hash, not by name."},
    {"Apple silicon does not expose the NVMe SMART log (power-on hours, total bytes written, wear levelling) to "
     "userspace, so Spanwell reports what the kernel does publish: the model, capacity, controller SMART verdict "
     "and the byte counters accumulated since boot.",
     "Spanwell reports what the kernel publishes about the drive: the model, the capacity, the SMART verdict "
     "where it may be read, and the byte counters accumulated since boot."},
    // The memory figure here is what is in use less what the kernel can reclaim at once.
    {"Wired plus compressed memory", "Used memory, caches excluded"},
    {"Spanwell keeps 90 days of samples in Application Support. Nothing is uploaded.",
     "Spanwell keeps 90 days of samples in its data folder. Nothing is uploaded."},
    // No Full Disk Access here: the settings row tells whether every scan root can be read.
    {"Full Disk Access", "Access to scanned folders"},
    // The menu-bar icon is a tray icon, whose label is its tooltip.
    {"Menu Bar", "Tray"},
    {"Menu bar", "Tray icon"},
    {"Show free space in the menu bar", "Show free space on the tray icon"},
    {"Replaces the icon's label with the measured free space.",
     "The icon's tooltip then names the measured free space."},
    {"Wired plus compressed memory, as a share of installed RAM.", "Memory in use, as a share of installed RAM."},
    {"\u2318Q", "Ctrl+Q"},
    {"\u2325\u2318S", "Ctrl+Alt+S"},
    {"Exclude the largest folders in Settings \u2192 Exclusions and scan again. Simulator and DerivedData "
     "directories are usually the cause.",
     "Exclude the largest folders in Settings \u2192 Exclusions and scan again. Build output and package cache "
     "folders are usually the cause."},
};

}  // namespace

std::string_view linuxWording(std::string_view key) {
    for (const auto& [original, linux] : wordings)
        if (original == key) return linux;
    return key;
}

}  // namespace spanwell
