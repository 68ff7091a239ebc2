#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spanwell {

// Flags of one change-history event.
namespace ChangeFlags {
inline constexpr uint32_t mustScanSubDirs = 0x01;
inline constexpr uint32_t userDropped = 0x02;
inline constexpr uint32_t kernelDropped = 0x04;
inline constexpr uint32_t eventIdsWrapped = 0x08;
inline constexpr uint32_t historyDone = 0x10;
inline constexpr uint32_t rootChanged = 0x20;
inline constexpr uint32_t mount = 0x40;
inline constexpr uint32_t unmount = 0x80;
// Any of these makes a replay untrustworthy.
inline constexpr uint32_t untrustworthy = mustScanSubDirs | userDropped | kernelDropped | mount | unmount;
}  // namespace ChangeFlags

// The operating system's record of the folders that changed since an event id.
// A replay delivers batches of events (folder paths and flag words, one flag
// word per event; a path list may be shorter) on one serial thread of the
// source's own, and ends with an event flagged historyDone.
class ChangeHistorySource {
public:
    using Batch = std::function<void(size_t count, const std::vector<std::string>& paths,
                                     const std::vector<uint32_t>& flags)>;

    virtual ~ChangeHistorySource() = default;

    // The id of the latest event; 0 when the system keeps no history.
    virtual uint64_t currentEventId() = 0;
    // Starts replaying the changes below `paths` since `sinceId`. False when
    // the replay cannot be created or started; nothing is delivered then.
    virtual bool start(const std::vector<std::string>& paths, uint64_t sinceId, Batch deliver) = 0;
    // Ends the replay; no batch is delivered after it returns. May be called
    // from inside a delivery.
    virtual void stop() = 0;
};

// Runs `fire` once, `delay` from now, on a thread of its own.
using ReplayTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;
ReplayTimer threadTimer();

// Linux keeps no persistent change history an ordinary user can replay: the
// id is 0 and no replay starts, so every refresh falls back to a full scan.
class LinuxChangeHistory final : public ChangeHistorySource {
public:
    uint64_t currentEventId() override { return 0; }
    bool start(const std::vector<std::string>&, uint64_t, Batch) override { return false; }
    void stop() override {}
};

// The history of this system.
std::shared_ptr<ChangeHistorySource> systemChangeHistory();

}  // namespace spanwell
