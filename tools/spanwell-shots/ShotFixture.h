#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "app/AppActions.h"
#include "app/ScreenTable.h"
#include "app/bridge/StoreBridge.h"
#include "app/bridge/ViewContext.h"
#include "app/desktop/DesktopServices.h"
#include "kit/Executors.h"
#include "platform/Settings.h"
#include "store/OstrelStore.h"

namespace spanwell::shots {

// A store filled from fixtures for the pictures, with everything the views
// need beside it: the jobs of its operations wait (nothing runs on its own),
// the settings live in a folder of their own, the desktop services are absent.
// Owned by the pictured window (a child object), so it outlives its views.
class ShotFixture : public QObject {
    Q_OBJECT
public:
    ShotFixture();
    ~ShotFixture() override;

    OstrelStore& store() { return *store_; }
    StoreBridge& bridge() { return *bridge_; }
    const ViewContext& context() const { return *context_; }
    const ScreenTable& screens() const { return screens_; }
    // Runs the jobs that wait: the main executor's, the workers', then their answers on the main executor.
    void runWaitingJobs();

    // A scan of a well-used computer, measured today at 10:42.
    static ScanResult scannedComputer();
    // What a first scan has shown of the tree so far.
    static NodePtr partialTree();
    // The duplicate groups found in it.
    static std::vector<DuplicateGroup> duplicateGroups();
    // Two weeks of history whose health score rose from 68 to the scan's.
    static std::vector<HistorySample> history(int64_t score);
    // The machine's live reading: booted two days and five hours ago.
    static SystemSample liveSample();
    // `days` days of hourly samples up to the last full hour, oldest first.
    static std::vector<HistorySample> hourlyHistory(int days);

private:
    QTemporaryDir folder_;
    std::unique_ptr<Settings> settings_;
    ManualExecutor main_;
    ManualWorkers workers_;
    // Read once from fixed figures (two readings one second apart, for the rates).
    std::shared_ptr<LiveMonitor> monitor_;
    std::shared_ptr<OstrelStore> store_;
    std::unique_ptr<StoreBridge> bridge_;
    DesktopServices desktop_;
    std::unique_ptr<ViewContext> context_;
    std::unique_ptr<AppActions> actions_;
    ScreenTable screens_;
};

}  // namespace spanwell::shots
