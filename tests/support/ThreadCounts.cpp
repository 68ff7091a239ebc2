/*
 * Counts this process's threads by listing /proc/self/task. It polls that count every 10 ms, up to
 * 500 times, either until two readings agree or until the count reaches an expected value.
 */
#include "support/ThreadCounts.h"

#include <dirent.h>

#include <chrono>
#include <thread>

namespace spanwell::testing {

size_t threadsOfThisProcess() {
    size_t count = 0;
    // A task folder that cannot be opened counts as zero; only the dot entries are skipped.
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

size_t settledThreadCount() {
    std::thread([] {}).join();
    size_t count = threadsOfThisProcess();
    for (int look = 0; look < 500; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t again = threadsOfThisProcess();
        if (again == count) break;
        count = again;
    }
    return count;
}

bool comesToThreads(size_t expected) {
    for (int look = 0; look < 500; ++look) {
        if (threadsOfThisProcess() == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace spanwell::testing
