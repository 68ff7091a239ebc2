/*
 * Turns a stored exception into the texts and report a failed job needs by rethrowing it and
 * matching the catch clauses in order: a ScanError gives its description and recovery suggestion,
 * a CancellationError is marked as a cancellation, any other std::exception gives its what(), and
 * anything else becomes "unknown error" with an "unknown" report.
 */
#include "store/JobError.h"

#include "platform/Cancellation.h"
#include "scan/ScanError.h"

namespace spanwell {

JobError JobError::of(const std::exception_ptr& error) {
    JobError out;
    try {
        std::rethrow_exception(error);
    } catch (const ScanError& scanError) {
        out.description = scanError.errorDescription();
        out.recovery = scanError.recoverySuggestion();
        out.report = AnalyticsError::of(scanError);
    } catch (const CancellationError& cancellation) {
        out.description = cancellation.what();
        out.isCancellation = true;
        out.report = AnalyticsError::of(cancellation);
    } catch (const std::exception& other) {
        out.description = other.what();
        out.report = AnalyticsError::of(other);
    } catch (...) {
        out.description = "unknown error";
        out.report = AnalyticsError{"unknown", out.description};
    }
    return out;
}

}  // namespace spanwell
