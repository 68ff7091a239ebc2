/*
 * Turns the central store's state into one JSON object and then into aligned lines of text.
 * storeStateJson reads each store property, builds nested objects for the two scan states, the
 * plan, the duplicate groups and the sorted selections, and adds a "cleanup" object from
 * cleanupJson. storeStateText reads nothing but that JSON, so any key it reads must keep the name
 * the JSON side writes. Optional values become JSON null instead of a missing key, and the text
 * side tests them with is_null.
 */
#include "StoreState.h"

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "model/Formatters.h"
#include "model/RawValueEnum.h"

namespace drive {

using namespace spanwell;

namespace {

// The result always has "case". "stage" and "fraction" are added only when progress() is non-null,
// and "message" and "recovery" only when failure() is. The scanState lambda in storeStateText
// depends on this: it adds a suffix only when contains() finds those keys.
Json scanStateJson(const ScanState& state) {
    Json out{{"case", caseName(state)}};
    if (const ScanProgress* progress = state.progress()) {
        out["stage"] = progress->stage;
        out["fraction"] = progress->fraction;
    }
    if (const ScanState::Failed* failure = state.failure()) {
        out["message"] = failure->message;
        // The key is still written when there is no recovery, as null, so every failed state has
        // the same set of keys.
        out["recovery"] = failure->recovery ? Json(*failure->recovery) : Json();
    }
    return out;
}

// Maps each member through `text`, then sorts the strings. The order then comes from the sort, not
// from the set's own order. For example {"b", "a"} gives ["a", "b"]. An empty set gives [], which
// storeStateText prints as "none".
template <class Set, class Text>
Json sortedTexts(const Set& set, Text text) {
    std::vector<std::string> texts;
    for (const auto& member : set) texts.push_back(text(member));
    std::sort(texts.begin(), texts.end());
    return Json(texts);
}

// An absent outcome gives null, and storeStateText then leaves out the whole outcome block and its
// failure lines.
Json outcomeJson(const std::optional<CleanupOutcome>& outcome) {
    if (!outcome) return Json();
    return Json{{"bytesFreed", outcome->bytesFreed},
                {"itemsRemoved", outcome->itemsRemoved},
                {"failures", outcome->failures},
                {"needsAdministrator", outcome->needsAdministrator},
                {"cancelled", outcome->cancelled}};
}

// Tests DeleteContents first, then Trash. Any action that is neither is written as "thinSnapshots"
// with an empty "paths" array, because add() is never called for it.
Json actionJson(const PlanAction& action) {
    Json paths = Json::array();
    const auto add = [&](const std::vector<FileURL>& urls) {
        for (const FileURL& url : urls) paths.push_back(url.path);
    };
    if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value)) {
        add(contents->urls);
        return Json{{"case", "deleteContents"}, {"paths", paths}};
    }
    if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value)) {
        add(trash->urls);
        return Json{{"case", "trash"}, {"paths", paths}};
    }
    return Json{{"case", "thinSnapshots"}, {"paths", paths}};
}

// The cleanup side: the sheet, what is staged, the last outcome, and the lists a cleanup prunes.
Json cleanupJson(const OstrelStore& store) {
    // One reference to the scan serves the trash size and the large-file, temporary-item and
    // login-item lists below.
    const ScanResult& scan = store.scan.get();
    Json staged = Json::array();
    for (const PlanAction& action : store.stagedActions.get()) staged.push_back(actionJson(action));
    Json rows = Json::array();
    for (const PendingSummaryRow& row : store.pendingSummary.get())
        rows.push_back({{"name", row.name}, {"detail", row.detail}, {"bytes", row.bytes}});
    const std::optional<CleanupPhase>& phase = store.cleanupPhase.get();
    const std::optional<FinishedCleanup>& finished = store.finishedCleanup.get();
    Json largeFiles = Json::array();
    for (const LargeFile& file : scan.largeFiles) largeFiles.push_back(file.url.path);
    Json temporaryItems = Json::array();
    for (const TempItem& item : scan.temporaryItems) temporaryItems.push_back(item.name);
    Json loginItems = Json::array();
    for (const LoginItem& item : scan.loginItems) loginItems.push_back({{"label", item.label}, {"isEnabled", item.isEnabled}});
    // Optional phase, freed-on-disk and finished-cleanup values become null. The text side shows a
    // null phase as "closed" and skips a null outcome or freed-on-disk line.
    return Json{
        {"cleanupPhase", phase ? Json(rawValue(*phase)) : Json()},
        {"cleanupStage", store.cleanupStage.get()},
        {"cleanupProgress", store.cleanupProgress.get()},
        {"stagedActions", staged},
        {"pendingSummary", rows},
        {"pendingBytes", store.pendingBytes()},
        {"lastOutcome", outcomeJson(store.lastOutcome.get())},
        {"lastFreedOnDisk", store.lastFreedOnDisk.get() ? Json(*store.lastFreedOnDisk.get()) : Json()},
        {"finishedCleanup", finished ? Json{{"automatic", finished->automatic}, {"usedTrash", finished->usedTrash}} : Json()},
        {"trashBytes", scan.trashBytes},
        {"largeFiles", largeFiles},
        {"temporaryItems", temporaryItems},
        {"loginItems", loginItems},
    };
}

}  // namespace

// Each plan item's "selected" flag says whether its id is in selectedPlanItems. "fileCount" falls
// back to 0 when the scan has no tree, so the text side's get<int64_t> always finds a number.
Json storeStateJson(const OstrelStore& store) {
    const ScanResult& scan = store.scan.get();
    Json plan = Json::array();
    for (const PlanItem& item : store.plan.get())
        plan.push_back({{"name", item.name},
                        {"detail", item.detail},
                        {"bytes", item.bytes},
                        {"risk", rawValue(item.risk)},
                        {"selected", store.selectedPlanItems->contains(item.id)}});
    Json groups = Json::array();
    for (const DuplicateGroup& group : store.duplicates.get()) {
        Json copies = Json::array();
        for (const DuplicateCopy& copy : group.copies) copies.push_back({{"path", copy.url.path}, {"isKeeper", copy.isKeeper}});
        groups.push_back({{"id", group.id}, {"name", group.name}, {"eachBytes", group.eachBytes}, {"copies", copies}});
    }
    // Projections for sortedTexts: URL sets sort by path, and string sets are copied as they are.
    const auto path = [](const FileURL& url) { return url.path; };
    const auto same = [](const std::string& text) { return text; };
    return Json{
        {"scanState", scanStateJson(store.scanState.get())},
        {"duplicateState", scanStateJson(store.duplicateState.get())},
        {"hasScanned", store.hasScanned.get()},
        {"isShowingSnapshot", store.isShowingSnapshot.get()},
        {"fileCount", scan.tree ? scan.tree->fileCount : 0},
        {"measuredBytes", scan.measuredBytes},
        {"healthScore", store.healthScore.get()},
        {"reclaimableBytes", store.reclaimableBytes()},
        {"duplicateBytes", store.duplicateBytes()},
        {"plan", plan},
        {"duplicates", groups},
        {"selectedTempItems", sortedTexts(store.selectedTempItems.get(), same)},
        {"selectedLargeFiles", sortedTexts(store.selectedLargeFiles.get(), path)},
        {"selectedApps", sortedTexts(store.selectedApps.get(), path)},
        {"expandedDuplicateGroups", sortedTexts(store.expandedDuplicateGroups.get(), same)},
        {"browseSelection", store.browseSelection.get() ? Json(*store.browseSelection.get()) : Json()},
        {"historySamples", store.history->size()},
        {"cleanup", cleanupJson(store)},
    };
}

// Every labelled line is the label padded to 17 columns, then the value, then a newline. The whole
// text goes through displayText before it is returned.
std::string storeStateText(const Json& state) {
    auto scanState = [](const Json& s) {
        std::string text = s["case"];
        if (s.contains("stage")) text += " (" + s["stage"].get<std::string>() + ")";
        if (s.contains("message")) text += ": " + s["message"].get<std::string>();
        return text;
    };
    auto list = [](const Json& texts) {
        std::string joined;
        // Joins the entries with ", ", e.g. ["a", "b"] gives "a, b". An empty array gives "none",
        // never an empty value.
        for (const auto& t : texts) joined += (joined.empty() ? "" : ", ") + t.get<std::string>();
        return joined.empty() ? std::string("none") : joined;
    };
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        char head[32];
        // %-17s left-aligns and pads, so "files" becomes "files" followed by 12 spaces. The
        // 32-byte buffer truncates any label longer than 31 characters.
        std::snprintf(head, sizeof head, "%-17s", label);
        out += head + value + "\n";
    };
    line("scan state", scanState(state["scanState"]));
    line("duplicate state", scanState(state["duplicateState"]));
    // hasScanned is checked first, so "nothing yet" wins even when isShowingSnapshot is true.
    line("shown", !state["hasScanned"].get<bool>()        ? "nothing yet"
                  : state["isShowingSnapshot"].get<bool>() ? "the saved scan"
                                                           : "a fresh scan");
    line("files", std::to_string(state["fileCount"].get<int64_t>()));
    line("measured", formatBytes(state["measuredBytes"].get<int64_t>()));
    line("health score", std::to_string(state["healthScore"].get<int64_t>()));
    line("reclaimable", formatBytes(state["reclaimableBytes"].get<int64_t>()));
    for (const auto& item : state["plan"])
        line("plan", item["name"].get<std::string>() + "  " + formatBytes(item["bytes"].get<int64_t>()) + "  " +
                         item["risk"].get<std::string>() + (item["selected"].get<bool>() ? "  selected" : ""));
    line("duplicate groups", std::to_string(state["duplicates"].size()) + " (" +
                                 formatBytes(state["duplicateBytes"].get<int64_t>()) + " in extra copies)");
    // Duplicate groups are written without line(), so they have no label column: each group is
    // indented two spaces and each copy four, marked keep or extra.
    for (const auto& group : state["duplicates"]) {
        out += "  " + group["name"].get<std::string>() + "  " + formatBytes(group["eachBytes"].get<int64_t>()) + " each\n";
        for (const auto& copy : group["copies"])
            out += std::string(copy["isKeeper"].get<bool>() ? "    keep   " : "    extra  ") +
                   displayPath(FileURL(copy["path"].get<std::string>())) + "\n";
    }
    line("selected caches", list(state["selectedTempItems"]));
    line("selected files", list(state["selectedLargeFiles"]));
    line("selected apps", list(state["selectedApps"]));
    const Json& cleanup = state["cleanup"];
    // A null cleanupPhase means the sheet is closed. Otherwise its raw-value string is shown.
    line("cleanup sheet", cleanup["cleanupPhase"].is_null() ? "closed" : cleanup["cleanupPhase"].get<std::string>());
    for (const auto& action : cleanup["stagedActions"]) {
        std::string paths;
        // Every path is put after the case name with two leading spaces.
        for (const auto& path : action["paths"]) paths += "  " + displayPath(FileURL(path.get<std::string>()));
        line("staged", action["case"].get<std::string>() + paths);
    }
    for (const auto& row : cleanup["pendingSummary"])
        line("pending", row["name"].get<std::string>() + "  " + row["detail"].get<std::string>() + "  " +
                            formatBytes(row["bytes"].get<int64_t>()));
    // Each failure gets its own "  not removed" line. The label's two leading spaces count toward
    // the 17-column pad.
    if (const Json& outcome = cleanup["lastOutcome"]; !outcome.is_null()) {
        line("outcome", std::to_string(outcome["itemsRemoved"].get<int64_t>()) + " items, " +
                            formatBytes(outcome["bytesFreed"].get<int64_t>()) + " freed" +
                            (outcome["cancelled"].get<bool>() ? ", stopped" : "") +
                            (outcome["needsAdministrator"].get<bool>() ? ", needs administrator rights" : ""));
        for (const auto& failure : outcome["failures"]) line("  not removed", failure.get<std::string>());
    }
    // "freed on disk" is shown only when a value was recorded, but "trash" is always shown.
    if (!cleanup["lastFreedOnDisk"].is_null())
        line("freed on disk", formatBytes(cleanup["lastFreedOnDisk"].get<int64_t>()));
    line("trash", formatBytes(cleanup["trashBytes"].get<int64_t>()));
    return displayText(out);
}


}  // namespace drive
