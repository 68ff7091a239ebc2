#pragma once

#include <string>

namespace spanwell {

// Whether the machine runs on external power, for work that should not
// drain a battery. Called on the main executor.
class PowerSource {
public:
    virtual ~PowerSource() = default;
    virtual bool isOnExternalPower() = 0;
};

// The kernel's power supplies below `root` + "/sys/class/power_supply": on
// external power when a mains or USB supply is online, or when the machine
// has no battery of its own at all (a desktop). The batteries of devices
// (a wireless mouse: scope "Device") are not the machine's.
class SysfsPowerSource final : public PowerSource {
public:
    explicit SysfsPowerSource(std::string root = "") : root_(std::move(root)) {}
    bool isOnExternalPower() override;

private:
    std::string root_;
};

}  // namespace spanwell
