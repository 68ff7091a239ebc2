#pragma once

#include <exception>
#include <optional>
#include <string>

#include "services/AnalyticsClient.h"

namespace spanwell {

// What a failed scan, refresh or search says about its error: the texts the
// store shows and logs, and the report sent as an exception.
struct JobError {
    std::string description;              // the error's localized description
    std::optional<std::string> recovery;  // its recovery suggestion, when it has one
    bool isCancellation = false;
    AnalyticsError report;

    static JobError of(const std::exception_ptr& error);
};

}  // namespace spanwell
