#include "services/AppSupportIndex.h"

namespace spanwell {

// No application support places are indexed yet: nothing lists the installed
// applications, so there is no application whose places the walk could keep.
std::unordered_set<std::string> appSupportIndexPaths(const Layout&) { return {}; }

}  // namespace spanwell
