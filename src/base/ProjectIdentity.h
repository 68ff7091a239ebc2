#pragma once

#include <string_view>

namespace spanwell {

// This build's version, as the build system names it ("0.1").
std::string_view projectVersion();

// The application's id: the name of its desktop entry and of its metadata,
// and its name on the session bus.
std::string_view applicationId();

}  // namespace spanwell
