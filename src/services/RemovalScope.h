#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Layout.h"
#include "platform/Trash.h"
#include "services/RemovalReason.h"

namespace spanwell {

// Where a cleanup may take items away whole: strictly inside a scan root of
// the layout, or inside the root of another mounted volume, reached from it
// without a link and without entering another mount; never a folder that is
// or holds the home folder, a scan root, the data or config home or a Trash
// folder (refused as protectedFolder, outsideScan or otherFileSystem).
class RemovalScope {
public:
    // `trash`: the user's Trash, whose folders are looked up when first needed.
    RemovalScope(Layout layout, Trash trash);

    // Nothing when the item at the plain absolute `path` may go (`wholeItem`),
    // or when the folder there may be emptied (it stays, so it may be one
    // the system needs, such as the Trash).
    std::optional<RemovalReason> check(std::string_view path, bool wholeItem) const;

private:
    const std::vector<std::string>& volumeRoots() const;
    const std::vector<std::string>& protectedFolders() const;

    Layout layout_;
    Trash trash_;
    std::vector<std::string> tops_;
    // The folders never removed, read when first needed.
    mutable std::optional<std::vector<std::string>> protected_;
    // The mount points of the other volumes, read when first needed.
    mutable std::optional<std::vector<std::string>> volumeRoots_;
};

}  // namespace spanwell
