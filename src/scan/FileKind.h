#pragma once

#include <string>
#include <string_view>

namespace spanwell {

// The short kind text of a file from its own name (raw bytes): "Package" for
// a package, "File" without an extension, a group name ("Archive", "Image", …)
// for a known extension, else the extension in upper case (ASCII letters only).
// Plain English, not localized.
std::string fileKind(std::string_view name, bool isPackage);

}  // namespace spanwell
