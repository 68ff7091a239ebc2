#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kit/Task.h"

namespace spanwell {

// Suspends a task on an operation that answers through a one-shot callback,
// and resumes it on the main executor with the answer. The operation may
// answer on any thread, before start() returns or later; only its first
// answer counts. The wait is not cut short by cancelling the task: the task
// checks its cancellation once it has the answer. When the operation drops
// its callback unanswered, the suspended task is freed instead of leaked.
// Build a capturing `start` as a named local before the co_await (see
// onWorker about g++ 12).
template <class T>
class CallbackAwaiter {
public:
    using Answer = std::function<void(T)>;
    using Start = std::function<void(Answer)>;

    explicit CallbackAwaiter(Start start) : start_(std::move(start)) {}
    bool await_ready() const noexcept { return false; }

    void await_suspend(Task::Handle handle) {
        // This local holds the frame until await_suspend returns, even when
        // start_ drops its callback unanswered.
        auto resumption = std::make_shared<detail::Resumption>(handle);
        MainExecutor* main = handle.promise().main;
        auto slot = slot_;
        start_([slot, resumption, main](T answer) {
            if (slot->answered.exchange(true)) return;
            slot->value.emplace(std::move(answer));
            main->post(detail::resumeJob(resumption));
        });
    }

    T await_resume() { return std::move(*slot_->value); }

private:
    struct Slot {
        std::atomic<bool> answered{false};
        std::optional<T> value;
    };

    Start start_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

template <class T>
CallbackAwaiter<T> awaitCallback(typename CallbackAwaiter<T>::Start start) {
    return CallbackAwaiter<T>(std::move(start));
}

}  // namespace spanwell
