/*
 * Builds the memory-budget scan error, whose message and description come from the same text with
 * both byte counts formatted, plus a localized recovery hint.
 */
#include "scan/ScanError.h"

#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

std::string budgetText(int64_t used, int64_t budget) {
    return "The scan stopped after using " + formatBytes(used) + " of memory, above its " + formatBytes(budget) +
           " budget.";
}

}  // namespace

// The private constructor hands that text to runtime_error, so what() and errorDescription() read
// alike for the same used and budget values.
ScanError::ScanError(Kind kind, int64_t used, int64_t budget)
    : std::runtime_error(budgetText(used, budget)), kind_(kind), used_(used), budget_(budget) {}

ScanError ScanError::memoryBudgetExceeded(int64_t used, int64_t budget) {
    return ScanError(Kind::memoryBudgetExceeded, used, budget);
}

std::string ScanError::errorDescription() const { return budgetText(used_, budget_); }

std::string ScanError::recoverySuggestion() const {
    return localized(
        "Exclude the largest folders in Settings \u2192 Exclusions and scan again. Simulator and DerivedData "
        "directories are usually the cause.");
}

}  // namespace spanwell
