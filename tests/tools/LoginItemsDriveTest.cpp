// spanwell-drive login-items over a fixture home and root.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"

using spanwell::runProcess;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

TEST(LoginItemsDrive, PrintsTheAutostartEntriesAsJson) {
    TemporaryFolder tmp;
    std::filesystem::create_directories(tmp / "home/.config/autostart");
    std::filesystem::create_directories(tmp / "root/etc/xdg/autostart");
    // This system entry runs clock; the user's file of the same name below adds Hidden=true.
    writeTestFile(tmp / "root/etc/xdg/autostart/clock.desktop", "[Desktop Entry]\nType=Application\nExec=clock\n");
    writeTestFile(tmp / "home/.config/autostart/clock.desktop",
                  "[Desktop Entry]\nType=Application\nExec=clock\nHidden=true\n");
    // The name holds a byte that is not valid UTF-8, and the entry's type is Link, not
    // Application, with no Exec line.
    writeTestFile(tmp / "root/etc/xdg/autostart/b\xFF.desktop", "[Desktop Entry]\nType=Link\n");
    ScopedEnvironmentVariable home("HOME", tmp / "home");
    ScopedEnvironmentVariable root("SPANWELL_ROOT", tmp / "root");
    ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", std::nullopt);
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", std::nullopt);
    // With the XDG variables unset, the user's autostart folder comes from HOME and the system one
    // from SPANWELL_ROOT.
    ScopedEnvironmentVariable dirs("XDG_CONFIG_DIRS", std::nullopt);

    std::string out = runProcess(SPANWELL_DRIVE_PATH, {"login-items", "--json"}, false);
    auto parsed = nlohmann::ordered_json::parse(out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << out;
    auto expected = nlohmann::ordered_json::array();
    // The invalid byte appears as U+FFFD (EF BF BD) in both label and url. This entry is expected
    // first, does not run at load, and is still enabled.
    expected.push_back({{"label", "b\xEF\xBF\xBD.desktop"},
                        {"url", tmp / "root/etc/xdg/autostart/b\xEF\xBF\xBD.desktop"},
                        {"runsAtLoad", false},
                        {"isUserScoped", false},
                        {"isEnabled", true}});
    // The user's file turns the system entry off for the user: it is still a system entry.
    expected.push_back({{"label", "clock.desktop"},
                        {"url", tmp / "home/.config/autostart/clock.desktop"},
                        {"runsAtLoad", true},
                        {"isUserScoped", false},
                        {"isEnabled", false}});
    EXPECT_EQ(parsed, expected);
    // An option the command does not take ends the run with status 2.
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"login-items", "--yaml"}, true), "2");
}
