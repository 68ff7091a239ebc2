#pragma once

#include <cstdint>
#include <string>

namespace spanwell {

// What a running scan or duplicate search reports.
struct ScanProgress {
    std::string stage;        // localized, such as "Measuring"
    std::string currentPath;  // the folder just counted, home shown as "~"; empty for a stage report
    int64_t directoriesVisited = 0;
    int64_t bytesMeasured = 0;
    double fraction = 0;      // 0 to 1

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

}  // namespace spanwell
