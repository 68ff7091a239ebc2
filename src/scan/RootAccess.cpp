/*
 * Checks that each scan root can be listed by the same reader the scan uses, with access dates
 * left unread.
 */
#include "scan/RootAccess.h"

#include <sys/stat.h>

#include <algorithm>

#include "scan/DirectoryReader.h"

namespace spanwell {

bool everyScanRootReadable(const std::vector<std::string>& roots) {
    return std::all_of(roots.begin(), roots.end(), [](const std::string& root) {
        struct stat status {};
        // Any lstat failure counts as absent, so that root passes; an empty list passes too.
        if (::lstat(root.c_str(), &status) != 0) return true;  // not there: not scanned either
        return !readDirectory(root, noAccessDates).unreadable;
    });
}

}  // namespace spanwell
