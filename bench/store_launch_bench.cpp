// Times the launch restore of the store against a bare restore of the same
// saved scan, each in a process of its own measured the same way: from the
// fork to the process's first output (written once the restored scan is
// applied, or loaded) and the process's peak resident memory. The two run in
// turns which first; the time ratio is the median of the runs' own.
//
//   store_launch_bench WORK DRIVE [RUNS]
//     WORK   a folder with home/, data/Ostrel/snapshot.plist and
//            config/Ostrel/settings.json ("scanOnLaunch" off, so that the
//            launch stops once the saved scan is shown)
//     DRIVE  spanwell-drive
//   store_launch_bench --bare FILE   (the bare restore, run by the above)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildTiming.h"
#include "scan/SnapshotStore.h"

using bench::measure;
using bench::median;
using bench::Run;

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bare") {
        auto restored = spanwell::SnapshotStore::loadFrom(argv[2]);
        if (!restored) return 1;
        std::printf("restored %lld files\n", static_cast<long long>(restored->tree->fileCount));
        std::fflush(stdout);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: store_launch_bench WORK DRIVE [RUNS]\n");
        return 2;
    }
    const std::string work = argv[1];
    const std::string drive = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::vector<std::string> environment{"HOME=" + work + "/home", "XDG_DATA_HOME=" + work + "/data",
                                               "XDG_CONFIG_HOME=" + work + "/config", "SPANWELL_ROOT=" + work + "/root"};

    const std::string self = bench::selfPath();

    const bench::Paired paired = bench::inTurns(
        runs, [&] { return measure({self, "--bare", work + "/data/Ostrel/snapshot.plist"}, environment); },
        [&] { return measure({drive, "store", "launch"}, environment); });
    const Run b = median(paired.base);
    const Run l = median(paired.side);
    std::printf("bare restore, own process     %.3f s   peak %.1f MB   (medians of %d)\n", b.seconds, b.peakMB, runs);
    std::printf("store launch, scan applied    %.3f s   peak %.1f MB\n", l.seconds, l.peakMB);
    std::printf("ratio                         %.2f x time   %.2f x memory   (goal: 1.3 x at most; time: median of the "
                "runs' own ratios, %.2f–%.2f)\n",
                paired.ratio(), l.peakMB / b.peakMB, paired.lowest(), paired.highest());
    return 0;
}
