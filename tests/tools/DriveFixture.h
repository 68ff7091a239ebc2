#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scan/ScanFixture.h"
#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"

namespace spanwell::testing {

// Runs spanwell-drive with the fixture's home folder, system root and data and
// configuration folders, so its saved scan and history stay in the fixture.
class DriveFixture : public ScanFixture {
protected:
    using Json = nlohmann::ordered_json;

    // The command's --json output, parsed; a failure to parse fails the test.
    Json drive(std::vector<std::string> words) {
        words.push_back("--json");
        std::string output = runProcess(SPANWELL_DRIVE_PATH, words, false, std::chrono::seconds(60));
        Json parsed = Json::parse(output, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << output;
        return parsed;
    }

    ScopedEnvironmentVariable homeVariable{"HOME", home};
    ScopedEnvironmentVariable dataVariable{"XDG_DATA_HOME", folder / "data"};
    ScopedEnvironmentVariable configVariable{"XDG_CONFIG_HOME", folder / "config"};
    ScopedEnvironmentVariable cacheVariable{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironmentVariable rootVariable{"SPANWELL_ROOT", root};
    ScopedEnvironmentVariable layoutVariable{"SPANWELL_LAYOUT", std::nullopt};
};

}  // namespace spanwell::testing
