#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "services/ProcessRunner.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "tools/DriveFixture.h"

using namespace spanwell;
using spanwell::testing::makeFolder;
namespace fx = spanwell::testing;

namespace {

class DriveRefresh : public spanwell::testing::DriveFixture {
protected:
    // The scan's summary as the driver prints it, without what differs from
    // one run to the next (times, progress stages, the free space of volumes).
    static Json comparable(Json summary) {
        summary.erase("seconds");
        summary.erase("scanSeconds");
        summary.erase("stages");
        for (Json& volume : summary["volumes"]) volume.erase("free");
        return summary;
    }
};

}  // namespace

// `refresh` gives what a fresh `scan` gives after the disk changed: with a
// volume mounted inside a scan root (walked as a volume of its own), an
// excluded "/" (which excludes nothing), and a scan root removed since the scan.
TEST_F(DriveRefresh, EqualsAFreshScanWithAVolumeInARootAnExcludedSlashAndARootRemoved) {
    const std::string stick = root + "/usr/usb";
    file(home + "/Documents/a.bin", 2'000'000);
    file(root + "/usr/lib/u.bin", 1'000'000);
    file(root + "/opt/tool/o.bin", 1'000'000);
    makeFolder(stick);
    // The mount table the driver reads below SPANWELL_ROOT: the volume at
    // /usr/usb is a disk of its own (a tmpfs stands in for it below).
    makeFolder(root + "/proc/self");
    spanwell::testing::writeTestFile(root + "/proc/self/mountinfo",
                                     "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                     "2 1 8:17 / /usr/usb rw,relatime - ext4 /dev/sdb1 rw\n");
    makeFolder(folder / "config/Ostrel");
    Settings(folder / "config/Ostrel/settings.json").set("excludedPaths", std::vector<std::string>{"/"});

    const std::string refreshed = folder / "refreshed.json", fresh = folder / "fresh.json";
    // Runs in the child: its output goes to `output` (when named) for the test to read.
    auto drive = [](std::vector<std::string> words, const std::string& output) {
        words.push_back("--json");
        std::string text = runProcess(SPANWELL_DRIVE_PATH, words, false, std::chrono::seconds(60));
        if (text.empty() || output.empty()) return !text.empty();
        std::ofstream out(output, std::ios::binary);
        out << text;
        return out.good();
    };
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::mountScratchFileSystem(stick, reason)) return std::nullopt;
        if (!fx::makeAllocatedFile(stick + "/top.bin", 1'000'000) || ::mkdir((stick + "/sub").c_str(), 0755) != 0 ||
            ::mkdir((stick + "/sub/deep").c_str(), 0755) != 0 ||
            !fx::makeAllocatedFile(stick + "/sub/deep/d.bin", 2'000'000)) {
            reason = std::string("cannot fill the tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (!drive({"scan"}, "")) return 1;
        if (!fx::makeAllocatedFile(home + "/Documents/b.bin", 3'000'000) ||
            !fx::makeAllocatedFile(stick + "/sub/new.bin", 1'000'000))
            return 2;
        fx::removeTree(root + "/opt");
        if (!drive({"refresh", home + "/Documents", stick + "/sub", root + "/opt/tool"}, refreshed)) return 3;
        if (!drive({"scan"}, fresh)) return 4;
        return 0;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    ASSERT_EQ(result.value, 0);

    const std::optional<std::string> refreshedText = spanwell::testing::readTestFile(refreshed);
    const std::optional<std::string> freshText = spanwell::testing::readTestFile(fresh);
    ASSERT_TRUE(refreshedText && freshText);
    const Json afterRefresh = comparable(Json::parse(*refreshedText));
    const Json afterScan = comparable(Json::parse(*freshText));
    // The fixture is what it should be: the volume is walked as a volume, the root is gone.
    ASSERT_EQ(afterScan["roots"].size(), 2u) << afterScan.dump(1);
    EXPECT_EQ(afterScan["roots"][1]["id"], stick);
    EXPECT_EQ(afterScan["roots"][1]["fileCount"], 3);
    EXPECT_EQ(afterRefresh, afterScan) << afterRefresh.dump(1) << "\n" << afterScan.dump(1);
}
