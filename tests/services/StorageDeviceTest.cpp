/*
 * Tests how the storage-device service picks a disk, describes it and reads its health verdict,
 * using a fake sysfs tree and mount table built in a temporary folder. Shell scripts stand in for
 * the system tools, each placed where the layout looks for it. Every script appends its arguments
 * to a log beside it, so a test can check both the value returned and whether, and with what
 * arguments, the tool was started.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Layout.h"
#include "services/StorageDevice.h"
#include "support/FileFixtures.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::SysfsFixture;
using spanwell::testing::TemporaryFolder;
namespace fx = spanwell::testing;

namespace {

// The labels smartVerdict looks for in smartctl output; the localized and permission-error rows
// below match neither of them and give "Not reported".
const std::vector<std::string_view> smartctlMarkers = {"SMART overall-health self-assessment test result",
                                                       "SMART Health Status"};

// Passed through a quoted here-document in the tool scripts, so the script prints it verbatim
// without shell expansion.
constexpr const char* ataReport =
    "smartctl 7.3 2022-02-28 r5338 [x86_64-linux-6.1.0-18-amd64] (local build)\n"
    "Copyright (C) 2002-22, Bruce Allen, Christian Franke, www.smartmontools.org\n"
    "\n"
    "=== START OF READ SMART DATA SECTION ===\n"
    "SMART overall-health self-assessment test result: PASSED\n"
    "\n";

// A shell script standing in for a system tool; it notes its arguments in `log`.
void writeTool(const std::string& path, const std::string& body) {
    // The prelude writes each argument on its own line to the script's path plus ".log". Runs
    // append to that file, so a log left unchanged after a call proves that call did not start the
    // tool.
    fx::writeFixtureFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n" + body + "\n");
    // SmartctlRunsOnTheDeviceWhenItMay later clears the execute bit to check that a tool which
    // cannot be run is treated as absent.
    chmod(path.c_str(), 0755);
}

std::optional<std::string> toolLog(const std::string& path) { return fx::readTestFile(path + ".log"); }

// A laptop: home on LVM over LUKS on the NVMe disk, with an SD card reader.
struct Laptop {
    // Members are initialised in declaration order, so the folder exists before the sysfs fixture
    // and the layout are rooted in it.
    TemporaryFolder folder;
    SysfsFixture sys{folder.path()};
    Layout layout = Layout::linux(folder / "home/ann", folder.path());

    Laptop() {
        sys.addDisk(fx::sdCardDisk());
        sys.addDisk(fx::nvmeDisk());
        // Chain from the mount down to the disk: dm-1 ("vg-home") over dm-0 ("cryptdata") over
        // partition nvme0n1p2 (259:2) of nvme0n1.
        sys.addPartition("nvme0n1", "nvme0n1p2", 259, 2);
        sys.addMapper("dm-0", 253, 0, {"nvme0n1p2"}, "cryptdata");
        sys.addMapper("dm-1", 253, 1, {"dm-0"}, "vg-home");
        // Only /home comes from the mapper device, so finding the disk under the home folder means
        // walking dm-1 to dm-0 to nvme0n1p2 to nvme0n1.
        sys.setMountInfo(
            "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
            "2 1 0:40 / /home rw - btrfs /dev/mapper/vg-home rw,subvol=/\n");
    }
};

}  // namespace

TEST(StorageDevice, InternalInterconnectTest) {
    using PC = ProtocolCharacteristics;
    struct Case {
        std::optional<PC> characteristics;
        // The rows pin the rules: the location must be exactly "Internal". An interconnect of
        // exactly "Secure Digital" is excluded, yet a lowercase spelling is not. A missing
        // interconnect with an internal location still counts.
        bool internal;
    } cases[] = {
        {std::nullopt, false},
        {PC{}, false},
        {PC{std::nullopt, "NVMe"}, false},
        {PC{"External", "USB"}, false},
        {PC{"internal", "NVMe"}, false},  // exact, case-sensitive
        {PC{"Internal", "Secure Digital"}, false},
        {PC{"Internal", std::nullopt}, true},
        {PC{"Internal", "NVMe"}, true},
        {PC{"Internal", "secure digital"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // The message shows location/interconnect with "-" for each absent part, or "none".
        EXPECT_EQ(isInternalInterconnect(c.characteristics), c.internal)
            << (c.characteristics
                    ? c.characteristics->location.value_or("-") + "/" + c.characteristics->interconnect.value_or("-")
                    : "none");
    }
}

TEST(StorageDevice, SmartVerdictFromAReport) {
    struct Case {
        std::string report;
        std::vector<std::string_view> markers;
        // The first line holding a marker wins ("One" over "Two"), and only what follows its final
        // colon is kept, trimmed. Blanks alone after the colon give an empty verdict, nothing
        // after it gives "Unknown", and no marker line gives "Not reported".
        std::string verdict;
    } cases[] = {
        {"NVMExpress:\n\n    Apple SSD Controller:\n          S.M.A.R.T. status: Verified\n",
         {"S.M.A.R.T."},
         "Verified"},
        {"  S.M.A.R.T. Status: Info: Failing \t\n", {"S.M.A.R.T."}, "Failing"},
        {"first S.M.A.R.T.: One\nS.M.A.R.T.: Two\n", {"S.M.A.R.T."}, "One"},
        {"Model: X\nCapacity: 1 TB\n", {"S.M.A.R.T."}, "Not reported"},
        {"", {"S.M.A.R.T."}, "Not reported"},
        {"S.M.A.R.T. status:   \t\n", {"S.M.A.R.T."}, ""},
        // A report cut after the label carries no verdict.
        {"S.M.A.R.T. status:\n", {"S.M.A.R.T."}, "Unknown"},
        {"S.M.A.R.T. status", {"S.M.A.R.T."}, "Unknown"},
        {ataReport, smartctlMarkers, "PASSED"},
        {"=== START OF SMART DATA SECTION ===\nSMART overall-health self-assessment test result: FAILED!\n",
         smartctlMarkers, "FAILED!"},
        {"=== START OF READ SMART DATA SECTION ===\nSMART Health Status: OK\n", smartctlMarkers, "OK"},
        {"SMART overall-health self-assessment test result:", smartctlMarkers, "Unknown"},
        {"SMART overall-health self-assess", smartctlMarkers, "Not reported"},
        {"Ergebnis des SMART-Gesamtzustandstests: BESTANDEN\n", smartctlMarkers, "Not reported"},
        {"Smartctl open device: /dev/nvme0 failed: Permission denied\n", smartctlMarkers, "Not reported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(smartVerdict(c.report, c.markers), c.verdict) << c.report;
    }
}

TEST(StorageDevice, SmartctlRunsOnTheDeviceWhenItMay) {
    Laptop m;
    const std::string tool = m.layout.tools.smartctl;
    ASSERT_EQ(tool, m.folder / "usr/sbin/smartctl");
    const std::string device = m.folder / "dev/nvme0n1";
    // The tool script is not written yet, so no tool exists.
    EXPECT_EQ(readSMARTStatus(m.layout, device), "Not reported");  // no tool

    writeTool(tool, std::string("cat <<'EOF'\n") + ataReport + "EOF");
    EXPECT_EQ(readSMARTStatus(m.layout, device), "PASSED");
    // smartctl receives exactly two arguments: -H, then the device path.
    EXPECT_EQ(toolLog(tool), "-H\n" + device + "\n");

    // No device node to read: the tool is not started.
    EXPECT_EQ(readSMARTStatus(m.layout, m.folder / "dev/missing"), "Not reported");
    EXPECT_EQ(toolLog(tool), "-H\n" + device + "\n");

    // Readable but no longer executable, the tool is not started and the log keeps its single run.
    chmod(tool.c_str(), 0644);
    EXPECT_EQ(readSMARTStatus(m.layout, device), "Not reported");
    EXPECT_EQ(toolLog(tool), "-H\n" + device + "\n");
}

TEST(StorageDevice, SmartctlThatMisbehaves) {
    Laptop m;
    const std::string tool = m.layout.tools.smartctl;
    const std::string device = m.folder / "dev/nvme0n1";
    // A tool that hangs is given a short limit, which it must meet; one that
    // ends by itself is given a limit that a loaded machine also meets.
    using std::chrono::milliseconds;
    // A hanging tool must be cut off within 500 ms; 20 s leaves room for a loaded machine to
    // finish the tools that end.
    const milliseconds hangs{500}, ends{20000};
    struct Case {
        const char* body;
        milliseconds limit;
        const char* verdict;
    } cases[] = {
        {"exec sleep 30", hangs, "Not reported"},
        {"echo 'SMART overall-health self-assessment test result: PASSED'; exec sleep 30", hangs, "Not reported"},
        {"head -c 3000000 /dev/zero | tr '\\0' x; echo; echo 'SMART Health Status: OK'", ends, "OK"},
        {"head -c 3000000 /dev/zero | tr '\\0' x >&2; echo 'SMART Health Status: OK'", ends, "OK"},
        {"printf 'SMART overall-health self-assessment test result: \\377\\376'", ends, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"echo 'Resultat: R\\303\\251ussi'; exit 2", ends, "Not reported"},
        {"exit 4", ends, "Not reported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        writeTool(tool, c.body);
        EXPECT_EQ(readSMARTStatus(m.layout, device, c.limit), c.verdict) << c.body;
    }
}

TEST(StorageDevice, HardwareReportToolOfTheMacLayout) {
    TemporaryFolder folder;
    Layout layout = Layout::mac(folder / "Users/ann", folder.path());
    // The macOS layout asks the system profiler rather than smartctl, and ignores the device path
    // given.
    writeTool(layout.tools.systemProfiler, "echo 'NVMExpress:'; echo '      S.M.A.R.T. status: Verified'");
    EXPECT_EQ(readSMARTStatus(layout, "/dev/unused"), "Verified");
    EXPECT_EQ(toolLog(layout.tools.systemProfiler), "SPNVMeDataType\n-detailLevel\nmini\n");
}

TEST(StorageDevice, DescribesTheInternalDiskUnderTheHomeFolder) {
    Laptop m;
    writeTool(m.layout.tools.smartctl, std::string("cat <<'EOF'\n") + ataReport + "EOF");
    DeviceInfo info = readDeviceInfo(m.layout);
    EXPECT_EQ(info.model, "Samsung SSD 980 PRO 1TB");
    // 1,953,525,168 sectors of 512 bytes give 1,000,204,886,016 bytes.
    EXPECT_EQ(info.capacity, 1953525168LL * 512);
    EXPECT_EQ(info.protocolName, "NVMe");
    EXPECT_EQ(info.smartStatus, "PASSED");
    EXPECT_TRUE(info.isSSD);
    EXPECT_EQ(info.serial, "S5GXNF0R123456");
    // smartctl is pointed at the whole disk, not at the partition or the mapper devices holding
    // /home.
    EXPECT_EQ(toolLog(m.layout.tools.smartctl), "-H\n" + m.folder / "dev/nvme0n1" + "\n");
}

TEST(StorageDevice, WhichDiskIsDescribed) {
    struct Case {
        const char* name;
        std::vector<SysfsFixture::Disk> disks;
        std::string mountInfo;
        std::string model;
        std::string protocol;
    } cases[] = {
        // Home on a USB disk: the internal SATA disk is the one described, not the SD reader.
        {"home on USB",
         {fx::usbDisk(), fx::sdCardDisk(), fx::sataDisk()},
         "1 0 8:16 / / rw - ext4 /dev/sdb rw\n",
         "WDC WD40EFRX-68N",
         "SATA"},
        {"virtual machine", {fx::virtioDisk()}, "1 0 254:0 / / rw - ext4 /dev/vda rw\n", "\u2014", "Virtio"},
        {"no mount table", {fx::sdCardDisk(), fx::nvmeDisk()}, "", "Samsung SSD 980 PRO 1TB", "NVMe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SysfsFixture sys(folder.path());
        for (const auto& disk : c.disks) sys.addDisk(disk);
        if (!c.mountInfo.empty()) sys.setMountInfo(c.mountInfo);
        DeviceInfo info = readDeviceInfo(Layout::linux(folder / "home/ann", folder.path()));
        EXPECT_EQ(info.model, c.model);
        EXPECT_EQ(info.protocolName, c.protocol);
        // No tool script exists in these cases, so no verdict can be read.
        EXPECT_EQ(info.smartStatus, "Not reported");
    }
}

TEST(StorageDevice, DefaultRecordWhenNoDiskQualifies) {
    TemporaryFolder folder;
    SysfsFixture sys(folder.path());
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    // The fallback record reports zero capacity, an empty serial and isSSD true; the other text
    // fields hold the dash placeholder.
    auto expectDefault = [&] {
        DeviceInfo info = readDeviceInfo(layout);
        EXPECT_EQ(info.model, "\u2014");
        EXPECT_EQ(info.capacity, 0);
        EXPECT_EQ(info.protocolName, "\u2014");
        EXPECT_EQ(info.smartStatus, "\u2014");
        EXPECT_TRUE(info.isSSD);
        EXPECT_EQ(info.serial, "");
    };
    expectDefault();  // no disks at all
    sys.addDisk(fx::sdCardDisk());
    sys.addDisk(fx::usbDisk());
    // A virtual loop device, here also the root mount, does not qualify.
    sys.addDisk({"virtual", "loop0", 7, 0, "2048", "1", std::nullopt, {}});
    auto bare = fx::sataDisk();
    // A disk without device characteristics is skipped even though it is SATA.
    bare.device = std::nullopt;  // no device characteristics
    sys.addDisk(bare);
    sys.setMountInfo("1 0 7:0 / / rw - ext4 /dev/loop0 rw\n");
    expectDefault();
}

TEST(StorageDevice, NoRotationFactMeansNotSolidState) {
    TemporaryFolder folder;
    SysfsFixture sys(folder.path());
    auto disk = fx::nvmeDisk();
    // Unlike the fallback record's true, a real disk with no rotational value is reported as not
    // solid state.
    disk.rotational = std::nullopt;
    sys.addDisk(disk);
    EXPECT_FALSE(readDeviceInfo(Layout::linux(folder / "home/ann", folder.path())).isSSD);
}
