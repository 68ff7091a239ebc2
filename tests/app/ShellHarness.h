#pragma once

#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppActions.h"
#include "app/DesktopFakes.h"
#include "app/PlaceholderScreens.h"
#include "app/ScreenTable.h"
#include "app/bridge/StoreBridge.h"
#include "app/bridge/ViewContext.h"
#include "kit/Executors.h"
#include "platform/Settings.h"
#include "store/OstrelStore.h"

namespace spanwell::testing {

// A store for the shell's views: its jobs wait for the test (manual main
// executor and workers), its settings live in a temporary folder, what it
// reports lands in `events`, and the desktop services are fakes. Holds the
// bridge and the context the views are made with.
class ShellHarness {
public:
    // `adjustPorts`, when given, changes the store's ports before the store is made.
    // `withMonitor`: the store has a live monitor that is not sampling;
    // showSample() sets what it shows.
    explicit ShellHarness(const std::function<void(StorePorts&)>& adjustPorts = {}, bool withMonitor = false);
    explicit ShellHarness(bool withMonitor) : ShellHarness({}, withMonitor) {}
    ~ShellHarness();

    OstrelStore& store() { return *store_; }
    StoreBridge& bridge() { return *bridge_; }
    const ViewContext& context() const { return *context_; }
    Settings& settings() { return *settings_; }
    const std::string& home() const { return home_; }

    // Lets the bridge deliver what changed (two turns: what the first
    // turn's slots write is heard in the second).
    static void deliver();
    // The events the store sent ("name key=value …"), which are then cleared.
    std::vector<std::string> takeEvents();

    // Shows `sample` as the monitor's reading (a harness made with a monitor).
    void showSample(const SystemSample& sample);

    // A scan of `files` files under the home folder.
    ScanResult result(int64_t files) const;

    QTemporaryDir folder;
    FakeDesktop desktop;
    ManualExecutor main;
    ManualWorkers workers;
    ScreenTable screens = placeholderScreens();
    std::vector<std::string> events;
    // What the scan port answers, and the scans it was asked for.
    ScanResult nextScan;
    int scansAsked = 0;
    // The paths the store moved to the Trash, and whether the move succeeds.
    std::vector<std::string> trashed;
    bool trashSucceeds = true;
    // What a failed browse removal lists (default: the item's path).
    std::optional<std::string> trashFailure;
    // What the cleanup and Trash ports answer, and how often they were asked.
    CleanupOutcome nextCleanup;
    CleanupOutcome nextEmptying;
    // What measuring the Trash gives; unset: the size the shown scan holds.
    std::optional<int64_t> trashSize;
    int cleanupsRun = 0;
    int trashEmptied = 0;

private:
    std::string home_;
    std::unique_ptr<Settings> settings_;
    std::shared_ptr<LiveMonitor> monitor_;
    std::shared_ptr<OstrelStore> store_;
    std::unique_ptr<StoreBridge> bridge_;
    std::unique_ptr<ViewContext> context_;
    std::unique_ptr<AppActions> actions_;
};

}  // namespace spanwell::testing
