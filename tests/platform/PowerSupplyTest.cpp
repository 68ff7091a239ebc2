/*
 * Tests SysfsPowerSource::isOnExternalPower against fake sysfs trees built in a temporary folder.
 * Each Supply becomes a device folder of attribute files, with a link to it from
 * sys/class/power_supply, as the kernel lays them out. An online Mains or USB supply counts as
 * external power. A battery with no such supply does not, and a machine whose only battery is a
 * device's, or that lists no battery, counts as external.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/PowerSupply.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// One entry of /sys/class/power_supply: its attribute files.
struct Supply {
    std::string name;
    // Attribute file name to content, each content ending in "\n" as sysfs gives it.
    std::map<std::string, std::string> files;
};

Supply mains(const std::string& online) { return {"AC", {{"type", "Mains\n"}, {"online", online + "\n"}}}; }
// A machine battery. Its "System" scope is what sets it apart from mouseBattery.
Supply battery() { return {"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"scope", "System\n"}}}; }
Supply mouseBattery() {
    return {"hidpp_battery_0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"scope", "Device\n"}}};
}

// A USB_PD supply whose "online" is "2" still counts as online. An adapter without an "online"
// file counts as offline. A battery without a scope is taken as the machine's own.
TEST(PowerSupply, ExternalPowerIsAnOnlineMainsOrUsbSupplyOrNoBatteryAtAll) {
    struct Case {
        const char* name;
        std::vector<Supply> supplies;
        bool onExternalPower;
    };
    const std::vector<Case> cases{
        {"a laptop on its adapter", {mains("1"), battery()}, true},
        {"a laptop unplugged", {mains("0"), battery()}, false},
        {"a laptop charging over USB-C", {battery(), {"ucsi-source-psy-USBC000:001", {{"type", "USB\n"}, {"online", "1\n"}}}}, true},
        {"a USB supply whose voltage can be chosen", {battery(), {"usb", {{"type", "USB_PD\n"}, {"online", "2\n"}}}}, true},
        {"a USB port with nothing on it", {battery(), {"usb", {{"type", "USB\n"}, {"online", "0\n"}}}}, false},
        {"an adapter that does not say whether it is online", {{"AC", {{"type", "Mains\n"}}}, battery()}, false},
        {"a battery and no adapter entry", {battery()}, false},
        {"a battery without a scope", {mains("0"), {"BAT1", {{"type", "Battery\n"}}}}, false},
        {"a desktop with a wireless mouse", {mouseBattery()}, true},
        {"a desktop with an adapter entry that is offline", {mains("0")}, true},
        {"a machine that lists no supply", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        for (const Supply& supply : c.supplies) {
            // As the kernel lays it out: the class entry links to the device's folder.
            const std::string device = folder / ("sys/devices/platform/" + supply.name + "/power_supply/" + supply.name);
            for (const auto& [file, content] : supply.files) spanwell::testing::writeFixtureFile(device + "/" + file, content);
            spanwell::testing::linkFixture(device, folder / ("sys/class/power_supply/" + supply.name));
        }
        // The temporary folder stands in for the file system root, with "sys" beneath it.
        EXPECT_EQ(SysfsPowerSource(folder.path()).isOnExternalPower(), c.onExternalPower);
    }
}

}  // namespace
