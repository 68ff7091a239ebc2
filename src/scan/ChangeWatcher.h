#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/ChangeJournal.h"

namespace spanwell {

// Replays the change history once: which folders below the scan roots changed
// since a saved scan's event id, or that the scan must be redone.
namespace ChangeWatcher {

struct Changed {
    std::set<std::string> paths;  // folders as the history names them, maybe ending in "/"
    uint64_t newEventId = 0;

    friend bool operator==(const Changed&, const Changed&) = default;
};
struct MustRescan {
    friend bool operator==(const MustRescan&, const MustRescan&) = default;
};
using Changes = std::variant<Changed, MustRescan>;

using Continuation = std::function<void(Changes)>;

// How long a replay may take before it counts as incomplete.
inline constexpr std::chrono::milliseconds replayTimeLimit{12'000};

// One replay in progress. It keeps itself alive until it has answered, and
// the pending timeout keeps it until that has fired.
class Collector : public std::enable_shared_from_this<Collector> {
public:
    Collector(Continuation continuation, std::shared_ptr<ChangeHistorySource> source);

    // One batch of events: `count` events, their paths and flag words.
    void receive(size_t count, const std::vector<std::string>& paths, const std::vector<uint32_t>& flags);
    // Gives the answer; every call after the first does nothing.
    void finish(Changes answer);

private:
    friend void collectChanges(Continuation, const std::vector<std::string>&, uint64_t,
                               std::shared_ptr<ChangeHistorySource>, const ReplayTimer&);

    std::mutex lock_;
    bool finished_ = false;
    std::set<std::string> paths_;
    bool mustRescan_ = false;
    bool started_ = false;  // the source is running and must be stopped
    Continuation continuation_;
    std::shared_ptr<ChangeHistorySource> source_;
    std::shared_ptr<Collector> self_;  // dropped once the answer is given
};

// Replays the changes below `watchedPaths` since `sinceId` and calls
// `continuation` exactly once, possibly before returning: with the changed
// folders and the id to store next, or MustRescan when the replay cannot
// start, reports dropped, must-scan, mount or unmount events, or is not
// complete within replayTimeLimit.
void collectChanges(Continuation continuation, const std::vector<std::string>& watchedPaths, uint64_t sinceId,
                    std::shared_ptr<ChangeHistorySource> source = systemChangeHistory(),
                    const ReplayTimer& timer = threadTimer());

}  // namespace ChangeWatcher

}  // namespace spanwell
