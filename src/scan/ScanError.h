#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace spanwell {

// Why a walk stopped on its own. The one case: the process's memory
// footprint went over the walk's budget.
class ScanError : public std::runtime_error {
public:
    enum class Kind { memoryBudgetExceeded };

    static ScanError memoryBudgetExceeded(int64_t used, int64_t budget);

    Kind kind() const { return kind_; }
    int64_t used() const { return used_; }
    int64_t budget() const { return budget_; }

    // Plain English: "The scan stopped after using 1.5 GB of memory, above its 1.2 GB budget."
    std::string errorDescription() const;
    std::string recoverySuggestion() const;

private:
    ScanError(Kind kind, int64_t used, int64_t budget);

    Kind kind_;
    int64_t used_;
    int64_t budget_;
};

}  // namespace spanwell
