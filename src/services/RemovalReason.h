#pragma once

#include <string>

namespace spanwell {

// Why a cleanup did not take an item away, beyond a plain failure.
enum class RemovalReason {
    notListed,        // nothing the scan on show lists
    outsideScan,      // inside no scanned folder, or reached through a link
    otherFileSystem,  // a mount lies between the scanned folder and the item
    protectedFolder,  // it is or holds a folder the system or Spanwell needs
    changed,          // not the object listed, or changed since
    notFileOrFolder,  // a device, socket or pipe
    keptCopyChanged,  // a duplicate whose kept copy is gone or changed
    notIdentified,    // listed without the device and inode that tell which object it is
    contentsDiffer,   // a duplicate that no longer holds its kept copy's contents
};

// The reason as the failures of an outcome show it after the item's path.
std::string reasonText(RemovalReason reason);

// A failure entry: the path as it is shown, then the reason.
std::string failureText(const std::string& shownPath, const std::string& reason);

}  // namespace spanwell
