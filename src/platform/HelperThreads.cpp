#include "platform/HelperThreads.h"

#include <system_error>
#include <utility>

namespace spanwell {

HelperThreads::HelperThreads(unsigned threads, std::function<void()> work) : work_(std::move(work)) {
    if (threads == 0) return;
    others_.reserve(threads - 1);
    try {
        first_ = std::thread([this, threads] {
            try {
                for (unsigned i = 1; i < threads; ++i) others_.emplace_back(work_);
            } catch (const std::system_error&) {
                // No thread to spare: those made do the work.
            }
            work_();
        });
        made_ = true;
    } catch (const std::system_error&) {
        // No thread at all: the caller does the work alone.
    }
}

HelperThreads::~HelperThreads() {
    if (!first_.joinable()) return;
    first_.join();
    // The first thread is done making the others.
    for (std::thread& other : others_) other.join();
}

}  // namespace spanwell
