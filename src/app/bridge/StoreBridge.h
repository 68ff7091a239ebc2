#pragma once

#include <memory>

#include "app/bridge/FieldSignals.h"
#include "services/LiveMonitor.h"
#include "store/OstrelStore.h"

namespace spanwell {

// The one QObject between the store and the widgets. Each observable field of
// the store (and of the live monitor, when there is one) has a signal here,
// emitted in the event-loop turn after the field changed and once per turn
// however often it was written; so no widget code runs inside a store
// operation. Views read the store through store() and change it only by
// calling its operations or writing the fields they are bound to.
//
// The store's bookkeeping fields (tasks, the cleanup token, the staged
// actions, the free space before a cleanup) have no signal: no view shows them.
class StoreBridge : public FieldSignals {
    Q_OBJECT
public:
    // Keeps the store (and the monitor, which may be null) alive as long as the bridge.
    explicit StoreBridge(std::shared_ptr<OstrelStore> store, QObject* parent = nullptr);
    ~StoreBridge() override;

    OstrelStore& store() const { return *store_; }
    // The store's monitor; null when the store has none.
    LiveMonitor* monitor() const { return store_->monitor().get(); }

signals:
    void scanChanged();
    void duplicatesChanged();
    void historyChanged();
    void planChanged();
    void scanStateChanged();
    void duplicateStateChanged();
    void hasScannedChanged();
    void isShowingSnapshotChanged();
    void healthScoreChanged();
    void lastOutcomeChanged();
    void lastFreedOnDiskChanged();
    void screenChanged();
    void searchTextChanged();
    void appearanceChanged();
    void selectedPlanItemsChanged();
    void selectedLargeFilesChanged();
    void selectedTempItemsChanged();
    void selectedAppsChanged();
    void expandedDuplicateGroupsChanged();
    void browseSelectionChanged();
    void inspectorPresentedChanged();
    void ageFilterChanged();
    void cleanupPhaseChanged();
    void cleanupProgressChanged();
    void cleanupStageChanged();
    void pendingSummaryChanged();
    void finishedCleanupChanged();
    void cleanupWorkingChanged();
    void browseRemovalFailureChanged();
    void rootsReadableChanged();
    // The live monitor's fields.
    void sampleChanged();
    void isSamplingChanged();

private:
    std::shared_ptr<OstrelStore> store_;
};

}  // namespace spanwell
