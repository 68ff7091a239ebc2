// spanwell-drive store OP…: the central store on a run loop with real
// threads, driven through launch, scan, refresh PATH…, duplicates, stop and
// state. What the store reports is printed as it happens; its state at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Drive.h"
#include "kit/RunLoopExecutor.h"
#include "model/Formatters.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/SnapshotStore.h"
#include "services/LiveMonitor.h"
#include "store/OstrelStore.h"
#include "store/SystemStorePorts.h"

namespace drive {

using namespace spanwell;

namespace {

struct Operation {
    std::string name;
    std::set<std::string> paths;  // refresh only
};

constexpr std::string_view operationNames[] = {"launch", "scan", "refresh", "duplicates", "stop", "state"};

std::vector<Operation> parseOperations(const Arguments& args) {
    const auto isOperation = [](std::string_view word) {
        return std::find(std::begin(operationNames), std::end(operationNames), word) != std::end(operationNames);
    };
    const std::invalid_argument usage(
        "usage: spanwell-drive store (launch | scan | refresh PATH... | duplicates | stop | state)... [--json]");
    std::vector<Operation> operations;
    for (std::string_view word : args.words) {
        if (isOperation(word)) operations.push_back({std::string(word), {}});
        else if (!operations.empty() && operations.back().name == "refresh") operations.back().paths.emplace(word);
        else throw usage;
    }
    if (operations.empty()) throw usage;
    return operations;
}

Json valueJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

Json propertiesJson(const EventProperties& properties) {
    Json out = Json::object();
    for (const auto& [key, value] : properties) out[key] = valueJson(value);
    return out;
}

std::string propertiesText(const EventProperties& properties) {
    std::string text;
    for (const auto& [key, value] : properties) text += " " + key + "=" + valueJson(value).dump();
    return text;
}

// Collects what the store reports and, in text mode, prints it at once.
class Transcript {
public:
    explicit Transcript(bool json) : json_(json) {}

    StoreOutput output() {
        StoreOutput out;
        out.capture = [this](const std::string& event, const EventProperties& properties) {
            add(events_, Json{{"name", event}, {"properties", propertiesJson(properties)}},
                "event " + event + propertiesText(properties));
        };
        out.log = [this](const std::string& body, LogLevel level, const EventProperties& attributes) {
            add(breadcrumbs_, Json{{"body", body}, {"level", logLevelName(level)}, {"attributes", propertiesJson(attributes)}},
                std::string("log ") + logLevelName(level) + " " + body + propertiesText(attributes));
        };
        out.captureException = [this](const AnalyticsError& error, const EventProperties& properties) {
            add(exceptions_,
                Json{{"type", error.type}, {"message", error.message}, {"properties", propertiesJson(properties)}},
                "exception " + error.type + ": " + error.message + propertiesText(properties));
        };
        out.console = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            console_.push_back(line);
            std::fprintf(stderr, "%s\n", line.c_str());
        };
        return out;
    }

    Json document(Json states, Json state) const {
        std::lock_guard lock(mutex_);
        Json out{{"events", events_}, {"breadcrumbs", breadcrumbs_}, {"exceptions", exceptions_}, {"console", console_}};
        if (!states.empty()) out["states"] = std::move(states);
        out["state"] = std::move(state);
        return out;
    }

private:
    void add(Json& list, Json entry, const std::string& line) {
        std::lock_guard lock(mutex_);
        list.push_back(std::move(entry));
        if (json_) return;
        std::printf("%s\n", displayText(line).c_str());
        std::fflush(stdout);
    }

    const bool json_;
    mutable std::mutex mutex_;
    Json events_ = Json::array();
    Json breadcrumbs_ = Json::array();
    Json exceptions_ = Json::array();
    Json console_ = Json::array();
};

Json scanStateJson(const ScanState& state) {
    Json out{{"case", caseName(state)}};
    if (const ScanProgress* progress = state.progress()) {
        out["stage"] = progress->stage;
        out["fraction"] = progress->fraction;
    }
    if (const ScanState::Failed* failure = state.failure()) {
        out["message"] = failure->message;
        out["recovery"] = failure->recovery ? Json(*failure->recovery) : Json();
    }
    return out;
}

template <class Set, class Text>
Json sortedTexts(const Set& set, Text text) {
    std::vector<std::string> texts;
    for (const auto& member : set) texts.push_back(text(member));
    std::sort(texts.begin(), texts.end());
    return Json(texts);
}

// Read on the run loop.
Json stateJson(const OstrelStore& store) {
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
    };
}

std::string stateText(const Json& state) {
    auto scanState = [](const Json& s) {
        std::string text = s["case"];
        if (s.contains("stage")) text += " (" + s["stage"].get<std::string>() + ")";
        if (s.contains("message")) text += ": " + s["message"].get<std::string>();
        return text;
    };
    auto list = [](const Json& texts) {
        std::string joined;
        for (const auto& t : texts) joined += (joined.empty() ? "" : ", ") + t.get<std::string>();
        return joined.empty() ? std::string("none") : joined;
    };
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        char head[32];
        std::snprintf(head, sizeof head, "%-17s", label);
        out += head + value + "\n";
    };
    line("scan state", scanState(state["scanState"]));
    line("duplicate state", scanState(state["duplicateState"]));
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
    for (const auto& group : state["duplicates"]) {
        out += "  " + group["name"].get<std::string>() + "  " + formatBytes(group["eachBytes"].get<int64_t>()) + " each\n";
        for (const auto& copy : group["copies"])
            out += std::string(copy["isKeeper"].get<bool>() ? "    keep   " : "    extra  ") +
                   displayPath(FileURL(copy["path"].get<std::string>())) + "\n";
    }
    line("selected caches", list(state["selectedTempItems"]));
    line("selected files", list(state["selectedLargeFiles"]));
    line("selected apps", list(state["selectedApps"]));
    return displayText(out);
}

bool hasEnded(const std::optional<TaskHandle>& task) { return !task || task->isFinished(); }

}  // namespace

int store(const Arguments& args) {
    const std::vector<Operation> operations = parseOperations(args);
    RunLoopExecutor loop;
    ThreadWorkers workers;
    Settings& settings = Settings::shared();
    Transcript transcript(args.json);

    // Linux keeps no change history: a refresh operation's folders stand in
    // for the replay's answer; a launch asks the system, which has nothing.
    auto pendingChanges = std::make_shared<std::optional<std::set<std::string>>>();
    std::shared_ptr<LiveMonitor> monitor;
    std::shared_ptr<OstrelStore> store;
    runOnLoop(loop, [&] {
        monitor = LiveMonitor::create(loop, workers, std::make_shared<SystemMetricsReader>());
        StorePorts ports = systemStorePorts(monitor, Layout::current(), settings);
        ports.output = transcript.output();
        ports.collectChanges = [pendingChanges, system = ports.collectChanges](
                                   std::function<void(ChangeWatcher::Changes)> answer,
                                   const std::vector<std::string>& roots, uint64_t sinceId) {
            if (!*pendingChanges) return system(std::move(answer), roots, sinceId);
            answer(ChangeWatcher::Changed{std::exchange(*pendingChanges, std::nullopt).value(),
                                          systemChangeHistory()->currentEventId()});
        };
        store = OstrelStore::create(loop, workers, std::move(ports), monitor);
    });

    auto settle = [&] {
        using namespace std::chrono_literals;
        while (!runOnLoop(loop, [&] { return hasEnded(store->scanTask.get()) && hasEnded(store->duplicateTask.get()); }))
            std::this_thread::sleep_for(10ms);
    };
    Json states = Json::array();
    for (const Operation& operation : operations) {
        // A stop acts on what the operation before it started, while it runs.
        if (operation.name != "stop") settle();
        runOnLoop(loop, [&] {
            if (operation.name == "launch") {
                store->restoreSnapshot(settings.read<bool>("scanOnLaunch").valueOr(true));
            } else if (operation.name == "scan") {
                store->startFullScan();
            } else if (operation.name == "refresh") {
                *pendingChanges = operation.paths;
                ScanResult from = store->scan.get();
                // A scan that recorded no event id would not be refreshed at all.
                if (from.fsEventsSinceId == 0) from.fsEventsSinceId = 1;
                store->startIncrementalRefresh(from);
            } else if (operation.name == "duplicates") {
                store->startDuplicateSearch();
            } else if (operation.name == "stop") {
                store->cancelScan();
            } else if (operation.name == "state") {
                Json state = stateJson(*store);
                if (args.json) states.push_back(std::move(state));
                else std::fputs(stateText(state).c_str(), stdout);
            }
        });
    }
    settle();
    SnapshotStore::waitForBackgroundSaves();
    const Json state = runOnLoop(loop, [&] { return stateJson(*store); });
    if (!args.json) {
        std::fputs(stateText(state).c_str(), stdout);
        std::fflush(stdout);
    }

    // A reading in flight posts back to the loop: stop sampling and let the task end first.
    runOnLoop(loop, [&] { monitor->setSampling(false); });
    using namespace std::chrono_literals;
    while (!runOnLoop(loop, [&] { return hasEnded(monitor->task().get()); })) std::this_thread::sleep_for(10ms);
    runOnLoop(loop, [&] {
        store.reset();
        monitor.reset();
    });
    if (args.json) printJson(transcript.document(std::move(states), state));
    return 0;
}

}  // namespace drive
