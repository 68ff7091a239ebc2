#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Cancellation.h"
#include "kit/Executors.h"

namespace spanwell {

struct TaskState {
    std::stop_source stop;
    std::atomic<bool> finished{false};
};

// Names one started task. Two handles are equal when they name the same task.
class TaskHandle {
public:
    explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

    void cancel() const { state_->stop.request_stop(); }
    bool isCancelled() const { return state_->stop.stop_requested(); }
    // The body returned, threw, or was dropped with its executor.
    bool isFinished() const { return state_->finished.load(); }
    std::stop_token stopToken() const { return state_->stop.get_token(); }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state_ == b.state_; }

private:
    std::shared_ptr<TaskState> state_;
};

// The body of a main-thread task: a coroutine returning Task. Write it as a
// function taking its arguments by value (a capturing lambda's captures would
// not outlive the call), then hand the result to startTask. Inside it:
// `co_await sleepFor(d)`, `co_await onWorker(priority, fn)`, `co_await thisTask()`.
class Task {
public:
    struct promise_type {
        std::shared_ptr<TaskState> state = std::make_shared<TaskState>();
        MainExecutor* main = nullptr;
        WorkerExecutor* workers = nullptr;

        ~promise_type() { state->finished = true; }
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        // A task yields nothing and cannot fail: cancellation, or any error, just ends it.
        void unhandled_exception() {}
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();  // never started
    }

private:
    explicit Task(Handle handle) : handle_(handle) {}
    friend TaskHandle startTask(MainExecutor&, WorkerExecutor&, Task);
    Handle handle_;
};

// Starts `task` on the main executor: its body begins in a job of its own,
// after the caller's current job, and every step between awaits runs there.
TaskHandle startTask(MainExecutor& main, WorkerExecutor& workers, Task task);

namespace detail {

// Shared by the jobs that may resume one suspended task: the first resumes
// it; if every job is dropped unrun (its executor went away), the task's
// frame is freed instead of leaked.
class Resumption {
public:
    explicit Resumption(std::coroutine_handle<> handle) : handle_(handle) {}
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;
    ~Resumption() {
        if (!used_.load()) handle_.destroy();
    }
    void resume() {
        if (!used_.exchange(true)) handle_.resume();
    }

private:
    std::coroutine_handle<> handle_;
    std::atomic<bool> used_{false};
};

Job resumeJob(std::shared_ptr<Resumption> resumption);

}  // namespace detail

class SleepAwaiter {
public:
    explicit SleepAwaiter(Duration duration) : duration_(duration) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle handle);
    // Throws CancellationError when the task was cancelled before or during the sleep.
    void await_resume();

private:
    Duration duration_;
    std::stop_token token_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

// Suspends the task for `duration` on the main executor's clock. Ends early,
// throwing CancellationError, when the task is cancelled.
inline SleepAwaiter sleepFor(Duration duration) { return SleepAwaiter(duration); }

// Gives the running task its own handle, without suspending.
class ThisTaskAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle handle) {
        state_ = handle.promise().state;
        return false;
    }
    TaskHandle await_resume() { return TaskHandle(state_); }

private:
    std::shared_ptr<TaskState> state_;
};

inline ThisTaskAwaiter thisTask() { return {}; }

// Runs `work` on a worker at `priority` and resumes the task on the main
// executor with its value (or its exception). `work` may take the task's
// stop token, so that cancelling the task also cancels the work; the task
// waits for the work either way. Build a capturing `work` as a named local
// before the co_await: g++ 12 destroys a lambda temporary written inside a
// co_await expression twice (its captures are freed twice).
template <class Work>
class WorkerAwaiter {
    static constexpr bool takesToken = std::is_invocable_v<Work&, std::stop_token>;
    using Raw = typename std::conditional_t<takesToken, std::invoke_result<Work&, std::stop_token>, std::invoke_result<Work&>>::type;
    using Value = std::conditional_t<std::is_void_v<Raw>, std::monostate, Raw>;

    struct Slot {
        std::optional<Value> value;
        std::exception_ptr error;
    };

public:
    WorkerAwaiter(Priority priority, Work work) : priority_(priority), work_(std::move(work)) {}
    bool await_ready() const noexcept { return false; }

    void await_suspend(Task::Handle handle) {
        auto& promise = handle.promise();
        auto resumption = std::make_shared<detail::Resumption>(handle);
        MainExecutor* main = promise.main;
        promise.workers->spawn(priority_, [work = std::move(work_), slot = slot_, resumption, main,
                                           token = promise.state->stop.get_token()]() mutable {
            try {
                if constexpr (std::is_void_v<Raw>) {
                    if constexpr (takesToken) work(token);
                    else work();
                    slot->value.emplace();
                } else if constexpr (takesToken) {
                    slot->value.emplace(work(token));
                } else {
                    slot->value.emplace(work());
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
            main->post(detail::resumeJob(std::move(resumption)));
        });
    }

    Raw await_resume() {
        if (slot_->error) std::rethrow_exception(slot_->error);
        if constexpr (!std::is_void_v<Raw>) return std::move(*slot_->value);
    }

private:
    Priority priority_;
    Work work_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

template <class Work>
WorkerAwaiter<std::decay_t<Work>> onWorker(Priority priority, Work&& work) {
    return WorkerAwaiter<std::decay_t<Work>>(priority, std::forward<Work>(work));
}

}  // namespace spanwell
