#include "store/Automation.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "base/SaturatingMath.h"
#include "model/UserSettings.h"

namespace spanwell {

namespace {

using namespace std::chrono_literals;

constexpr auto wakeInterval = 300s;
constexpr auto idleAfter = 120s;
constexpr double autoCleanInterval = 3'600;

}  // namespace

Automation::Automation(MainExecutor& main, WorkerExecutor& workers, AutomationPorts ports)
    : main_(main), workers_(workers), ports_(std::move(ports)) {}

std::shared_ptr<Automation> Automation::create(MainExecutor& main, WorkerExecutor& workers, AutomationPorts ports) {
    return std::shared_ptr<Automation>(new Automation(main, workers, std::move(ports)));
}

void Automation::start(const std::shared_ptr<OstrelStore>& store) {
    store_ = store;
    lastScheduledScan.set(ports_.settings->get(setting::lastScheduledScan));
    if (timer.get()) timer->value().cancel();
    timer.set(startTask(main_, workers_, loop(weak_from_this())));
}

Task Automation::loop(std::weak_ptr<Automation> automation) {
    const TaskHandle self = co_await thisTask();
    while (!self.isCancelled()) {
        try {
            co_await sleepFor(wakeInterval);
        } catch (const CancellationError&) {
            // A sleep cut short ends the loop through its condition.
        }
        auto owner = automation.lock();
        if (!owner || self.isCancelled()) co_return;
        // The scan state is read once: a scan started by the first check
        // does not keep the second from running.
        auto store = owner->store_.lock();
        if (!store || store->scanState->isRunning()) continue;
        owner->checkScheduledScan(*store);
        owner->checkAutoClean(*store);
    }
}

void Automation::checkScheduledScan(OstrelStore& store) {
    const std::optional<double> interval = scheduleInterval(ports_.settings->get(setting::scanSchedule));
    if (!interval) return;
    const Date current = now();
    // Counted from the last scan this scheduler started, not from the user's scans.
    const Date last = lastScheduledScan.get().value_or(Date::distantPast());
    if (current.since(last) < *interval || !isUserIdle()) return;
    lastScheduledScan.set(current);
    ports_.settings->put(setting::lastScheduledScan, current);
    store.startFullScan();
}

void Automation::checkAutoClean(OstrelStore& store) {
    if (!ports_.settings->get(setting::autoClean)) return;
    if (!store.hasScanned.get()) return;
    const double threshold = ports_.settings->get(setting::autoCleanThresholdGB);
    const double freeGB = static_cast<double>(store.scan->volume.free) / 1'000'000'000.0;
    if (!(freeGB < threshold)) return;
    const Date current = now();
    if (current.since(lastAutoClean.get().value_or(Date::distantPast())) <= autoCleanInterval) return;
    if (!isUserIdle()) return;
    if (!ports_.power || !ports_.power->isOnExternalPower()) return;
    // The hourly slot is used, and the event sent, only by a cleanup that
    // starts: not while an earlier cleaner is still at work, nor when the
    // plan has nothing safe to clean.
    const bool thinSnapshots = ports_.settings->get(setting::thinSnapshots);
    if (!store.canStartAutoClean(thinSnapshots)) return;
    lastAutoClean.set(current);
    if (ports_.capture)
        ports_.capture("auto_clean_triggered", {{"free_gb", saturatingRound(freeGB)},
                                                {"threshold_gb", saturatingRound(std::trunc(threshold))}});
    store.runAutoClean(thinSnapshots);
}

bool Automation::isUserIdle() const { return ports_.idle && ports_.idle->idleTime() > idleAfter; }

Date Automation::now() const { return ports_.now ? ports_.now() : Date::now(); }

}  // namespace spanwell
