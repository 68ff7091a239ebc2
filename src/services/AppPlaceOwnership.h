#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Layout.h"
#include "services/AppIdentity.h"

namespace spanwell {

// Whether a program installed by other means goes by `id`: an executable
// file named `id` in one of the layout's executable folders, or a desktop
// entry "`id`.desktop" in one of its desktop-entry folders other than the
// `ownEntries` (the application's own launchers, which tell of no other
// program). Links are followed, as installed commands are often links.
bool isInstalledProgram(std::string_view id, const Layout& layout, const std::vector<std::string>& ownEntries = {});

// The id under which the application at `path` alone keeps its support and
// leftover places: its id when that names a place (isValidAppId), no other
// application of `listed` goes by it, and no installed program does (its own
// launchers `ownEntries` aside). Empty otherwise: a place another program
// may be using is neither counted as the application's nor offered for
// removal with it.
std::string soleOwnerId(const std::string& path, const AppIdentity& identity, const std::vector<ListedApp>& listed,
                        const Layout& layout, const std::vector<std::string>& ownEntries = {});

}  // namespace spanwell
