/*
 * Wires each signalled store field to its signal when the bridge is built, and the live monitor's
 * two fields only when the store has a monitor. The order of the relay calls here is the order in
 * which signals changed in the same turn are emitted, so scanChanged comes before screenChanged
 * when both are due.
 */
#include "app/bridge/StoreBridge.h"

namespace spanwell {

StoreBridge::StoreBridge(std::shared_ptr<OstrelStore> store, QObject* parent)
    : FieldSignals(parent), store_(std::move(store)) {
    OstrelStore& s = *store_;
    // Each relay observes the field by reference; that stays valid because store_ keeps the store
    // alive until the destructor detaches.
    relay(s.scan, &StoreBridge::scanChanged);
    relay(s.duplicates, &StoreBridge::duplicatesChanged);
    relay(s.history, &StoreBridge::historyChanged);
    relay(s.plan, &StoreBridge::planChanged);
    relay(s.scanState, &StoreBridge::scanStateChanged);
    relay(s.duplicateState, &StoreBridge::duplicateStateChanged);
    relay(s.hasScanned, &StoreBridge::hasScannedChanged);
    relay(s.isShowingSnapshot, &StoreBridge::isShowingSnapshotChanged);
    relay(s.healthScore, &StoreBridge::healthScoreChanged);
    relay(s.lastOutcome, &StoreBridge::lastOutcomeChanged);
    relay(s.lastFreedOnDisk, &StoreBridge::lastFreedOnDiskChanged);
    relay(s.screen, &StoreBridge::screenChanged);
    relay(s.searchText, &StoreBridge::searchTextChanged);
    relay(s.appearance, &StoreBridge::appearanceChanged);
    relay(s.selectedPlanItems, &StoreBridge::selectedPlanItemsChanged);
    relay(s.selectedLargeFiles, &StoreBridge::selectedLargeFilesChanged);
    relay(s.selectedTempItems, &StoreBridge::selectedTempItemsChanged);
    relay(s.selectedApps, &StoreBridge::selectedAppsChanged);
    relay(s.expandedDuplicateGroups, &StoreBridge::expandedDuplicateGroupsChanged);
    relay(s.browseSelection, &StoreBridge::browseSelectionChanged);
    relay(s.inspectorPresented, &StoreBridge::inspectorPresentedChanged);
    relay(s.ageFilter, &StoreBridge::ageFilterChanged);
    relay(s.cleanupPhase, &StoreBridge::cleanupPhaseChanged);
    relay(s.cleanupProgress, &StoreBridge::cleanupProgressChanged);
    relay(s.cleanupStage, &StoreBridge::cleanupStageChanged);
    relay(s.pendingSummary, &StoreBridge::pendingSummaryChanged);
    relay(s.finishedCleanup, &StoreBridge::finishedCleanupChanged);
    relay(s.cleanupWorking, &StoreBridge::cleanupWorkingChanged);
    relay(s.browseRemovalFailure, &StoreBridge::browseRemovalFailureChanged);
    // Every signal here is fed by exactly one field, so each has its own slot.
    relay(s.rootsReadable, &StoreBridge::rootsReadableChanged);
    // Decided once, here; with no monitor, sampleChanged and isSamplingChanged are not relayed.
    if (LiveMonitor* live = monitor()) {
        relay(live->sample(), &StoreBridge::sampleChanged);
        relay(live->isSampling(), &StoreBridge::isSamplingChanged);
    }
}

// The fields go with the store, which the bridge keeps until here.
StoreBridge::~StoreBridge() { detach(); }

}  // namespace spanwell
