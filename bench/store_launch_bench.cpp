// Times the launch restore of the store against a bare restore of the same
// saved scan, each in a process of its own measured the same way: from the
// fork to the process's first output (written once the restored scan is
// applied, or loaded) and the process's peak resident memory.
//
//   store_launch_bench WORK DRIVE [RUNS]
//     WORK   a folder with home/, data/Ostrel/snapshot.plist and
//            config/Ostrel/settings.json ("scanOnLaunch" off, so that the
//            launch stops once the saved scan is shown)
//     DRIVE  spanwell-drive
//   store_launch_bench --bare FILE   (the bare restore, run by the above)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/SnapshotStore.h"

namespace {

struct Run {
    double seconds = 0;   // fork to first output
    double peakMB = 0;    // maximum resident set
};

// Runs `argv` with `environment` added, its output into a pipe.
Run measure(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    Run run;
    char buffer[4096];
    bool first = true;
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        if (first) run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        first = false;
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || first) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    return run;
}

Run best(const std::vector<Run>& runs) {
    Run out = runs.front();
    for (const Run& r : runs) {
        out.seconds = std::min(out.seconds, r.seconds);
        out.peakMB = std::min(out.peakMB, r.peakMB);
    }
    return out;
}

}  // namespace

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

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    self[length] = '\0';

    std::vector<Run> bare, launch;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(measure({self, "--bare", work + "/data/Ostrel/snapshot.plist"}, environment));
        launch.push_back(measure({drive, "store", "launch"}, environment));
    }
    const Run b = best(bare);
    const Run l = best(launch);
    std::printf("bare restore, own process     %.3f s   peak %.1f MB   (best of %d)\n", b.seconds, b.peakMB, runs);
    std::printf("store launch, scan applied    %.3f s   peak %.1f MB\n", l.seconds, l.peakMB);
    std::printf("ratio                         %.2f x time   %.2f x memory   (goal: 1.3 x at most)\n",
                l.seconds / b.seconds, l.peakMB / b.peakMB);
    return 0;
}
