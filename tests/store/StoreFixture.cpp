#include "store/StoreFixture.h"

#include <sstream>
#include <utility>
#include <variant>

#include "model/RawValueEnum.h"
#include "support/TreeBuilders.h"

namespace spanwell::testing {

namespace {

std::string propertiesText(const EventProperties& properties) {
    std::ostringstream text;
    for (const auto& [key, value] : properties) {
        text << " " << key << "=";
        std::visit(
            [&](const auto& v) {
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
    scanScript = [this](const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) {
        return result(3);
    };
    refreshScript = [](const ScanResult& old, const std::set<std::string>&, uint64_t newEventId, std::stop_token) {
        ScanResult refreshed = old;
        refreshed.fsEventsSinceId = newEventId;
        return refreshed;
    };
    duplicateScript = [](const StorePorts::Progress&, std::stop_token) { return std::vector<DuplicateGroup>{}; };
}

StorePorts StoreFixture::ports() {
    StorePorts ports;
    ports.layout = Layout::linux(home, folder / "root");
    ports.settings = &settings;
    ports.now = [this] { return now; };
    ports.fullScan = [this](bool lowPriority, const StorePorts::Progress& progress,
                            const StorePorts::PartialTree& partialTree, std::stop_token stop) {
        lastLowPriority = lowPriority;
        lastScanHadPartialTrees = static_cast<bool>(partialTree);
        lastStop = stop;
        return scanScript(progress, partialTree, stop);
    };
    ports.scanRootPaths = [this] { return rootPaths; };
    ports.collectChanges = [this](std::function<void(ChangeWatcher::Changes)> answer,
                                  const std::vector<std::string>& roots, uint64_t sinceId) {
        transcript.push_back("replay since " + std::to_string(sinceId));
        replayAnswer = std::move(answer);
        replayRoots = roots;
        replaySince = sinceId;
    };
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
    ports.saveSnapshot = [this](ScanResult scan) {
        transcript.push_back("save " + std::to_string(scan.tree ? scan.tree->fileCount : 0) + " files");
        saves.push_back(std::move(scan));
    };
    ports.readHistory = [this] { return storedHistory; };
    ports.recordHistory = [this](const HistorySample& sample) {
        transcript.push_back("history");
        recorded.push_back(sample);
        return recorded;
    };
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

std::shared_ptr<OstrelStore> StoreFixture::makeStore() { return OstrelStore::create(main, workers, ports()); }

void StoreFixture::watch(const OstrelStore& store) {
    store.scanState.observe([this, &store] { transcript.push_back("scanState " + describe(store.scanState.get())); });
    store.duplicateState.observe(
        [this, &store] { transcript.push_back("duplicateState " + describe(store.duplicateState.get())); });
    store.scan.observe([this, &store] {
        const NodePtr& tree = store.scan->tree;
        transcript.push_back("scan " + std::to_string(tree ? tree->fileCount : 0) + " files");
    });
}

void StoreFixture::settle() {
    for (;;) {
        main.runPending();
        if (workers.runAll() == 0 && main.readyCount() == 0) return;
    }
}

std::vector<std::string> StoreFixture::take() { return std::exchange(transcript, {}); }

ScanResult StoreFixture::result(int64_t files) const {
    ScanResult scan = ScanResult::empty();
    std::vector<NodePtr> children;
    for (int64_t i = 0; i < files; ++i) children.push_back(fixtures::leaf(home + "/f" + std::to_string(i), 1000));
    scan.tree = fixtures::folder("/", {fixtures::folder(home, std::move(children))});
    scan.measuredBytes = scan.tree->bytes;
    scan.volume.total = 1'000'000'000;
    scan.volume.free = 600'000'000;
    scan.volume.name = "Disk";
    scan.temporaryItems = {
        {"npm cache", {FileURL(home + "/.npm/_cacache")}, 50'000, "Safe"},
        {"Docker", {FileURL(home + "/.docker")}, 70'000, "Stops containers"},
    };
    scan.volumeRoots = {{"/", "Disk", 400'000'000, scan.tree->bytes}};
    scan.scannedAt = now;
    scan.fullScannedAt = now;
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

std::string StoreFixture::describe(const ScanState& state) {
    if (const ScanProgress* progress = state.progress()) {
        std::string text = "running " + progress->stage;
        if (!progress->currentPath.empty()) text += " " + progress->currentPath;
        return text;
    }
    if (const ScanState::Failed* failure = state.failure()) return "failed " + failure->message;
    return std::string(caseName(state));
}

}  // namespace spanwell::testing
