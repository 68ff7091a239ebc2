#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/RawValueEnum.h"
#include "scan/ScanProgress.h"
#include "services/CleanupOutcome.h"

namespace spanwell {

// The state of a scan-like job: the full scan or refresh, or the duplicate
// search. Equal when the case and the payload are equal (a progress with a
// NaN fraction equals nothing).
struct ScanState {
    struct Running {
        ScanProgress progress;
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Failed {
        std::string message;
        std::optional<std::string> recovery;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };

    std::variant<Running, Failed, Idle, Cancelled> value = Idle{};

    static ScanState running(ScanProgress progress) { return {Running{std::move(progress)}}; }
    // A job entering running: the stage text localized now, nothing counted yet.
    static ScanState starting(std::string_view stage);
    static ScanState failed(std::string message, std::optional<std::string> recovery) {
        return {Failed{std::move(message), std::move(recovery)}};
    }
    static ScanState idle() { return {Idle{}}; }
    static ScanState cancelled() { return {Cancelled{}}; }

    bool isRunning() const { return std::holds_alternative<Running>(value); }
    bool isIdle() const { return std::holds_alternative<Idle>(value); }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(value); }
    const ScanProgress* progress() const;
    const Failed* failure() const { return std::get_if<Failed>(&value); }

    friend bool operator==(const ScanState&, const ScanState&) = default;
};

// "running", "failed", "idle" or "cancelled".
std::string_view caseName(const ScanState& state);

// The phase of the cleanup sheet; the store holds it as an optional, absent
// meaning that no sheet is shown.
enum class CleanupPhase { confirming, running, finished };

template <>
struct RawValues<CleanupPhase> {
    static constexpr std::array<std::pair<CleanupPhase, std::string_view>, 3> cases{{
        {CleanupPhase::confirming, "confirming"},
        {CleanupPhase::running, "running"},
        {CleanupPhase::finished, "finished"},
    }};
};

// One row of the cleanup confirmation.
struct PendingSummaryRow {
    std::string name;
    std::string detail;
    int64_t bytes = 0;

    friend bool operator==(const PendingSummaryRow&, const PendingSummaryRow&) = default;
};

// A browse removal that was refused or failed: the item, and the failure as
// the outcome lists it (its path and, where known, why).
struct BrowseRemovalFailure {
    std::string id;
    std::string failure;

    friend bool operator==(const BrowseRemovalFailure&, const BrowseRemovalFailure&) = default;
};

// A cleanup that has returned: what the desktop notification after it says.
// Told for cleanups confirmed in the sheet and for automatic ones, never for
// the removal of one browsed item.
struct FinishedCleanup {
    CleanupOutcome outcome;
    bool automatic = false;  // false: confirmed in the cleanup sheet
    bool usedTrash = false;  // the mode the cleanup ran with
};

}  // namespace spanwell
