#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "kit/Executors.h"

namespace spanwell {

// An unbounded stream of values from a worker to one reader on the main
// executor. send() never blocks and never drops a value: each value becomes a
// job of its own, so values reach the reader in the order they were sent,
// and before anything the sender posts after them. Once the stream is
// stopped, or the stop token it was opened with is triggered, the values not
// yet read are dropped, and so is everything sent later.
template <class T>
class MainStream : public std::enable_shared_from_this<MainStream<T>> {
public:
    using Reader = std::function<void(T)>;

    // Open on the main executor.
    static std::shared_ptr<MainStream> open(MainExecutor& main, std::stop_token stop, Reader reader) {
        return std::shared_ptr<MainStream>(new MainStream(main, std::move(stop), std::move(reader)));
    }

    // Safe from any thread.
    void send(T value) {
        main_.post([self = this->shared_from_this(), value = std::move(value)]() mutable {
            if (self->isOpen()) self->reader_(std::move(value));
        });
    }

    // The sending end as a plain callback, for engine calls that report through one.
    std::function<void(const T&)> sender() {
        return [self = this->shared_from_this()](const T& value) { self->send(value); };
    }

    // Main executor only.
    void stop() { stopped_ = true; }
    bool isOpen() const { return !stopped_ && !stop_.stop_requested(); }

private:
    MainStream(MainExecutor& main, std::stop_token stop, Reader reader)
        : main_(main), stop_(std::move(stop)), reader_(std::move(reader)) {}

    MainExecutor& main_;
    std::stop_token stop_;
    Reader reader_;
    bool stopped_ = false;
};

}  // namespace spanwell
