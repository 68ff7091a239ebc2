#include "platform/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileDescriptor.h"

namespace spanwell {

bool readEntryNames(int fd, std::vector<std::string>& names) {
    int copy = ::dup(fd);
    if (copy < 0) return false;
    DIR* folder = ::fdopendir(copy);
    if (!folder) {
        ::close(copy);
        return false;
    }
    bool complete;
    for (;;) {
        errno = 0;
        const dirent* record = ::readdir(folder);
        if (!record) {
            complete = errno == 0;
            break;
        }
        const char* name = record->d_name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        names.emplace_back(name);
    }
    ::closedir(folder);
    return complete;
}

std::vector<std::string> visibleEntryNames(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd ? visibleEntryNames(fd.get()) : std::vector<std::string>{};
}

std::vector<std::string> visibleEntryNames(int fd) {
    std::vector<std::string> names;
    readEntryNames(fd, names);
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    return names;
}

}  // namespace spanwell
