#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace spanwell {

// Threads of a caller's own, each running `work` once, all joined when it
// goes, so that the work may use what the caller holds (a pool's detached
// threads could still run after it is gone). Making a thread takes a few
// hundred microseconds: the first one makes the others, so that the caller,
// and the threads made so far, work meanwhile. Threads the system refuses
// are done without.
class HelperThreads {
public:
    HelperThreads(unsigned threads, std::function<void()> work);
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Whether any thread was made.
    bool any() const { return made_; }

private:
    std::function<void()> work_;
    std::vector<std::thread> others_;  // made by the first thread
    bool made_ = false;
    std::thread first_;  // last: it starts once the rest is made
};

}  // namespace spanwell
