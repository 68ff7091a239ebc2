#pragma once

#include <optional>
#include <string>

#include "platform/Layout.h"

namespace spanwell {

// The icon an application's desktop entry names: the Icon value (a theme
// icon name or an absolute file path) of the first application entry in the
// layout's desktop-entry folders (each folder's own files in name order,
// then its subfolders) whose TryExec, or one of whose Exec arguments, is the
// application's path or, for a self-contained folder, a file inside it.
// For a folder without such an entry, the Icon of the entry at its top
// (again in name order); an icon file of that name at the top ("<Icon>.svg",
// ".png" or ".xpm") is then given by its path. Nothing when no entry names
// one. Reads entries through links, never lists through one.
std::optional<std::string> appIconName(const std::string& appPath, const Layout& layout);

}  // namespace spanwell
