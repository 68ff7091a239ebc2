// Fixes the time zone and locale for every test, whether the binary runs under
// ctest or by hand, so calendar and formatting tests see the same world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/CurrentLocale.h"

namespace {

class FixedWorld : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "America/New_York", 1);
        tzset();
        spanwell::setCurrentLocale("en_US");
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new FixedWorld);

}  // namespace
