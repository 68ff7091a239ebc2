#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "kit/Task.h"

namespace spanwell {

// What an awaited operation gave: its value, or the error it threw.
template <class T>
struct Attempt {
    std::optional<T> value;
    std::exception_ptr error;
};

// Awaits `Inner` and hands back an Attempt instead of throwing, for task
// bodies that must look at a failure after the wait (a catch handler cannot
// co_await, and keeping the wait inside a try block spreads the handling).
template <class Inner>
class AttemptAwaiter {
    using Value = std::decay_t<decltype(std::declval<Inner&>().await_resume())>;

public:
    explicit AttemptAwaiter(Inner inner) : inner_(std::move(inner)) {}
    bool await_ready() { return inner_.await_ready(); }
    decltype(auto) await_suspend(Task::Handle handle) { return inner_.await_suspend(handle); }
    Attempt<Value> await_resume() {
        Attempt<Value> attempt;
        try {
            attempt.value.emplace(inner_.await_resume());
        } catch (...) {
            attempt.error = std::current_exception();
        }
        return attempt;
    }

private:
    Inner inner_;
};

template <class Inner>
AttemptAwaiter<Inner> attempt(Inner inner) {
    return AttemptAwaiter<Inner>(std::move(inner));
}

}  // namespace spanwell
