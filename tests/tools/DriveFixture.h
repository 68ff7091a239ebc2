#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scan/ScanFixture.h"
#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"

namespace spanwell::testing {

// The driver's --json output for `words`, parsed; output that does not parse
// fails the test.
inline nlohmann::ordered_json driveJson(std::vector<std::string> words) {
    words.push_back("--json");
    std::string output = runProcess(SPANWELL_DRIVE_PATH, words, false, std::chrono::seconds(60));
    auto parsed = nlohmann::ordered_json::parse(output, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << output;
    return parsed;
}

// The fixture's home folder, system root and data and configuration folders
// set in the environment, so that the driver a test runs keeps its saved scan
// and history in the fixture.
class DriveFixture : public ScanFixture {
protected:
    using Json = nlohmann::ordered_json;

    ScopedEnvironmentVariable homeVariable{"HOME", home};
    ScopedEnvironmentVariable dataVariable{"XDG_DATA_HOME", folder / "data"};
    ScopedEnvironmentVariable configVariable{"XDG_CONFIG_HOME", folder / "config"};
    ScopedEnvironmentVariable cacheVariable{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironmentVariable rootVariable{"SPANWELL_ROOT", root};
    ScopedEnvironmentVariable layoutVariable{"SPANWELL_LAYOUT", std::nullopt};
};

}  // namespace spanwell::testing
