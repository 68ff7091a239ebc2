// Times a program in a process of its own: from the fork to its first output,
// and its peak resident memory. Shared by the launch benchmarks.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0;  // fork to first output
    double peakMB = 0;   // maximum resident set
};

// What a program run by run() printed and how it ended.
struct Finished {
    std::string output;
    double firstOutputSeconds = 0;  // fork to first output; 0 when it printed nothing
    bool succeeded = false;         // exited with status 0
    double peakMB = 0;              // maximum resident set
};

// Runs `argv` with `environment` added, its output into a pipe, and waits for it.
inline Finished run(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    Finished finished;
    int fds[2];
    if (pipe(fds) != 0) return finished;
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
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        if (finished.output.empty())
            finished.firstOutputSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finished.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    finished.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    finished.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    return finished;
}

// Runs `argv` with `environment` added; exits the benchmark when the program
// fails or writes nothing.
inline Run measure(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    const Finished finished = run(argv, environment);
    if (!finished.succeeded || finished.output.empty()) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {finished.firstOutputSeconds, finished.peakMB};
}

// The median of some values (with an even count, the upper of the two middle
// ones); 0 for none.
inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time and the median peak of several runs, each taken on its
// own (with an even count, the upper of the two middle values).
inline Run median(const std::vector<Run>& runs) {
    std::vector<double> seconds, peaks;
    for (const Run& r : runs) {
        seconds.push_back(r.seconds);
        peaks.push_back(r.peakMB);
    }
    return Run{medianOf(std::move(seconds)), medianOf(std::move(peaks))};
}

// A side measured against a base, run after run.
struct Paired {
    std::vector<Run> base, side;
    std::vector<double> ratios;  // each run's side time over its base time

    double ratio() const { return medianOf(ratios); }
    double lowest() const { return *std::min_element(ratios.begin(), ratios.end()); }
    double highest() const { return *std::max_element(ratios.begin(), ratios.end()); }
    // The ratio a quarter of the way up the sorted ratios, and three quarters:
    // the middle half of the runs lies between.
    double lowerQuartile() const { return quantile(1, 4); }
    double upperQuartile() const { return quantile(3, 4); }

private:
    double quantile(size_t part, size_t parts) const {
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        return sorted[(sorted.size() - 1) * part / parts];
    }
};

// Runs `base` and `side` `runs` times each, in turns which first, so that
// neither always meets what the other left behind (a large process's memory
// still being returned, a cache the other warmed).
template <class Base, class Side>
Paired inTurns(int runs, Base base, Side side) {
    Paired out;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            out.base.push_back(base());
            out.side.push_back(side());
        } else {
            out.side.push_back(side());
            out.base.push_back(base());
        }
        out.ratios.push_back(out.side.back().seconds / out.base.back().seconds);
    }
    return out;
}

// This program's own path, for running itself in another mode.
inline std::string selfPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) std::exit(2);
    self[length] = '\0';
    return self;
}

}  // namespace bench
