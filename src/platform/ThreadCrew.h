#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace spanwell {

// A few threads made ahead of the work they will share, for work that must
// not wait for threads to be made: a thread made while a library is being
// loaded waits until the load ends, since the loader holds the lock that
// guards each new thread's thread-local storage (tens of milliseconds for the
// window's libraries, which load while the saved scan is read).
class ThreadCrew {
public:
    // Makes up to `threads` threads, which wait for work; fewer when the
    // system gives no more (the work then runs on fewer threads).
    explicit ThreadCrew(unsigned threads);
    // Ends the threads once they are done with the work they hold.
    ~ThreadCrew();
    ThreadCrew(const ThreadCrew&) = delete;
    ThreadCrew& operator=(const ThreadCrew&) = delete;

    // The threads made.
    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

    // Runs job(part) once for every part in [0, parts), on the crew's threads
    // and the calling one, and returns once every part has run. `job` must not
    // throw. One run at a time.
    void run(size_t parts, const std::function<void(size_t)>& job);

private:
    void serve();
    // Takes the next part of the run under way and runs it; false when none is left.
    bool runNext(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    const std::function<void(size_t)>* job_ = nullptr;
    size_t parts_ = 0;
    size_t next_ = 0;
    size_t running_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;  // last: they start once the rest is made
};

}  // namespace spanwell
