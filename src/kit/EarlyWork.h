#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kit/Executors.h"

namespace spanwell {

// A value made once, by whichever comes first: a worker asked to make it
// early, or the thread that needs it. take() returns the value a worker has
// made, waits for the one a worker is making, or makes it itself when no
// worker has begun, so it never waits for a job that has not started (a
// busy or manual worker executor). The worker's job does nothing once the
// value was taken or is being made.
template <class T>
class EarlyWork {
public:
    using Make = std::function<T()>;

    // Hands `make` to a worker of `workers` at once.
    static std::shared_ptr<EarlyWork> start(WorkerExecutor& workers, Priority priority, Make make) {
        std::shared_ptr<EarlyWork> work(new EarlyWork(std::move(make)));
        workers.spawn(priority, [work] { work->makeUnlessBegun(); });
        return work;
    }

    // Whether the value is made (or making it threw), and not yet taken.
    bool isMade() const {
        std::lock_guard lock(mutex_);
        return state_ == State::made;
    }

    // The value (or what making it threw); once only.
    T take() {
        makeUnlessBegun();
        std::unique_lock lock(mutex_);
        made_.wait(lock, [this] { return state_ == State::made; });
        state_ = State::taken;
        if (error_) std::rethrow_exception(error_);
        T value = std::move(*value_);
        value_.reset();
        return value;
    }

private:
    enum class State { waiting, making, made, taken };

    explicit EarlyWork(Make make) : make_(std::move(make)) {}

    void makeUnlessBegun() {
        Make make;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::waiting) return;
            state_ = State::making;
            make = std::move(make_);
        }
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(make());
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            value_ = std::move(value);
            error_ = error;
            state_ = State::made;
        }
        made_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable made_;
    Make make_;
    std::optional<T> value_;
    std::exception_ptr error_;
    State state_ = State::waiting;
};

}  // namespace spanwell
