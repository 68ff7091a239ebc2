#pragma once

// A sink of binary property lists that stores chunks at their offsets, from
// any thread, as a file written in parts does, and notes which threads wrote.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "platform/BinaryPlistWriter.h"

namespace spanwell::testing {

class OffsetSink final : public bplist::Sink {
public:
    // Refuses every chunk that a thread other than the one that made the
    // sink hands it.
    bool refuseOtherThreads = false;
    // Refuses every chunk that reaches past this offset, whichever thread
    // hands it.
    std::optional<uint64_t> refuseFrom;

    bool write(std::span<const uint8_t>) override {
        std::lock_guard lock(mutex_);
        writtenInOrder_ = true;
        return false;
    }
    bool writesAtOffsets() const override { return true; }
    bool writeAt(uint64_t offset, std::span<const uint8_t> chunk) override {
        std::lock_guard lock(mutex_);
        const bool other = std::this_thread::get_id() != owner_;
        if ((other && refuseOtherThreads) || (refuseFrom && offset + chunk.size() > *refuseFrom)) {
            if (other) ++refusedFromOtherThreads_;
            return false;
        }
        if (other && !chunk.empty()) ++fromOtherThreads_;
        if (bytes_.size() < offset + chunk.size()) bytes_.resize(offset + chunk.size());
        std::copy(chunk.begin(), chunk.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

    std::vector<uint8_t> bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    // Chunks stored for other threads than the sink's maker.
    size_t fromOtherThreads() {
        std::lock_guard lock(mutex_);
        return fromOtherThreads_;
    }
    // Chunks refused that other threads than the sink's maker handed it.
    size_t refusedFromOtherThreads() {
        std::lock_guard lock(mutex_);
        return refusedFromOtherThreads_;
    }
    // Whether the in-order write() was used, which a writer of such a sink never does.
    bool writtenInOrder() {
        std::lock_guard lock(mutex_);
        return writtenInOrder_;
    }

private:
    std::mutex mutex_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::vector<uint8_t> bytes_;
    size_t fromOtherThreads_ = 0;
    size_t refusedFromOtherThreads_ = 0;
    bool writtenInOrder_ = false;
};

}  // namespace spanwell::testing
