/*
 * Collects field changes as flags, one per signal, and emits the flagged signals from a single
 * queued call, so many writes in one turn become one emission per signal.
 */
#include "app/bridge/FieldSignals.h"

namespace spanwell {

FieldSignals::FieldSignals(QObject* parent) : QObject(parent) {}

FieldSignals::~FieldSignals() { detach(); }

void FieldSignals::detach() {
    // Moved out and cleared before running, so a stop that leads back into detach finds an empty
    // list, not the one being iterated.
    auto stops = std::move(stops_);
    stops_.clear();
    for (auto& stop : stops) stop();
}

size_t FieldSignals::slotFor(const QMetaMethod& signal) {
    Q_ASSERT(signal.isValid() && signal.methodType() == QMetaMethod::Signal);
    // Linear lookup: several fields relaying the same signal share one slot and so one flag.
    for (size_t i = 0; i < relayed_.size(); ++i)
        if (relayed_[i].signal == signal) return i;
    relayed_.push_back({signal, false});
    return relayed_.size() - 1;
}

void FieldSignals::markChanged(size_t slot) {
    relayed_[slot].changed = true;
    if (scheduled_) return;
    scheduled_ = true;
    // Queued: delivered from the event loop once the current job has returned.
    QMetaObject::invokeMethod(this, &FieldSignals::deliver, Qt::QueuedConnection);
}

void FieldSignals::deliver() {
    scheduled_ = false;
    std::vector<QMetaMethod> due;
    for (auto& r : relayed_) {
        if (!r.changed) continue;
        r.changed = false;
        due.push_back(r.signal);
    }
    if (due.empty()) return;
    ++deliveries_;
    for (const auto& signal : due) signal.invoke(this, Qt::DirectConnection);
}

}  // namespace spanwell
