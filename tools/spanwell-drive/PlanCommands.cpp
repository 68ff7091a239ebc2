// spanwell-drive plan | history: the health score and cleanup plan of the
// saved scan, and the recorded history with its events
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "Drive.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "scan/SnapshotStore.h"
#include "services/CleanupPlan.h"
#include "services/HealthScore.h"
#include "services/HistoryFile.h"
#include "services/SystemMetrics.h"
#include "services/Timeline.h"

namespace drive {

using namespace spanwell;

namespace {

// The action's case name and the folders or items it names.
std::pair<const char*, Json> actionJson(const PlanAction& action) {
    // Stays empty for ThinSnapshots, because only the other alternatives' urls are copied into it.
    Json urls = Json::array();
    // The alternative's type picks the name: ThinSnapshots gives "thinSnapshots" with no paths,
    // DeleteContents gives "deleteContents", and any other alternative gives "trash"; the last two
    // also copy each url's path.
    const char* kind = std::visit(
        [&](const auto& a) -> const char* {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, PlanAction::ThinSnapshots>) {
                return "thinSnapshots";
            } else {
                for (const FileURL& url : a.urls) urls.push_back(url.path);
                return std::is_same_v<A, PlanAction::DeleteContents> ? "deleteContents" : "trash";
            }
        },
        action.value);
    return {kind, urls};
}

// Asks formatDateSkeleton for year, short month, day, hour and two-digit minutes, and is used for
// every date that history prints as text.
std::string when(Date date) { return formatDateSkeleton(date, "yMMMdjmm"); }

// Neutral, and any value outside the four named cases, falls through the switch to "neutral".
const char* severityName(TimelineEvent::Severity severity) {
    switch (severity) {
        case TimelineEvent::Severity::good: return "good";
        case TimelineEvent::Severity::warning: return "warning";
        case TimelineEvent::Severity::critical: return "critical";
        case TimelineEvent::Severity::neutral: break;
    }
    return "neutral";
}

}  // namespace

// Fails with 1 when no scan is saved. Otherwise it builds the JSON once, and text mode reads its
// lines back from that JSON, so both outputs list the same items in the same order.
int plan(const Arguments& args) {
    std::optional<ScanResult> saved = SnapshotStore::load();
    if (!saved) {
        std::fputs("No saved scan.\n", stdout);
        return 1;
    }
    // Memory and swap are what the score reads of a live sample.
    SystemMetricsReader reader;
    const int score = healthScore(*saved, reader.readSample());
    // Duplicates are found only on request (`spanwell-drive duplicates`).
    std::vector<PlanItem> items = buildCleanupPlan(*saved, {});
    // Items starts as an empty array, so an empty plan still prints "items": [] in JSON mode.
    Json out{{"healthScore", score}, {"items", Json::array()}};
    // Sums every item's bytes for the "reclaimable" line; items of 2 GB and 500 MB give 2.5 GB.
    int64_t total = 0;
    for (const PlanItem& item : items) {
        auto [kind, urls] = actionJson(item.action);
        out["items"].push_back({{"name", item.name},
                                {"detail", item.detail},
                                {"bytes", item.bytes},
                                {"risk", rawValue(item.risk)},
                                {"action", kind},
                                {"paths", urls}});
        total += item.bytes;
    }
    if (args.json) {
        printJson(out);
        return 0;
    }
    std::printf("health score    %d\n", score);
    // Each line gives the risk in 7 columns, then the formatted size right-aligned in 10, then the
    // name and detail.
    for (const auto& item : out["items"])
        std::printf("%-7s %10s  %s — %s\n", item["risk"].get<std::string>().c_str(),
                    formatBytes(item["bytes"].get<int64_t>()).c_str(), item["name"].get<std::string>().c_str(),
                    item["detail"].get<std::string>().c_str());
    // Printed even when the plan is empty, in which case the total is zero.
    std::printf("reclaimable     %s\n", formatBytes(total).c_str());
    return 0;
}

// Reads the history file's samples and derives timeline events from them. It returns 0 even when
// there is no history, and prints a note in that case.
int history(const Arguments& args) {
    std::vector<HistorySample> samples = readHistory();
    // The file's path goes into the output so the reader can see where the history was read from.
    Json out{{"file", historyFileURL().path}, {"samples", Json::array()}, {"events", Json::array()}};
    for (const HistorySample& sample : samples) out["samples"].push_back(sample);
    for (const TimelineEvent& event : timelineEvents(samples))
        out["events"].push_back({{"date", event.date.seconds},
                                 {"title", event.title},
                                 {"detail", event.detail},
                                 {"delta", event.delta},
                                 {"severity", severityName(event.severity)}});
    if (args.json) {
        printJson(out);
        return 0;
    }
    std::printf("file            %s\n", out["file"].get<std::string>().c_str());
    for (const HistorySample& s : samples)
        std::printf("%s  free %s  health %d  memory %.1f%%  swap %s\n", when(s.date).c_str(),
                    formatBytes(s.freeBytes).c_str(), s.healthScore, s.memoryPressure, formatBytes(s.swapBytes).c_str());
    // The events are computed again from the same samples here, rather than read back from the
    // JSON.
    for (const TimelineEvent& e : timelineEvents(samples))
        std::printf("%s  %s — %s (%+d)\n", when(e.date).c_str(), e.title.c_str(), e.detail.c_str(), e.delta);
    // This note comes after the file line, and the command still returns 0.
    if (samples.empty()) std::puts("No history recorded yet.");
    return 0;
}

}  // namespace drive
