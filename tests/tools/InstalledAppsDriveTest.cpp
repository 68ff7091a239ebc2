// spanwell-drive apps over a fixture home.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/AppFixtures.h"
#include "support/FileFixtures.h"
#include "services/ProcessRunner.h"

using namespace spanwell::testing;
using spanwell::runProcess;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;

TEST(InstalledAppsDrive, PrintsTheApplicationsAsJson) {
    TemporaryFolder tmp;
    const std::string home = tmp / "home";
    // The expected record takes its name, Tool, and version, 1.2.3, from this file name; the
    // architecture part does not appear in either.
    const std::string tool = home + "/Applications/Tool-1.2.3-x86_64.AppImage";
    const int64_t bytes = sizedFile(tool, 65536);
    executable(tool);
    // The expected lastOpened below is built from the first of these two times.
    times(tool, 1700000000, 1600000000);
    const int64_t support = sizedFile(home + "/.config/tool/settings", 4096);
    // This autostart entry runs the tool, and the expected record counts it as the app's one
    // background agent.
    writeFixtureFile(home + "/.config/autostart/tool.desktop", "[Desktop Entry]\nType=Application\nExec=" + tool + "\n");
    sizedFile(home + "/Applications/Data/readme", 4096);  // no application

    ScopedEnvironmentVariable homeVariable("HOME", home);
    ScopedEnvironmentVariable root("SPANWELL_ROOT", tmp / "root");
    // With these variables unset, the driver takes the user's folders from HOME and system paths
    // from SPANWELL_ROOT, not from the environment the tests run in.
    ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", std::nullopt);
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironmentVariable data("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironmentVariable cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnvironmentVariable dirs("XDG_CONFIG_DIRS", std::nullopt);

    const std::string out = runProcess(SPANWELL_DRIVE_PATH, {"apps", "--json"}, false);
    const auto parsed = nlohmann::ordered_json::parse(out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << out;
    auto expected = nlohmann::ordered_json::array();
    expected.push_back({{"url", tool},
                        {"name", "Tool"},
                        {"bytes", bytes},
                        {"supportBytes", support},
                        {"lastOpened", 1700000000 - 978307200},
                        {"backgroundAgents", 1},
                        {"version", "1.2.3"}});
    EXPECT_EQ(parsed, expected);
    // An extra word after apps must be rejected, and the result read with true is compared with
    // the status 2.
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"apps", "extra"}, true), "2");
}
