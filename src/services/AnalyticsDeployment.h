#pragma once

#include <string>

namespace spanwell {

// The analytics service this build reports to, fixed when the application is
// built (CMake cache settings). Both empty in a build that sends nothing.
struct AnalyticsDeployment {
    std::string projectKey;
    std::string host;

    bool configured() const { return !projectKey.empty() && !host.empty(); }
    static AnalyticsDeployment ofThisBuild();
};

}  // namespace spanwell
