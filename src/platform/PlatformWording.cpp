#include "platform/PlatformWording.h"

#include <utility>

namespace spanwell {

namespace {

constexpr std::pair<std::string_view, std::string_view> wordings[] = {
    {"This Mac", "This Computer"},
    {"Local Time Machine snapshots", "Local snapshots"},
    {"Quick Look thumbnails", "Thumbnails"},
    {"Exclude the largest folders in Settings \u2192 Exclusions and scan again. Simulator and DerivedData "
     "directories are usually the cause.",
     "Exclude the largest folders in Settings \u2192 Exclusions and scan again. Build output and package cache "
     "folders are usually the cause."},
};

}  // namespace

std::string_view linuxWording(std::string_view key) {
    for (const auto& [original, linux] : wordings)
        if (original == key) return linux;
    return key;
}

}  // namespace spanwell
