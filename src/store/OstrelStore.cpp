/*
 * Builds the store, sends its reports through the optional output ports, and applies a finished or
 * restored scan to the observable fields. applyScan is the step that full scans and restored
 * snapshots both end in: it swaps the tree, recomputes the health score and plan, resets the
 * default selections, and for a fresh scan saves a snapshot and queues a history record.
 * recordHistory and historyTask together write those records one at a time on a worker, and each
 * write's returned list becomes `history`.
 */
#include "store/OstrelStore.h"

#include <chrono>
#include <utility>

#include "base/SaturatingMath.h"
#include "kit/Attempt.h"
#include "model/RawValueEnum.h"
#include "model/UserSettings.h"
#include "services/CleanupPlan.h"
#include "services/HealthScore.h"

namespace spanwell {

OstrelStore::OstrelStore(MainExecutor& main, WorkerExecutor& workers, std::shared_ptr<const StorePorts> ports,
                         std::shared_ptr<LiveMonitor> monitor)
    : main_(main), workers_(workers), ports_(std::move(ports)), monitor_(std::move(monitor)) {}

std::shared_ptr<OstrelStore> OstrelStore::create(MainExecutor& main, WorkerExecutor& workers, StorePorts ports,
                                                 std::shared_ptr<LiveMonitor> monitor) {
    auto shared = std::make_shared<const StorePorts>(std::move(ports));
    // The constructor is private, which std::make_shared cannot reach, so the store is built with
    // new inside a shared_ptr.
    std::shared_ptr<OstrelStore> store(new OstrelStore(main, workers, shared, std::move(monitor)));
    // The history is read synchronously while the store is created, and only when the port exists.
    if (shared->readHistory) store->history.set(shared->readHistory());
    // The field stores an equal screen silently, so this runs after real changes only.
    std::weak_ptr<OstrelStore> weak = store;
    // The observer holds the store weakly, so the store's own field does not keep it alive.
    store->screen.observe([weak] {
        if (auto owner = weak.lock())
            owner->capture("screen_viewed", {{"screen", std::string(rawValue(owner->screen.get()))}});
    });
    return store;
}

// ---- Reporting ----

void OstrelStore::capture(const std::string& event, const EventProperties& properties) const {
    // Each output port is optional; a missing one turns the call into a no-op.
    if (ports_->output.capture) ports_->output.capture(event, properties);
}

void OstrelStore::log(const std::string& body, LogLevel level, const EventProperties& attributes) const {
    if (ports_->output.log) ports_->output.log(body, level, attributes);
}

void OstrelStore::captureException(const AnalyticsError& error, const EventProperties& properties) const {
    if (ports_->output.captureException) ports_->output.captureException(error, properties);
}

void OstrelStore::console(const std::string& line) const {
    if (ports_->output.console) ports_->output.console(line);
}

std::optional<OstrelStore::TaskContext> OstrelStore::contextOf(const std::weak_ptr<OstrelStore>& store) {
    // The context carries its own shared pointer to the ports, so a worker can keep using them
    // even if the store goes away meanwhile.
    if (auto owner = store.lock()) return TaskContext{owner->ports_, &owner->main_};
    return std::nullopt;
}

Date OstrelStore::now() const { return ports_->now ? ports_->now() : Date::now(); }

SystemSample OstrelStore::latestSample() const {
    return ports_->latestSample ? ports_->latestSample() : SystemSample::zero(now());
}

// ---- Small helpers ----

bool OstrelStore::lowPriorityScanEnabled() const {
    return ports_->settings->get(setting::lowPriorityScan);
}

bool OstrelStore::isScheduledScanDue(const ScanResult& scan) const {
    const std::optional<double> interval = scheduleInterval(ports_->settings->get(setting::scanSchedule));
    // When the schedule gives no interval, a scan is never due.
    return interval && now().since(scan.fullScannedAt) >= *interval;
}

void OstrelStore::saveSnapshot(ScanResult copy) const {
    if (ports_->saveSnapshot) ports_->saveSnapshot(std::move(copy));
}

int64_t OstrelStore::elapsedMilliseconds(std::optional<Instant> since) const {
    if (!since) return 0;
    const std::chrono::duration<double, std::milli> elapsed = main_.clock().now() - *since;
    // Example: 1.5 ms elapsed rounds to 2; saturatingRound keeps the value within int64_t instead
    // of overflowing.
    return saturatingRound(elapsed.count());
}

void OstrelStore::releaseOnWorker(NodePtr tree) const {
    // A null tree or one without children is simply dropped here, on the main executor.
    if (!tree || !tree->children || tree->children->empty()) return;
    // The tree is moved into each lambda, so the background worker's reset is the only place this
    // reference is let go.
    main_.postAfter(releaseHoldOff, [&workers = workers_, tree = std::move(tree)]() mutable {
        workers.spawn(Priority::background, [tree = std::move(tree)]() mutable { tree.reset(); });
    });
}

// ---- Applying a result ----

std::optional<std::string> OstrelStore::browseSelectionFor(const NodePtr& tree) const {
    const std::optional<std::string>& selection = browseSelection.get();
    // Example: a selection "/a" that the new tree holds is kept; one it lacks is replaced by the
    // tree's id, and a null tree gives no selection.
    if (selection && nodeWithID(tree, *selection)) return selection;
    return tree ? std::optional<std::string>(tree->id) : std::nullopt;
}

void OstrelStore::applyScan(ScanResult result, bool isSnapshot) {
    // The old tree is read before the field is overwritten, so it can be released once the new
    // scan is shown.
    NodePtr replaced = scan->tree;
    scan.set(std::move(result));
    releaseOnWorker(std::move(replaced));
    const ScanResult& shown = scan.get();
    hasScanned.set(true);
    scanState.set(ScanState::idle());
    isShowingSnapshot.set(isSnapshot);
    const SystemSample sample = latestSample();
    healthScore.set(spanwell::healthScore(shown, sample));
    // The plan is built from the new scan together with the duplicate groups already found.
    plan.set(buildCleanupPlan(shown, duplicates.get(), ports_->layout, now()));

    // Every earlier selection is replaced: plan lines of safe risk and temporary items whose cost
    // is "Safe" start selected.
    std::unordered_set<UUID> safeItems;
    for (const PlanItem& item : plan.get())
        if (item.risk == CleanupRisk::safe) safeItems.insert(item.id);
    selectedPlanItems.set(std::move(safeItems));
    std::unordered_set<std::string> safeLocations;
    for (const TempItem& item : shown.temporaryItems)
        if (item.cost == "Safe") safeLocations.insert(item.name);
    selectedTempItems.set(std::move(safeLocations));
    browseSelection.set(browseSelectionFor(shown.tree));
    // A restored snapshot is not saved again, keeps its large-file and app selections, and adds no
    // history record.
    if (isSnapshot) return;

    saveSnapshot(shown);
    selectedLargeFiles.set({});
    selectedApps.set({});
    HistorySample record;
    record.date = now();
    record.freeBytes = shown.volume.free;
    record.memoryPressure = sample.memoryPressure;
    // The fraction is dropped, not rounded.
    record.swapBytes = saturatingRound(std::trunc(sample.swapUsed));
    record.healthScore = static_cast<int>(healthScore.get());
    record.cpuUsage = sample.cpuUsage;
    // Example: 1,000,000 reclaimable bytes with a sizeScale() of 0.8 are recorded as 800,000.
    record.reclaimableBytes = saturatingRound(static_cast<double>(reclaimableBytes()) * sizeScale());
    recordHistory(std::move(record));
}

void OstrelStore::recordHistory(HistorySample record) {
    // Without the port, the record is dropped and no task is started.
    if (!ports_->recordHistory) return;
    pendingHistory_.push_back(std::move(record));
    // Only one writing task runs at a time; a later record waits in the queue for it.
    if (historyWriting_) return;
    historyWriting_ = true;
    startTask(main_, workers_, historyTask(weak_from_this()));
}

// Each pass locks the store only long enough to take one record, so the store is not held during
// the write; the flag is cleared in the same step that finds the queue empty, so the next record
// starts a new task.
Task OstrelStore::historyTask(std::weak_ptr<OstrelStore> store) {
    for (;;) {
        std::shared_ptr<const StorePorts> ports;
        HistorySample record;
        {
            auto owner = store.lock();
            // When the store is gone, the records still queued go with it.
            if (!owner) co_return;
            if (owner->pendingHistory_.empty()) {
                owner->historyWriting_ = false;
                co_return;
            }
            ports = owner->ports_;
            record = std::move(owner->pendingHistory_.front());
            owner->pendingHistory_.pop_front();
        }
        // The worker gets copies of the ports pointer and the record, not the store's queue.
        const auto write = [ports, record] { return ports->recordHistory(record); };
        // A write that threw leaves `history` as it was; the records after it are still written.
        Attempt<std::vector<HistorySample>> written = co_await attempt(onWorker(Priority::utility, write));
        auto owner = store.lock();
        if (!owner) co_return;
        // A successful write replaces `history` with the list the port returned.
        if (written.value) owner->history.set(std::move(*written.value));
    }
}

int64_t OstrelStore::reclaimableBytes() const {
    // planOwnBytes is handed pointers to the plan's own items, together with the scan on show.
    std::vector<const PlanItem*> items;
    for (const PlanItem& item : plan.get()) items.push_back(&item);
    // A folder two lines would free (a cache inside another) counts once.
    int64_t total = 0;
    // saturatingAdd caps the total instead of letting it overflow.
    for (int64_t bytes : planOwnBytes(items, scan.get())) total = saturatingAdd(total, bytes);
    return total;
}

}  // namespace spanwell
