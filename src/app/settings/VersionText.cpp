#include "app/settings/SettingsModel.h"

// The build system names this build's version and build number (either may
// be empty).
#ifndef SPANWELL_VERSION
#define SPANWELL_VERSION ""
#endif
#ifndef SPANWELL_BUILD_NUMBER
#define SPANWELL_BUILD_NUMBER ""
#endif

namespace spanwell {

namespace {

std::optional<std::string> given(const char* text) {
    if (*text == '\0') return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string buildVersionText() { return versionText(given(SPANWELL_VERSION), given(SPANWELL_BUILD_NUMBER)); }

}  // namespace spanwell
