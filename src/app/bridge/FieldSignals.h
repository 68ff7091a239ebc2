#pragma once

#include <QMetaMethod>
#include <QObject>

#include <functional>
#include <vector>

#include "kit/Field.h"

namespace spanwell {

// Turns changes of `Field`s into Qt signals of this object, delivered in the
// event-loop turn after the change: a store operation that writes fields
// finishes before any widget hears of it, and a field written many times in
// one turn is announced once. The store's bridge derives from it, declares one
// signal per field (or group of fields) and relays each field to its signal.
//
// Signals are emitted in the order they were first relayed; a signal fed by
// several fields is emitted once per turn whichever of them changed. A slot
// that writes a field is heard in the next turn, never in the current one.
//
// The observed fields must outlive this object, or `detach()` must be called
// before they go.
class FieldSignals : public QObject {
    Q_OBJECT
public:
    explicit FieldSignals(QObject* parent = nullptr);
    ~FieldSignals() override;

    template <class T, Notify rule, class Self>
    void relay(const Field<T, rule>& field, void (Self::*signal)()) {
        static_assert(std::is_base_of_v<FieldSignals, Self>);
        size_t slot = slotFor(QMetaMethod::fromSignal(signal));
        ObserverId id = field.observe([this, slot] { markChanged(slot); });
        stops_.push_back([&field, id] { field.unobserve(id); });
    }

    // Stops observing every field; what changed already is still delivered.
    void detach();

    // Turns in which at least one signal was delivered; for tests.
    int deliveries() const { return deliveries_; }

private:
    size_t slotFor(const QMetaMethod& signal);
    void markChanged(size_t slot);
    void deliver();

    struct Relayed {
        QMetaMethod signal;
        bool changed = false;
    };
    std::vector<Relayed> relayed_;
    std::vector<std::function<void()>> stops_;
    bool scheduled_ = false;
    int deliveries_ = 0;
};

}  // namespace spanwell
