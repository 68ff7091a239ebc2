#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/FileSystemCapacity.h"
#include "platform/Layout.h"

namespace spanwell {

// Reads the capacity of the file system holding a path; readFileSystemCapacity
// when none is given.
using CapacityReader = std::function<std::optional<FileSystemCapacity>(const std::string& path)>;

// The volume holding the home folder, with its capacity; nothing when that
// cannot be read. Its url is the mount point of that file system (the
// layout's boot volume when the mount table cannot tell), and it is never
// reported read-only.
std::optional<VolumeInfo> readBootVolume(const Layout& layout, const CapacityReader& capacity = {});

// Every mounted volume a person would see (no pseudo file systems, no second
// view of one through a bind mount) whose capacity reads above 0: the boot
// volumes ("/" and the one holding the home folder) first, then by name in
// code-point order. Mount points in the url carry the layout's root prefix.
std::vector<VolumeInfo> mountedVolumes(const Layout& layout, const CapacityReader& capacity = {});

}  // namespace spanwell
