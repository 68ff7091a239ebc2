#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "base/FileURL.h"
#include "platform/Layout.h"

namespace spanwell {

// The folders a full scan of the boot volume walks: the layout's roots that
// exist (a file at the path counts), in the layout's order, none inside another.
std::vector<FileURL> scanRoots(const Layout& layout);

// The folders whose total size the walk keeps in the size index: the existing
// scan roots, every folder the storage categories read, every catalogue
// location, and `applicationPaths` (the per-application places, which the
// services layer lists). Nothing is checked on disk beyond the roots: a folder
// that does not exist is simply never met by the walk.
std::unordered_set<std::string> sizeIndexPaths(const Layout& layout,
                                               std::unordered_set<std::string> applicationPaths = {});

}  // namespace spanwell
