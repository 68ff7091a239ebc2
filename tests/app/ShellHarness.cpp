/*
 * Builds the fake world behind ShellHarness: a temporary folder with the settings file and a Linux
 * layout, store ports that count their calls and answer from the harness's public fields, and the
 * store, bridge, view context and actions the views are made with. The ports capture this, so a
 * test can change nextScan, trashSucceeds and the like between calls and the store sees the new
 * answers. result() and node() build small scan trees under the home folder.
 */
#include "app/ShellHarness.h"

#include <QCoreApplication>
#include <variant>

#include "platform/Layout.h"
#include "scan/RootAccess.h"

namespace spanwell::testing {

namespace {

// Appends " key=value" per property, bools as true/false, strings raw and numbers through
// std::to_string, so each captured event reads "name key=value …".
std::string propertiesText(const EventProperties& properties) {
    std::string text;
    for (const auto& [key, value] : properties) {
        text += " " + key + "=";
        std::visit(
            [&text](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>) text += v ? "true" : "false";
                else if constexpr (std::is_same_v<V, std::string>) text += v;
                else text += std::to_string(v);
            },
            value);
    }
    return text;
}

// name is the last path segment, except "/" which names itself; children are set only when a list
// is given.
NodePtr node(std::string id, int64_t bytes, int64_t files, std::optional<std::vector<NodePtr>> children) {
    auto made = std::make_shared<DirectoryNode>();
    made->id = id;
    made->name = id == "/" ? id : id.substr(id.rfind('/') + 1);
    made->bytes = bytes;
    made->fileCount = files;
    if (children) made->children.emplace(children->begin(), children->end());
    return made;
}

}  // namespace

ShellHarness::ShellHarness(const std::function<void(StorePorts&)>& adjustPorts, bool withMonitor) {
    home_ = (folder.path() + QStringLiteral("/home")).toStdString();
    settings_ = std::make_unique<Settings>((folder.path() + QStringLiteral("/settings.json")).toStdString());
    // By default each requested scan answers with three files.
    nextScan = result(3);
    StorePorts ports;
    ports.layout = Layout::linux(home_, (folder.path() + QStringLiteral("/root")).toStdString());
    ports.settings = settings_.get();
    // Counts the request and returns nextScan as it stands at that moment; progress, partial tree
    // and stop token are ignored.
    ports.fullScan = [this](bool, const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) {
        ++scansAsked;
        return nextScan;
    };
    ports.cleanup = [this](const std::vector<PlanAction>&, const std::vector<StagedItem>&, const CleanupToken&,
                           bool, const Cleaner::Progress& progress) {
        ++cleanupsRun;
        // Reports one progress step at the halfway point before answering.
        progress("Removing caches", 0.5);
        return nextCleanup;
    };
    // With trashSize unset, the size comes from the store's current scan.
    ports.trashBytes = [this] { return trashSize.value_or(store_->scan->trashBytes); };
    ports.emptyTrash = [this] {
        ++trashEmptied;
        return nextEmptying;
    };
    ports.output.capture = [this](const std::string& event, const EventProperties& properties) {
        events.push_back(event + propertiesText(properties));
    };
    // Each path is recorded; on failure, trashFailure, when set, replaces the path in the failure
    // list.
    ports.moveToTrash = [this](const StagedItem& item) {
        trashed.push_back(item.listed.path);
        CleanupOutcome outcome;
        if (trashSucceeds) outcome.removedItems.push_back(item.listed.path);
        else outcome.failures.push_back(trashFailure.value_or(item.listed.path));
        return outcome;
    };
    ports.reveal = [this](const FileURL& item) { desktop.revealer->reveal(item.path); };
    ports.rootsReadable = [](const std::vector<std::string>& roots) { return everyScanRootReadable(roots); };
    // Applied last, so it can override any port set above.
    if (adjustPorts) adjustPorts(ports);
    if (withMonitor) {
        // Reads an empty folder, and never: sampling stops before its first reading runs.
        monitor_ = LiveMonitor::create(
            main, workers, std::make_shared<SystemMetricsReader>((folder.path() + QStringLiteral("/machine")).toStdString()));
        monitor_->setSampling(false);
    }
    store_ = OstrelStore::create(main, workers, std::move(ports), monitor_);
    bridge_ = std::make_unique<StoreBridge>(store_);
    context_ = std::make_unique<ViewContext>(ViewContext{*bridge_, desktop.services, *settings_});
    actions_ = attachActions(*context_);
}

// Releases the actions, then the bridge, before the remaining members are destroyed.
ShellHarness::~ShellHarness() {
    actions_.reset();
    bridge_.reset();
}

void ShellHarness::deliver() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void ShellHarness::showSample(const SystemSample& sample) { monitor_->show(sample); }

std::vector<std::string> ShellHarness::takeEvents() { return std::exchange(events, {}); }

ScanResult ShellHarness::result(int64_t files) const {
    ScanResult scan = ScanResult::empty();
    std::vector<NodePtr> children;
    // Worked: result(3) gives home/f0, f1 and f2 of 1000 bytes each, under a home node and a root
    // of 3000 bytes and 3 files.
    for (int64_t i = 0; i < files; ++i) children.push_back(node(home_ + "/f" + std::to_string(i), 1000, 1, std::nullopt));
    scan.tree = node("/", files * 1000, files, std::vector<NodePtr>{node(home_, files * 1000, files, children)});
    scan.measuredBytes = scan.tree->bytes;
    scan.volume.name = "Disk";
    // Fixed volume figures, independent of the number of files.
    scan.volume.total = 1'000'000'000;
    scan.volume.free = 600'000'000;
    scan.volumeRoots = {{"/", "Disk", 400'000'000, scan.tree->bytes}};
    return scan;
}

}  // namespace spanwell::testing
