#include "kit/WorkerThreads.h"

#include <sched.h>

#include <thread>

namespace spanwell {

unsigned usableProcessors() {
    // A fixed-size mask: on a machine of more processors than it holds the
    // call fails, and the machine's count stands.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

unsigned workerThreads(unsigned cap) { return workerThreadsAmong(usableProcessors(), cap); }

}  // namespace spanwell
