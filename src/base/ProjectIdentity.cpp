#include "base/ProjectIdentity.h"

namespace spanwell {

// Version text taken from a macro that the build defines.
std::string_view projectVersion() { return SPANWELL_VERSION; }

// Application id text, also taken from a build-defined macro.
std::string_view applicationId() { return SPANWELL_APP_ID; }

}  // namespace spanwell
