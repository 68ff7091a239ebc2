#include "app/settings/SettingsLook.h"
#include "base/ProjectIdentity.h"

// The build system names this build's number (it may be empty).
#ifndef SPANWELL_BUILD_NUMBER
#define SPANWELL_BUILD_NUMBER ""
#endif

namespace spanwell {

namespace {

std::optional<std::string> given(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string buildVersionText() { return versionText(given(projectVersion()), given(SPANWELL_BUILD_NUMBER)); }

}  // namespace spanwell
