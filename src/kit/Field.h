#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace spanwell {

// When a field tells its observers about a write.
enum class Notify {
    onChange,    // an equal value is stored silently
    everyWrite,  // for values without a meaningful equality: every write notifies
};

using ObserverId = uint64_t;

// One observable value of a main-thread object. Observers are called
// synchronously after the value is stored; an observer may read the field,
// and may add or remove observers, during the call.
template <class T, Notify rule = Notify::onChange>
class Field {
public:
    Field() = default;
    explicit Field(T initial) : value_(std::move(initial)) {}
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        bool changed = true;
        if constexpr (rule == Notify::onChange) changed = !(value_ == value);
        value_ = std::move(value);
        if (changed) notify();
    }

    // A change made in place always notifies.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        notify();
    }

    // Observing changes nothing, so readers of a const field may observe it.
    ObserverId observe(std::function<void()> observer) const {
        observers_.push_back({++lastId_, std::move(observer)});
        return lastId_;
    }

    void unobserve(ObserverId id) const {
        std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
    }

private:
    struct Entry {
        ObserverId id;
        std::function<void()> call;
    };

    void notify() {
        // A copy, so observers may subscribe or leave while being told.
        auto entries = observers_;
        for (const auto& e : entries) e.call();
    }

    T value_{};
    mutable std::vector<Entry> observers_;
    mutable ObserverId lastId_ = 0;
};

}  // namespace spanwell
