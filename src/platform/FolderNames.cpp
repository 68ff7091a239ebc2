/*
 * Lists folder entries by name. readEntryNames collects each name forEachFolderRecord yields.
 * visibleEntryNames opens the folder without following a link, reads it, then drops names that
 * start with a dot.
 */
#include "platform/FolderNames.h"

#include <fcntl.h>

#include "platform/FileDescriptor.h"
#include "platform/FolderRecords.h"

namespace spanwell {

bool readEntryNames(int fd, std::vector<std::string>& names) {
    return forEachFolderRecord(fd, [&names](const FolderRecord&, std::string_view name) { names.emplace_back(name); });
}

std::vector<std::string> visibleEntryNames(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd ? visibleEntryNames(fd.get()) : std::vector<std::string>{};
}

std::vector<std::string> visibleEntryNames(int fd) {
    std::vector<std::string> names;
    // A read error is ignored: the names read before it are still returned.
    readEntryNames(fd, names);
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    return names;
}

}  // namespace spanwell
