/*
 * Moves a damaged file aside under the first free numbered ".corrupt" name. It gives up after 1000
 * names, or at once on any failure other than an existing target.
 */
#include "platform/DamagedFile.h"

#include <cerrno>

#include "platform/AtomicFile.h"

namespace spanwell {

bool keepDamagedFileAside(const std::string& path) {
    for (int n = 1; n <= 1000; ++n) {
        const std::string target = n == 1 ? path + ".corrupt" : path + "." + std::to_string(n) + ".corrupt";
        if (renameWithoutReplacing(path, target)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace spanwell
