#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "kit/Executors.h"
#include "kit/Field.h"
#include "kit/Task.h"
#include "platform/IdleTime.h"
#include "platform/PowerSupply.h"
#include "platform/Settings.h"
#include "store/OstrelStore.h"
#include "store/StorePorts.h"

namespace spanwell {

// What the scheduler reads and reports through.
struct AutomationPorts {
    // The schedule, the last scheduled scan, automatic cleaning, its threshold and thinning; never null.
    Settings* settings = nullptr;
    // The wall clock: the last scheduled scan is stored as a date.
    std::function<Date()> now;
    // Null: the user never counts as idle, so nothing starts unattended.
    std::shared_ptr<IdleTimeSource> idle;
    // Null: never on external power.
    std::shared_ptr<PowerSource> power;
    // Analytics events.
    std::function<void(const std::string& event, const EventProperties& properties)> capture;
};

// The two unattended jobs: a scheduled full scan (schedule daily or weekly)
// and an automatic cleanup when free space runs low (automatic cleaning on).
// Every five minutes on the main executor's clock (which counts suspend) it
// looks at the store, the settings, the user's idle time and the power
// supply, and asks the store to start one or both; it never scans or cleans
// by itself. Lives on the main executor.
class Automation : public std::enable_shared_from_this<Automation> {
public:
    static std::shared_ptr<Automation> create(MainExecutor& main, WorkerExecutor& workers, AutomationPorts ports);
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // Begins driving `store` (held weakly); the first checks come five
    // minutes later. Called again, the old loop is replaced.
    void start(const std::shared_ptr<OstrelStore>& store);

    // One decision each, as a wake-up makes it.
    void checkScheduledScan(OstrelStore& store);
    void checkAutoClean(OstrelStore& store);

    // When this scheduler last started a scan; kept in the settings too.
    Field<std::optional<Date>> lastScheduledScan;
    // When it last started an automatic cleanup; for this process only.
    Field<std::optional<Date>> lastAutoClean;
    // The running loop.
    Field<std::optional<TaskHandle>> timer;

private:
    Automation(MainExecutor& main, WorkerExecutor& workers, AutomationPorts ports);
    static Task loop(std::weak_ptr<Automation> automation);
    // Strictly more than two minutes without input.
    bool isUserIdle() const;
    Date now() const;

    MainExecutor& main_;
    WorkerExecutor& workers_;
    const AutomationPorts ports_;
    std::weak_ptr<OstrelStore> store_;
};

}  // namespace spanwell
