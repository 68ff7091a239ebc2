#include "platform/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace spanwell {

std::vector<std::string> visibleEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

}  // namespace spanwell
