#pragma once

namespace spanwell {

// The processors the calling thread may run on, as its affinity mask says
// (narrowed by taskset or a container's CPU set; threads it starts inherit
// it), or the machine's count when the mask cannot be read. At least 1.
unsigned usableProcessors();

// How many workers a pool of threads starts: one per processor, at least one,
// at most `cap`.
constexpr unsigned workerThreadsAmong(unsigned processors, unsigned cap) {
    const unsigned most = cap > 0 ? cap : 1;
    return processors < 1 ? 1 : processors > most ? most : processors;
}

// The same for the processors this thread may use: the one rule by which every
// pool of workers (the walk, the saved-scan encoder, the duplicate hasher)
// sizes itself when nobody stated a count.
unsigned workerThreads(unsigned cap);

}  // namespace spanwell
