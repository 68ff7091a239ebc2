/*
 * Replays the change history once and answers exactly once. collectChanges makes a Collector that
 * owns itself through self_, starts the source with a callback holding only a weak pointer, and
 * may arm a timer that answers MustRescan. receive gathers paths under lock_ until an event
 * flagged historyDone arrives. finish then stops the source if it was started, calls the
 * continuation, and drops self_.
 */
#include "scan/ChangeWatcher.h"

#include <utility>

namespace spanwell::ChangeWatcher {

Collector::Collector(Continuation continuation, std::shared_ptr<ChangeHistorySource> source)
    : continuation_(std::move(continuation)), source_(std::move(source)) {}

void Collector::receive(size_t count, const std::vector<std::string>& paths, const std::vector<uint32_t>& flags) {
    bool historyComplete = false;
    bool mustRescan = false;
    std::set<std::string> collected;
    {
        std::lock_guard guard(lock_);
        // Using the smaller of count and flags.size() keeps the loop inside flags; an event with
        // no matching path adds no path.
        const size_t events = std::min(count, flags.size());
        for (size_t i = 0; i < events; ++i) {
            if (flags[i] & ChangeFlags::untrustworthy) mustRescan_ = true;
            if (flags[i] & ChangeFlags::historyDone) historyComplete = true;
            else if (i < paths.size()) paths_.insert(paths[i]);
        }
        // The results are copied under the lock and answered after it is released. An
        // untrustworthy flag in any earlier batch still forces MustRescan.
        if (historyComplete) {
            mustRescan = mustRescan_;
            collected = paths_;
        }
    }
    if (!historyComplete) return;
    if (mustRescan) finish(MustRescan{});
    else finish(Changed{std::move(collected), source_->currentEventId()});
}

void Collector::finish(Changes answer) {
    bool stopSource = false;
    {
        std::lock_guard guard(lock_);
        if (finished_) return;
        finished_ = true;
        stopSource = started_;
    }
    // Outside the lock: a source may wait for a delivery that is taking the lock.
    if (stopSource) source_->stop();
    if (continuation_) continuation_(std::move(answer));
    continuation_ = nullptr;
    // Moved into a local so that the collector's own reference is released only when this call
    // returns.
    std::shared_ptr<Collector> release = std::move(self_);
}

void collectChanges(Continuation continuation, const std::vector<std::string>& watchedPaths, uint64_t sinceId,
                    std::shared_ptr<ChangeHistorySource> source, const ReplayTimer& timer) {
    if (!source) {
        continuation(MustRescan{});
        return;
    }
    auto collector = std::make_shared<Collector>(std::move(continuation), source);
    collector->self_ = collector;
    // The delivery keeps only a weak reference, so a batch arriving after the collector has been
    // freed is ignored.
    std::weak_ptr<Collector> weak = collector;
    auto deliver = [weak](size_t count, const std::vector<std::string>& paths, const std::vector<uint32_t>& flags) {
        if (auto alive = weak.lock()) alive->receive(count, paths, flags);
    };
    {
        // Marked first, so that an answer given during start() still stops the source.
        std::lock_guard guard(collector->lock_);
        collector->started_ = true;
    }
    if (!source->start(watchedPaths, sinceId, deliver)) {
        {
            std::lock_guard guard(collector->lock_);
            // Cleared before finish, so a source that failed to start is not stopped.
            collector->started_ = false;
        }
        collector->finish(MustRescan{});
        return;
    }
    if (timer) timer(replayTimeLimit, [collector] { collector->finish(MustRescan{}); });
}

}  // namespace spanwell::ChangeWatcher
