/*
 * Builds a scripted test double for the store's outside world and drives the store's executors by
 * hand. The constructor installs default scripts; ports() wraps them in StorePorts lambdas that
 * capture `this`, note each call's arguments in fixture fields or transcript lines, and then defer
 * to a script or an answer field. Because the lambdas read fixture members when called, a script
 * or answer changed after makeStore() still takes effect. The watch helpers add observers that
 * write field changes to the same transcript, so one ordered list shows what the store did.
 * settle() runs the executors until both are idle, and take() empties the transcript for the next
 * assertion.
 */
#include "store/StoreFixture.h"

#include <sstream>
#include <utility>
#include <variant>

#include <sys/stat.h>

#include "model/Formatters.h"
#include "model/RawValueEnum.h"
#include "support/TreeBuilders.h"

namespace spanwell::testing {

namespace {

// Writes each property as " key=value" with a leading space, so the result can follow an event
// name or log body directly; for example {screen: "duplicates"} gives " screen=duplicates".
std::string propertiesText(const EventProperties& properties) {
    std::ostringstream text;
    for (const auto& [key, value] : properties) {
        text << " " << key << "=";
        std::visit(
            [&](const auto& v) {
                // A plain stream prints a bool as 1 or 0, so bools are written as the words true
                // and false; every other alternative uses its own operator<<.
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) text << (v ? "true" : "false");
                else text << v;
            },
            value);
    }
    return text.str();
}

}  // namespace

StoreFixture::StoreFixture() {
    rootPaths = {home};
    // Ignores progress, the partial tree and the stop token. result(3) is built at call time, so
    // it carries whatever `now` holds then.
    scanScript = [this](const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) {
        return result(3);
    };
    // Only the event id changes and the changed paths are ignored, so a refresh leaves the tree
    // and its file counts exactly as they were.
    refreshScript = [](const ScanResult& old, const std::set<std::string>&, uint64_t newEventId, std::stop_token) {
        ScanResult refreshed = old;
        refreshed.fsEventsSinceId = newEventId;
        return refreshed;
    };
    duplicateScript = [](const StorePorts::Progress&, std::stop_token) { return std::vector<DuplicateGroup>{}; };
    // First flattens the actions into steps. A Trash action gives one step per URL, trash or
    // remove depending on useTrash. A DeleteContents action gives one remove step per URL. Any
    // other action gives a single thinSnapshots step with an empty URL.
    cleanupScript = [this](const std::vector<PlanAction>& actions, const CleanupToken& token, bool useTrash,
                           const Cleaner::Progress& progress) {
        std::vector<Cleaner::Step> steps;
        for (const PlanAction& action : actions) {
            if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value))
                for (const FileURL& url : trash->urls)
                    steps.push_back({useTrash ? Cleaner::Step::Kind::trash : Cleaner::Step::Kind::remove, url});
            else if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value))
                // A folder to empty is one step here, marked by an identity as the entries of one are.
                for (const FileURL& url : contents->urls)
                    steps.push_back({Cleaner::Step::Kind::remove, url, FileIdentity{}});
            else steps.push_back({Cleaner::Step::Kind::thinSnapshots, FileURL()});
        }
        // Each step counts as one item and 1,000 bytes, a thinning included. With four steps the
        // progress fractions are 0, 0.25, 0.5 and 0.75, then "Finished" at 1. With no actions the
        // loop never runs, so the outcome is all zeros.
        CleanupOutcome outcome;
        for (size_t i = 0; i < steps.size(); ++i) {
            // The token is read before each step, so a stop made from afterCleanupStep takes
            // effect on the very next step. The outcome keeps the counts of the steps already
            // done.
            if (token.isStopped()) {
                progress("Stopped", 1);
                outcome.cancelled = true;
                return outcome;
            }
            progress(Cleaner::progressText(steps[i]), static_cast<double>(i) / static_cast<double>(steps.size()));
            outcome.bytesFreed += 1'000;
            ++outcome.itemsRemoved;
            // A thinning names no path. Steps carrying an identity are listed as emptied folders,
            // and the others as removed items.
            if (steps[i].kind != Cleaner::Step::Kind::thinSnapshots)
                (steps[i].listed ? outcome.emptiedFolders : outcome.removedItems).push_back(steps[i].url.path);
            // Receives the index of the step just finished, after its effects are counted.
            if (afterCleanupStep) afterCleanupStep(i);
        }
        progress("Finished", 1);
        return outcome;
    };
}

StorePorts StoreFixture::ports() {
    StorePorts ports;
    // The store and the tests share this one Settings object through a pointer, so a setting
    // written after makeStore() is seen on the store's next read.
    ports.layout = Layout::linux(home, folder / "root");
    ports.settings = &settings;
    ports.now = [this] { return now; };
    // Records whether a partial-tree callback was given, the priority and the stop token before
    // delegating, so tests can check how the scan was started.
    ports.fullScan = [this](bool lowPriority, const StorePorts::Progress& progress,
                            const StorePorts::PartialTree& partialTree, std::stop_token stop) {
        lastLowPriority = lowPriority;
        lastScanHadPartialTrees = static_cast<bool>(partialTree);
        lastStop = stop;
        return scanScript(progress, partialTree, stop);
    };
    ports.scanRootPaths = [this] { return rootPaths; };
    // Gives no answer by itself. It keeps the callback, and the store's change replay stays
    // pending until the test calls replayAnswer.
    ports.collectChanges = [this](std::function<void(ChangeWatcher::Changes)> answer,
                                  const std::vector<std::string>& roots, uint64_t sinceId) {
        transcript.push_back("replay since " + std::to_string(sinceId));
        replayAnswer = std::move(answer);
        replayRoots = roots;
        replaySince = sinceId;
    };
    // A refresh records the priority and the stop token but leaves lastScanHadPartialTrees
    // untouched.
    ports.refresh = [this](const ScanResult& old, const std::set<std::string>& changed, uint64_t newEventId,
                           bool lowPriority, std::stop_token stop) {
        lastLowPriority = lowPriority;
        lastStop = stop;
        return refreshScript(old, changed, newEventId, stop);
    };
    ports.findDuplicates = [this](bool lowPriority, const StorePorts::Progress& progress, std::stop_token stop) {
        lastLowPriority = lowPriority;
        lastStop = stop;
        return duplicateScript(progress, stop);
    };
    ports.latestSample = [this] { return sample; };
    ports.bootVolume = [this] { return bootVolume; };
    ports.loadSnapshot = [this] { return savedScan; };
    // A scan without a tree is shown as "save 0 files".
    ports.saveSnapshot = [this](ScanResult scan) {
        transcript.push_back("save " + std::to_string(scan.tree ? scan.tree->fileCount : 0) + " files");
        saves.push_back(std::move(scan));
    };
    ports.readHistory = [this] { return storedHistory; };
    // Returns the whole recorded list, so the store gets back every sample recorded so far, not
    // just this one.
    ports.recordHistory = [this](const HistorySample& sample) {
        transcript.push_back("history");
        recorded.push_back(sample);
        return recorded;
    };
    // Records the staged items and the token's address, which cleanupScript never receives, so
    // tests can inspect them separately.
    ports.cleanup = [this](const std::vector<PlanAction>& actions, const std::vector<StagedItem>& items,
                           const CleanupToken& token, bool useTrash, const Cleaner::Progress& progress) {
        transcript.push_back(std::string("clean trash=") + (useTrash ? "true" : "false"));
        cleanups.push_back({actions, items, useTrash, &token});
        return cleanupScript(actions, token, useTrash, progress);
    };
    // Every call returns the same fixed outcome from trashEmptying.
    ports.emptyTrash = [this] {
        transcript.push_back("empty trash");
        return trashEmptying;
    };
    // On success the outcome names the item but frees no bytes. On failure it counts no item and
    // adds one failure text: trashMoveFailure if set, otherwise the item's path as displayPath
    // shows it relative to home.
    ports.moveToTrash = [this](const StagedItem& item) {
        transcript.push_back("trash " + item.listed.path);
        CleanupOutcome outcome;
        if (trashMoveSucceeds) {
            outcome.itemsRemoved = 1;
            outcome.removedItems.push_back(item.listed.path);
        } else {
            outcome.failures.push_back(trashMoveFailure.value_or(displayPath(item.listed.path, home)));
        }
        return outcome;
    };
    // Every path reads back as a directory; this port never answers "not found".
    ports.readItem = [](const std::string& path) {
        ListedItem item;
        item.path = path;
        item.kind = S_IFDIR;
        return std::optional<ListedItem>(item);
    };
    ports.trashBytes = [this] {
        transcript.push_back("measure trash");
        return trashSize;
    };
    ports.localSnapshots = [this] {
        transcript.push_back("list snapshots");
        return snapshotList;
    };
    // Unless the test lists leftovers for the application's path, the application itself is the
    // only URL.
    ports.leftoverURLs = [this](const FileURL& app) {
        auto found = leftovers.find(app.path);
        return found == leftovers.end() ? std::vector<FileURL>{app} : found->second;
    };
    ports.loginItems = [this] {
        transcript.push_back("read login items");
        return loginItemList;
    };
    ports.setLoginItemEnabled = [this](bool enabled, const std::string& label) {
        transcript.push_back("login " + label + (enabled ? " on" : " off"));
        return loginSwitchSucceeds;
    };
    ports.reveal = [this](const FileURL& item) { transcript.push_back("reveal " + item.path); };
    // Each output channel adds exactly one transcript line, prefixed by its kind and followed by
    // the property text.
    ports.output.capture = [this](const std::string& event, const EventProperties& properties) {
        transcript.push_back("event " + event + propertiesText(properties));
    };
    ports.output.log = [this](const std::string& body, LogLevel level, const EventProperties& attributes) {
        transcript.push_back(std::string("log ") + logLevelName(level) + " " + body + propertiesText(attributes));
    };
    ports.output.captureException = [this](const AnalyticsError& error, const EventProperties& properties) {
        transcript.push_back("exception " + error.type + ": " + error.message + propertiesText(properties));
    };
    ports.output.console = [this](const std::string& line) { transcript.push_back("console " + line); };
    return ports;
}

// Each call builds fresh ports, so changes made to ports() lambdas in one store do not carry over
// to the next.
std::shared_ptr<OstrelStore> StoreFixture::makeStore() { return OstrelStore::create(main, workers, ports()); }

// The observers hold the store by reference and the fixture through `this`, so both must stay
// alive as long as the fields can notify.
void StoreFixture::watch(const OstrelStore& store) {
    store.scanState.observe([this, &store] { transcript.push_back("scanState " + describe(store.scanState.get())); });
    store.duplicateState.observe(
        [this, &store] { transcript.push_back("duplicateState " + describe(store.duplicateState.get())); });
    store.scan.observe([this, &store] {
        // The placeholder or a scan without a tree reads as 0 files.
        const NodePtr& tree = store.scan->tree;
        transcript.push_back("scan " + std::to_string(tree ? tree->fileCount : 0) + " files");
    });
}

// An empty optional is written as "none", so clearing a field still leaves a transcript line.
void StoreFixture::watchCleanup(const OstrelStore& store) {
    store.cleanupPhase.observe([this, &store] {
        const std::optional<CleanupPhase>& phase = store.cleanupPhase.get();
        transcript.push_back("phase " + std::string(phase ? rawValue(*phase) : "none"));
    });
    store.lastOutcome.observe([this, &store] {
        const std::optional<CleanupOutcome>& outcome = store.lastOutcome.get();
        transcript.push_back("outcome " + (outcome ? describe(*outcome) : std::string("none")));
    });
    store.finishedCleanup.observe([this, &store] {
        const std::optional<FinishedCleanup>& finished = store.finishedCleanup.get();
        if (!finished) return transcript.push_back("finished none");
        // The connecting words carry their own spaces, giving for example "finished automatic to
        // the Trash items=1 bytes=1000 failures=[] cancelled=false".
        transcript.push_back(std::string("finished ") + (finished->automatic ? "automatic" : "from the sheet") +
                             (finished->usedTrash ? " to the Trash " : " deleting ") + describe(finished->outcome));
    });
    store.lastFreedOnDisk.observe([this, &store] {
        const std::optional<int64_t>& freed = store.lastFreedOnDisk.get();
        transcript.push_back("freed on disk " + (freed ? std::to_string(*freed) : std::string("none")));
    });
}

void StoreFixture::watchCleanupProgress(const OstrelStore& store) {
    store.cleanupStage.observe([this, &store] { transcript.push_back("stage " + store.cleanupStage.get()); });
    store.cleanupProgress.observe([this, &store] {
        std::ostringstream text;
        // Uses the stream's default number formatting, so 0.5 is written "progress 0.5".
        text << "progress " << store.cleanupProgress.get();
        transcript.push_back(text.str());
    });
}

// A worker job may post its answer to the main executor, so both sides run in turns. The loop ends
// only once runAll ran nothing and the main executor reports no ready job.
void StoreFixture::settle() {
    for (;;) {
        main.runPending();
        if (workers.runAll() == 0 && main.readyCount() == 0) return;
    }
}

// Leaves the transcript empty, so each assertion sees only the lines written since the previous
// take().
std::vector<std::string> StoreFixture::take() { return std::exchange(transcript, {}); }

ScanResult StoreFixture::result(int64_t files) const {
    ScanResult scan = ScanResult::empty();
    std::vector<NodePtr> children;
    // Each file is a leaf of 1,000 bytes named f0, f1 and so on under the home folder.
    for (int64_t i = 0; i < files; ++i) children.push_back(testing::leaf(home + "/f" + std::to_string(i), 1000));
    scan.tree = testing::folder("/", {testing::folder(home, std::move(children))});
    // measuredBytes equals the tree's total, so nothing in the result is left unmeasured.
    scan.measuredBytes = scan.tree->bytes;
    scan.volume.total = 1'000'000'000;
    scan.volume.free = 600'000'000;
    scan.volume.name = "Disk";
    scan.temporaryItems = {
        {"npm cache", {FileURL(home + "/.npm/_cacache")}, 50'000, "Safe"},
        {"Docker", {FileURL(home + "/.docker")}, 70'000, "Stops containers"},
    };
    scan.volumeRoots = {{"/", "Disk", 400'000'000, scan.tree->bytes}};
    // Both timestamps are `now`, so a store judging the schedule against this result sees no time
    // elapsed.
    scan.scannedAt = now;
    scan.fullScannedAt = now;
    return scan;
}

ScanResult StoreFixture::cleanupScan() const {
    ScanResult scan = result(3);
    // The files are 400 and 200 days old: the day count times 86,400 seconds, subtracted from
    // `now`.
    scan.largeFiles = {
        {FileURL(home + "/Downloads/big.iso"), 5'000'000'000, now.adding(-400 * 86'400), "Disk Image"},
        {FileURL(home + "/Movies/film.mov"), 2'000'000'000, now.adding(-200 * 86'400), "Video"},
    };
    scan.temporaryItems = {
        {"Application caches", {FileURL(home + "/.cache")}, 900'000, "Safe"},
        {"Browser caches", {FileURL(home + "/.cache/chromium"), FileURL(home + "/.cache/mozilla/firefox")}, 300'000,
         "Safe"},
        {"Thumbnails", {FileURL(home + "/.cache/thumbnails")}, 100'000, "Safe"},
        {"npm, yarn and pnpm caches", {FileURL(home + "/.npm/_cacache")}, 50'000, "Safe"},
        {"Mail downloads", {}, 0, "Re-downloads on open"},
    };
    // This figure of 900,000 covers the browser caches (300,000) and thumbnails (100,000) nested
    // beneath ~/.cache.
    scan.sizeIndex[home + "/.cache"] = 900'000;
    // The support places of "Tool", as the walk measured them.
    scan.sizeIndex[home + "/.config/tool"] = 12'000;
    scan.sizeIndex[home + "/.cache/tool"] = 8'000;
    // Tool was last used 300 days ago and Other 10 days ago.
    scan.apps = {
        {FileURL(home + "/Applications/Tool.AppImage"), "Tool", 100'000, 20'000, now.adding(-300 * 86'400), 0},
        {FileURL(home + "/Applications/Other"), "Other", 200'000, 10'000, now.adding(-10 * 86'400), 0},
    };
    // The snapshots are 1 hour, 2 days and 3 days old, so exactly one falls inside the last day.
    scan.snapshots = {
        {"com.apple.TimeMachine.recent.local", now.adding(-3'600)},
        {"com.apple.TimeMachine.older.local", now.adding(-2 * 86'400)},
        {"com.apple.TimeMachine.oldest.local", now.adding(-3 * 86'400)},
    };
    return scan;
}

DuplicateGroup StoreFixture::group(std::string id, int64_t eachBytes, size_t copies) {
    DuplicateGroup group;
    group.id = id;
    group.name = id + ".bin";
    group.eachBytes = eachBytes;
    for (size_t i = 0; i < copies; ++i)
        group.copies.push_back({FileURL("/copies/" + std::to_string(i) + "/" + group.name), Date{}, i == 0});
    return group;
}

std::string StoreFixture::describe(const CleanupOutcome& outcome) {
    std::string failures;
    // Joins the failures with bare commas, so {"a", "b"} becomes "a,b". Removed and emptied paths
    // do not appear in the text.
    for (const std::string& failure : outcome.failures) failures += (failures.empty() ? "" : ",") + failure;
    return "items=" + std::to_string(outcome.itemsRemoved) + " bytes=" + std::to_string(outcome.bytesFreed) +
           " failures=[" + failures + "] cancelled=" + (outcome.cancelled ? "true" : "false");
}

std::vector<std::string> StoreFixture::describe(const std::vector<PlanAction>& actions) {
    std::vector<std::string> texts;
    for (const PlanAction& action : actions) {
        std::string text;
        if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value)) {
            text = "trash";
            for (const FileURL& url : trash->urls) text += " " + url.path;
        } else if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value)) {
            text = "deleteContents";
            for (const FileURL& url : contents->urls) text += " " + url.path;
        } else {
            text = "thinSnapshots";
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string StoreFixture::describe(const ScanState& state) {
    // A running state's current path is appended only when it is not empty.
    if (const ScanProgress* progress = state.progress()) {
        std::string text = "running " + progress->stage;
        if (!progress->currentPath.empty()) text += " " + progress->currentPath;
        return text;
    }
    if (const ScanState::Failed* failure = state.failure()) return "failed " + failure->message;
    return std::string(caseName(state));
}

}  // namespace spanwell::testing
