/*
 * Supplies the analytics project key and host compiled into this build.
 */
#include "services/AnalyticsDeployment.h"

namespace spanwell {

AnalyticsDeployment AnalyticsDeployment::ofThisBuild() {
    return {SPANWELL_ANALYTICS_PROJECT_KEY, SPANWELL_ANALYTICS_HOST};
}

}  // namespace spanwell
