// Bytes of SHA-256 per second of this thread's processor time, over 1 MiB
// buffers: the crypto library's one stream, the SHA-instruction code's one
// stream, and two to four of its streams fed together (counting every
// stream's bytes).
// Processor time, not wall time, so that other work on the machine
// disturbs the figures little. Prints the median of the rounds.
//
//   sha_lanes_bench [MEBIBYTES PER ROUND] [ROUNDS]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "services/Sha256Lanes.h"

using namespace spanwell;

namespace {

constexpr size_t bufferBytes = 1 << 20;

double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

volatile unsigned char sink = 0;  // keeps the digests from being optimised away

double report(const char* name, int rounds, size_t bytesPerRound, const std::function<void()>& round) {
    std::vector<double> rates;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadSeconds();
        round();
        rates.push_back(static_cast<double>(bytesPerRound) / (threadSeconds() - start) / 1e9);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("%-40s %6.2f GB per processor second (%.2f-%.2f)\n", name, median, rates.front(), rates.back());
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t buffers = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::vector<unsigned char> first(bufferBytes), second(bufferBytes);
    for (size_t i = 0; i < bufferBytes; ++i) {
        first[i] = static_cast<unsigned char>(i * 131 + 7);
        second[i] = static_cast<unsigned char>(i * 137 + 3);
    }
    const size_t bytes = buffers * bufferBytes;

    const double library = report("library, one stream", rounds, bytes, [&] {
        Sha256Stream stream(Sha256Engine::library);
        for (size_t i = 0; i < buffers; ++i) stream.update(first.data(), bufferBytes);
        sink = sink + stream.final()[0];
    });
    if (!haveSha256Instructions()) {
        std::printf("no SHA instructions on this processor\n");
        return 0;
    }
    const double one = report("SHA instructions, one stream", rounds, bytes, [&] {
        Sha256Stream stream(Sha256Engine::shaInstructions);
        for (size_t i = 0; i < buffers; ++i) stream.update(first.data(), bufferBytes);
        sink = sink + stream.final()[0];
    });
    // Two to four streams fed together, over buffers of their own.
    std::vector<std::vector<unsigned char>> buffersOf(Sha256Stream::maxTogether);
    for (size_t lane = 0; lane < buffersOf.size(); ++lane) {
        buffersOf[lane].resize(bufferBytes);
        for (size_t i = 0; i < bufferBytes; ++i) buffersOf[lane][i] = static_cast<unsigned char>(i * (131 + 2 * lane) + lane);
    }
    for (size_t streams = 2; streams <= Sha256Stream::maxTogether; ++streams) {
        const std::string name = "SHA instructions, " + std::to_string(streams) + " streams together";
        const double rate = report(name.c_str(), rounds, streams * bytes, [&] {
            std::vector<Sha256Stream> all(streams, Sha256Stream(Sha256Engine::shaInstructions));
            Sha256Stream::Feed feeds[Sha256Stream::maxTogether];
            for (size_t lane = 0; lane < streams; ++lane) feeds[lane] = {&all[lane], buffersOf[lane].data()};
            for (size_t i = 0; i < buffers; ++i) Sha256Stream::updateTogether(feeds, streams, bufferBytes);
            for (Sha256Stream& stream : all) sink = sink + stream.final()[0];
        });
        std::printf("%zu streams together: %.2fx the library's stream, %.2fx one stream\n", streams, rate / library,
                    rate / one);
    }
    return 0;
}
