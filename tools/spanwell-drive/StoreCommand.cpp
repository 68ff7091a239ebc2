// spanwell-drive store OP…: the central store on a run loop with real
// threads, driven through launch, scan, refresh PATH…, duplicates, stop,
// state, and the cleanup: stage SCREEN [--select ID…], clean [--trash |
// --delete], stop-cleanup, close-sheet, auto-clean, empty-trash,
// trash-browse PATH and toggle-login LABEL. What the store reports is printed
// as it happens; its state at the end. The cleanup's two-second wait is real.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <variant>
#include <vector>

#include "Drive.h"
#include "StoreState.h"
#include "kit/RunLoopExecutor.h"
#include "model/Formatters.h"
#include "model/RawValueEnum.h"
#include "model/UserSettings.h"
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
    std::vector<std::string> words;  // what follows the name: paths, a screen, a label
    std::vector<std::string> selected;  // stage only: the words after --select
    bool selecting = false;
};

constexpr std::string_view operationNames[] = {"launch",       "scan",       "refresh",     "duplicates", "stop",
                                               "state",        "stage",      "clean",       "stop-cleanup",
                                               "close-sheet",  "auto-clean", "empty-trash", "trash-browse",
                                               "toggle-login"};

constexpr const char* usageText =
    "usage: spanwell-drive store (launch | scan | refresh PATH... | duplicates | stop | state | stage SCREEN "
    "[--select ID...] | clean [--trash | --delete] | stop-cleanup | close-sheet | auto-clean | empty-trash | "
    "trash-browse PATH | toggle-login LABEL)... [--json]";

std::vector<Operation> parseOperations(const Arguments& args) {
    const auto isOperation = [](std::string_view word) {
        return std::find(std::begin(operationNames), std::end(operationNames), word) != std::end(operationNames);
    };
    const auto takesOneWord = [](const Operation& operation) {
        return operation.name == "stage" || operation.name == "trash-browse" || operation.name == "toggle-login";
    };
    std::vector<Operation> operations;
    for (std::string_view word : args.words) {
        Operation* last = operations.empty() ? nullptr : &operations.back();
        // The screen, path or label right after its operation, whatever it spells.
        if (last && takesOneWord(*last) && last->words.empty()) last->words.emplace_back(word);
        else if (isOperation(word)) operations.push_back({std::string(word), {}, {}, false});
        else if (last && last->name == "refresh") last->words.emplace_back(word);
        else if (last && last->name == "stage" && last->selecting) last->selected.emplace_back(word);
        else if (last && last->name == "stage" && word == "--select") last->selecting = true;
        else if (last && last->name == "clean" && last->words.empty() && (word == "--trash" || word == "--delete"))
            last->words.emplace_back(word);
        else throw std::invalid_argument(notUnderstood("store", word) + " here\n" + usageText);
    }
    if (operations.empty()) throw std::invalid_argument(usageText);
    for (const Operation& operation : operations) {
        if (takesOneWord(operation) && operation.words.size() != 1) throw std::invalid_argument(usageText);
        if (operation.name == "stage") {
            const std::optional<Screen> screen = fromRawValue<Screen>(operation.words[0]);
            if (!screen) throw std::invalid_argument("spanwell-drive store stage: no screen " + operation.words[0]);
            if (operation.selecting && (*screen == Screen::duplicates || *screen == Screen::snapshots))
                throw std::invalid_argument("spanwell-drive store stage " + operation.words[0] + ": nothing to select");
        }
    }
    return operations;
}

// Selects `ids` on `screen`: file paths for the large files and the
// applications, location names for the cleanable locations, plan line names
// for the plan's screens.
void select(OstrelStore& store, Screen screen, const std::vector<std::string>& ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    std::unordered_set<FileURL> urls;
    for (const std::string& id : ids) urls.insert(FileURL(id));
    switch (screen) {
        case Screen::largeFiles:
            store.selectedLargeFiles.set(std::move(urls));
            break;
        case Screen::apps:
            store.selectedApps.set(std::move(urls));
            break;
        case Screen::temporary:
            store.selectedTempItems.set(std::unordered_set<std::string>(ids.begin(), ids.end()));
            break;
        case Screen::duplicates:
        case Screen::snapshots:
            break;
        case Screen::dashboard:
        case Screen::report:
        case Screen::browse:
        case Screen::ssd: {
            std::unordered_set<UUID> lines;
            for (const PlanItem& item : store.plan.get())
                if (wanted.contains(item.name)) lines.insert(item.id);
            store.selectedPlanItems.set(std::move(lines));
            break;
        }
    }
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

    // The tasks that no store field holds: moving a browsed item to the Trash, emptying the Trash.
    std::vector<TaskHandle> otherTasks;
    auto settle = [&] {
        using namespace std::chrono_literals;
        while (!runOnLoop(loop, [&] {
            return hasEnded(store->scanTask.get()) && hasEnded(store->duplicateTask.get()) &&
                   hasEnded(store->cleanupTask.get()) && !store->isRecordingHistory() &&
                   std::all_of(otherTasks.begin(), otherTasks.end(), [](const TaskHandle& t) { return t.isFinished(); });
        }))
            std::this_thread::sleep_for(10ms);
    };
    Json states = Json::array();
    auto perform = [&](const Operation& operation) {
        if (operation.name == "launch") {
            store->restoreSnapshot(settings.get(setting::scanOnLaunch));
        } else if (operation.name == "scan") {
            store->startFullScan();
        } else if (operation.name == "refresh") {
            *pendingChanges = std::set<std::string>(operation.words.begin(), operation.words.end());
            ScanResult from = store->scan.get();
            // A scan that recorded no event id would not be refreshed at all.
            if (from.fsEventsSinceId == 0) from.fsEventsSinceId = 1;
            store->startIncrementalRefresh(from);
        } else if (operation.name == "duplicates") {
            store->startDuplicateSearch();
        } else if (operation.name == "stop") {
            store->cancelScan();
        } else if (operation.name == "stage") {
            const Screen screen = *fromRawValue<Screen>(operation.words[0]);
            if (operation.selecting) select(*store, screen, operation.selected);
            store->screen.set(screen);
            store->prepareCleanup();
        } else if (operation.name == "clean") {
            const bool useTrash = operation.words.empty() ? settings.get(setting::useTrash)
                                                          : operation.words[0] == "--trash";
            store->startCleanup(useTrash);
        } else if (operation.name == "stop-cleanup") {
            store->stopCleanup();
        } else if (operation.name == "close-sheet") {
            store->closeCleanupSheet();
        } else if (operation.name == "auto-clean") {
            store->runAutoClean(settings.get(setting::thinSnapshots));
        } else if (operation.name == "empty-trash") {
            otherTasks.push_back(store->emptyTrash());
        } else if (operation.name == "trash-browse") {
            store->browseSelection.set(operation.words[0]);
            if (std::optional<TaskHandle> task = store->trashBrowseSelection()) otherTasks.push_back(*task);
            else if (const std::optional<BrowseRemovalFailure>& refused = store->browseRemovalFailure.get())
                std::fprintf(stderr, "spanwell-drive: not moved to the Trash: %s\n", displayText(refused->failure).c_str());
            else std::fprintf(stderr, "spanwell-drive: %s cannot be moved to the Trash from here\n",
                              displayText(operation.words[0]).c_str());
        } else if (operation.name == "toggle-login") {
            const std::vector<LoginItem>& items = store->scan->loginItems;
            auto item = std::find_if(items.begin(), items.end(),
                                     [&](const LoginItem& i) { return i.label == operation.words[0]; });
            if (item != items.end()) store->toggleLoginItem(LoginItem(*item), !item->isEnabled);
            else std::fprintf(stderr, "spanwell-drive: no login item %s\n", displayText(operation.words[0]).c_str());
        } else if (operation.name == "state") {
            Json state = storeStateJson(*store);
            if (args.json) states.push_back(std::move(state));
            else std::fputs(storeStateText(state).c_str(), stdout);
        }
    };
    // A stop, or a close of the cleanup sheet, acts on what the operation
    // before it started, while it runs: it goes in the same turn of the loop,
    // so that short work cannot end in between.
    auto actsWhileRunning = [](const Operation& operation) {
        return operation.name == "stop" || operation.name == "stop-cleanup" || operation.name == "close-sheet";
    };
    // A signal ends the run the way quitting the application does: a running
    // cleanup stops before its next item and what it removed is applied and
    // saved; a scan or search is stopped, and no further operation starts.
    std::atomic<bool> stopping = false;
    bool stoppedCleanup = false;
    StopOnSignals signals([&](int) {
        loop.post([&] {
            stopping = true;
            stoppedCleanup = store->isCleanupWorking();
            if (stoppedCleanup) store->stopCleanup();
            if (store->scanState->isRunning() || store->duplicateState->isRunning()) store->cancelScan();
        });
    });
    for (size_t i = 0; i < operations.size() && !stopping; ++i) {
        if (i > 0 && actsWhileRunning(operations[i])) continue;  // done with the operation before it
        settle();
        runOnLoop(loop, [&] {
            if (stopping) return;
            perform(operations[i]);
            for (size_t next = i + 1; next < operations.size() && actsWhileRunning(operations[next]); ++next)
                perform(operations[next]);
        });
    }
    settle();
    SnapshotStore::waitForBackgroundSaves();
    // From here on a signal is not heard; a stop posted before has run once the state is read.
    signals.finish();
    std::optional<std::string> stoppedLine;
    const Json state = runOnLoop(loop, [&] {
        if (signals.stopped()) {
            const std::optional<CleanupOutcome>& outcome = store->lastOutcome.get();
            stoppedLine = signals.stoppedLine(stoppedCleanup && outcome ? &*outcome : nullptr);
        }
        return storeStateJson(*store);
    });
    if (!args.json) {
        std::fputs(storeStateText(state).c_str(), stdout);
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
    if (!stoppedLine) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", stoppedLine->c_str());
    return signals.exitStatus();
}

}  // namespace drive
