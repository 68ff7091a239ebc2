/*
 * Builds the store's and the scheduler's ports for this machine by filling each function slot with
 * a lambda over the given layout, settings and monitor. Building the ports runs nothing; each
 * lambda makes its scanner, Cleaner or reader when the store calls it, so scans and cleanups see
 * the settings of that moment. The settings are captured by pointer and must outlive the ports.
 * Events, logs and error reports pass their properties through analyticsProperties, and console
 * lines go to standard error.
 */
#include "store/SystemStorePorts.h"

#include <cstdio>

#include "platform/IoPriority.h"
#include "scan/FullScan.h"
#include "scan/IncrementalRefresh.h"
#include "scan/RootAccess.h"
#include "scan/ScanRoots.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/DuplicateFinder.h"
#include "services/Cleaner.h"
#include "services/HistoryFile.h"
#include "services/InstalledApps.h"
#include "services/LocalSnapshots.h"
#include "services/LoginItems.h"
#include "services/Volumes.h"
#include "store/SystemEngine.h"

namespace spanwell {

AnalyticsProperties analyticsProperties(const EventProperties& properties) {
    // Copies the properties into the analytics form from the begin and end iterators, keeping
    // their order.
    return AnalyticsProperties(properties.begin(), properties.end());
}

StorePorts systemStorePorts(std::shared_ptr<LiveMonitor> monitor, Layout layout, Settings& settings) {
    StorePorts ports;
    ports.layout = layout;
    ports.settings = &settings;
    ports.now = [] { return Date::now(); };
    // Shared by the scan, refresh and cleanup lambdas; the referenced settings must stay alive as
    // long as any copy of the ports.
    Settings* settingsPointer = &settings;

    // lowPriority is handed to performFullScan here, while refresh below applies it itself through
    // a scoped guard.
    ports.fullScan = [layout, settingsPointer](bool lowPriority, const StorePorts::Progress& progress,
                                               const StorePorts::PartialTree& partialTree, std::stop_token stop) {
        const FileScanner scanner = systemFileScanner(layout, *settingsPointer);
        return performFullScan(scanner, systemScanServices(layout), lowPriority, progress, partialTree, stop);
    };
    // The scan roots' paths for this layout, in the order scanRoots gives them.
    ports.scanRootPaths = [layout] {
        std::vector<std::string> paths;
        for (const FileURL& root : scanRoots(layout)) paths.push_back(root.path);
        return paths;
    };
    // Only forwards: changes for the given roots from sinceId on come back through answer.
    ports.collectChanges = [](std::function<void(ChangeWatcher::Changes)> answer, const std::vector<std::string>& roots,
                              uint64_t sinceId) { ChangeWatcher::collectChanges(std::move(answer), roots, sinceId); };
    ports.refresh = [layout, settingsPointer](const ScanResult& old, const std::set<std::string>& changed,
                                              uint64_t newEventId, bool lowPriority, std::stop_token stop) {
        // The guard lasts until the lambda returns, so it covers building the scanner and the
        // whole incremental pass.
        const ScopedLowIoPriority lowered(lowPriority);
        const FileScanner scanner = systemFileScanner(layout, *settingsPointer);
        return applyIncrementalChanges(old, changed, newEventId, scanner, systemScanServices(layout), stop);
    };
    ports.findDuplicates = [layout](bool lowPriority, const StorePorts::Progress& progress, std::stop_token stop) {
        return findDuplicatesInHomeFolders(lowPriority, progress, stop, layout);
    };

    // Without a monitor every sample is the zero sample.
    ports.latestSample = [monitor] { return monitor ? monitor->sample().get() : SystemSample::zero(); };
    ports.bootVolume = [layout] { return readBootVolume(layout); };
    ports.loadSnapshot = [] { return SnapshotStore::load(); };
    // The scan is taken by value so it can be moved into the background save.
    ports.saveSnapshot = [](ScanResult scan) { SnapshotStore::saveInBackground(std::move(scan)); };
    ports.readHistory = [] { return readHistory(); };
    ports.recordHistory = [](const HistorySample& sample) { return recordHistorySample(sample); };

    // Each run reads the exclusions as they are when it starts; the Trash
    // holds only what the user threw away, and is emptied whole.
    ports.cleanup = [layout, settingsPointer](const std::vector<PlanAction>& actions,
                                              const std::vector<StagedItem>& items, const CleanupToken& token,
                                              bool useTrash, const Cleaner::Progress& progress) {
        // A fresh Cleaner for each call, and the progress callback handed straight to run.
        return systemCleaner(layout, *settingsPointer).run(actions, items, token, useTrash, progress);
    };
    // Emptying the Trash and moving one item build a Cleaner from the layout alone, without the
    // excluded paths systemCleaner loads, and with a default CleanupToken.
    ports.emptyTrash = [layout] { return Cleaner(layout).emptyTrash(CleanupToken()); };
    ports.moveToTrash = [layout](const StagedItem& item) {
        // Through the Cleaner, whose rules refuse what must never go.
        return Cleaner(layout).run({PlanAction::trash({FileURL(item.listed.path)})}, {item}, CleanupToken(), true, {});
    };
    ports.readItem = [](const std::string& path) { return listedNow(path); };
    ports.rootsReadable = [](const std::vector<std::string>& roots) { return everyScanRootReadable(roots); };
    ports.trashBytes = [layout] { return Cleaner(layout).trashBytes(); };
    ports.localSnapshots = [layout] { return listLocalSnapshots(layout); };
    ports.leftoverURLs = [layout](const FileURL& app) { return leftoverURLs(app, layout); };
    ports.loginItems = [layout] { return scanLoginItems(layout); };
    ports.setLoginItemEnabled = [layout](bool enabled, const std::string& label) {
        return setLoginItemEnabled(layout, enabled, label);
    };

    ports.output.capture = [](const std::string& event, const EventProperties& properties) {
        // Events and exceptions go to the shared analytics client, logs to Analytics::log; all
        // three convert their properties the same way.
        Analytics::client()->capture(event, nonEmpty(analyticsProperties(properties)));
    };
    ports.output.log = [](const std::string& body, LogLevel level, const EventProperties& attributes) {
        Analytics::log(body, level, analyticsProperties(attributes));
    };
    ports.output.captureException = [](const AnalyticsError& error, const EventProperties& properties) {
        Analytics::client()->captureException(error, nonEmpty(analyticsProperties(properties)));
    };
    // One line per call, the newline added here.
    ports.output.console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    return ports;
}

AutomationPorts systemAutomationPorts(std::shared_ptr<IdleTimeSource> idle, const Layout& layout, Settings& settings) {
    AutomationPorts ports;
    ports.settings = &settings;
    ports.now = [] { return Date::now(); };
    // The idle source may be null and is passed on as it is.
    ports.idle = std::move(idle);
    // Built once here over layout.root and shared with whatever holds the ports.
    ports.power = std::make_shared<SysfsPowerSource>(layout.root);
    ports.capture = [](const std::string& event, const EventProperties& properties) {
        Analytics::client()->capture(event, nonEmpty(analyticsProperties(properties)));
    };
    return ports;
}

}  // namespace spanwell
