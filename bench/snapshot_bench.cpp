// Saves a synthetic scan whose tree has about a million nodes, then restores
// it in fresh processes, as a launch does, and prints the median times, the
// tree's memory and the peak memory a restore needs beyond the tree it makes.
//
//   snapshot_bench [NODES] [RUNS]
//   snapshot_bench NODES FILE [RUNS]
//
// The scan is saved to FILE, else in a new folder in $TMPDIR (else /tmp).
// The file, and the folder made for it, are removed however the benchmark
// ends (an error, an interrupt or a termination included), unless KEEP is set
// in the environment (and is not 0): the file then stays, for the launch
// benchmarks to read.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scan/SnapshotStore.h"

using namespace spanwell;

namespace {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS", ...).
long long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
    return -1;
}

// Starts a new peak: VmHWM falls back to the current resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const char* const names[] = {"Documents", "src",       "node_modules", "build",   "project-042", "Photos",
                             "lib",       "assets",    "cache",        "v1.2.3",  "tests",       "résumé",
                             "include",   "fixtures",  "data",         "Archive", "tmp",         "modules"};

// Folders in breadth-first layers of ten children each, so paths look like a
// home folder's: six or seven levels of short names.
NodePtr makeTree(size_t target) {
    struct Pending {
        std::shared_ptr<DirectoryNode> node;
        int depth;
    };
    auto root = std::make_shared<DirectoryNode>();
    root->id = "/home/user";
    root->name = "user";
    std::vector<Pending> layer{{root, 0}};
    size_t made = 1;
    unsigned seed = 12345;
    while (made < target && !layer.empty()) {
        std::vector<Pending> next;
        for (auto& p : layer) {
            p.node->children.emplace();
            for (int i = 0; i < 10 && made < target; ++i, ++made) {
                seed = seed * 1103515245 + 12345;
                auto child = std::make_shared<DirectoryNode>();
                child->name = std::string(names[seed % std::size(names)]) + "-" + std::to_string(i);
                child->id = std::string(p.node->id) + "/" + std::string(child->name);
                child->bytes = static_cast<int64_t>(4096) * (1 + seed % 5000);
                child->fileCount = 1 + seed % 300;
                if (seed % 7 != 0) child->modified = Date{6e8 + static_cast<double>(seed % 200'000'000)};
                p.node->children->push_back(child);
                next.push_back({child, p.depth + 1});
            }
        }
        layer = std::move(next);
    }
    return root;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RestoreFigures {
    double seconds = 0;
    long long peak = 0;  // over the process before the restore
    long long tree = 0;  // what stays once the restore is done
    size_t hash = 0;
};

// The child's side: one restore in a process that has done nothing else.
int restoreOnce(const char* path) {
    malloc_trim(0);
    resetPeak();
    long long before = statusBytes("VmRSS");
    auto start = std::chrono::steady_clock::now();
    auto restored = SnapshotStore::loadFrom(path);
    double seconds = secondsSince(start);
    long long peak = statusBytes("VmHWM") - before;
    if (!restored) return 1;
    malloc_trim(0);
    long long tree = statusBytes("VmRSS") - before;
    std::printf("%.6f %lld %lld %zu\n", seconds, peak, tree, hashValue(*restored->tree));
    return 0;
}

// The child's side of the floor: how long this machine takes to hand a fresh
// process `bytes` of memory (each page written once), which a restore cannot
// beat since the tree itself takes that much.
int touchOnce(const char* bytesText) {
    size_t bytes = std::strtoull(bytesText, nullptr, 10);
    auto start = std::chrono::steady_clock::now();
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    for (size_t i = 0; i < bytes; i += 4096) static_cast<volatile char*>(memory)[i] = 1;
    std::printf("%.6f 0 0 0\n", secondsSince(start));
    return 0;
}

// Runs this program again as a fresh process with `mode` ("--restore" or
// "--touch") and `argument`, and reads the figures it prints.
bool runChild(const char* mode, const std::string& argument, RestoreFigures& out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl("/proc/self/exe", "snapshot_bench", mode, argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str(), "%lf %lld %lld %zu", &out.seconds, &out.peak, &out.tree, &out.hash) == 4;
}

// What the benchmark leaves on the disk: the saved file and, when the
// benchmark made it, its folder. Both are removed with async-signal-safe
// calls only, so that a handler of SIGINT or SIGTERM can do it too; the save
// runs with those signals held back, so that no half-written temporary file
// is ever left beside the file.
char filePath[4096];
char folderPath[4096];

void removeWhatWasWritten() {
    if (filePath[0]) unlink(filePath);
    if (folderPath[0]) rmdir(folderPath);
}

void removeAndDie(int signal) {
    removeWhatWasWritten();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals) sigaddset(&set, s);
    return set;
}

// Removes the file at every exit of main, unless it is to be kept.
struct RemoveAtExit {
    bool keep;
    ~RemoveAtExit() {
        if (!keep) removeWhatWasWritten();
    }
};

bool isCount(const char* text) {
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

bool keepRequested() {
    const char* keep = std::getenv("KEEP");
    return keep && *keep && std::strcmp(keep, "0") != 0;
}

int benchmark(size_t nodes, const char* file, int runs, bool keep) {
    std::string path;
    if (file) {
        path = file;
    } else {
        const char* base = std::getenv("TMPDIR");
        std::string folderTemplate = std::string(base && *base ? base : "/tmp") + "/spanwell-snapshot-bench-XXXXXX";
        if (!mkdtemp(folderTemplate.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        if (folderTemplate.size() + 32 > sizeof folderPath) {
            rmdir(folderTemplate.c_str());
            std::fprintf(stderr, "TMPDIR is too long\n");
            return 1;
        }
        std::strcpy(folderPath, folderTemplate.c_str());
        path = folderTemplate + "/snapshot.plist";
    }
    if (path.size() >= sizeof filePath) {
        std::fprintf(stderr, "the file's path is too long\n");
        return 1;
    }
    std::strcpy(filePath, path.c_str());

    const sigset_t ending = endingSignalSet();
    if (!keep)
        for (int s : endingSignals) signal(s, removeAndDie);

    ScanResult scan;
    scan.tree = makeTree(nodes);
    scan.sizeIndex = {{"/", scan.tree->bytes}};

    std::vector<double> saveSeconds;
    long long savePeak = 0;
    for (int i = 0; i < runs; ++i) {
        malloc_trim(0);
        resetPeak();
        long long atSave = statusBytes("VmRSS");
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &ending, &before);
        auto start = std::chrono::steady_clock::now();
        const bool saved = SnapshotStore::saveTo(path, scan);
        const double seconds = secondsSince(start);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!saved) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        saveSeconds.push_back(seconds);
        savePeak = std::max(savePeak, statusBytes("VmHWM") - atSave);
    }
    struct stat st {};
    stat(path.c_str(), &st);

    std::vector<double> restoreSeconds, peaks, trees, floorSeconds;
    for (int i = 0; i < runs; ++i) {
        RestoreFigures figures, floor;
        if (!runChild("--restore", path, figures) || figures.hash != hashValue(*scan.tree)) {
            std::fprintf(stderr, "restore failed or differs\n");
            return 1;
        }
        restoreSeconds.push_back(figures.seconds);
        peaks.push_back(static_cast<double>(figures.peak));
        trees.push_back(static_cast<double>(figures.tree));
        if (!runChild("--touch", std::to_string(figures.tree), floor)) {
            std::fprintf(stderr, "could not measure the memory floor\n");
            return 1;
        }
        floorSeconds.push_back(floor.seconds);
    }
    double tree = median(trees);
    double extra = median(peaks) - tree;

    std::printf("nodes                   %zu (medians of %d runs)\n", nodes, runs);
    std::printf("file                    %.1f MB (%.1f bytes per node)%s%s\n", st.st_size / 1e6,
                static_cast<double>(st.st_size) / static_cast<double>(nodes), keep ? ", kept at " : "",
                keep ? path.c_str() : "");
    std::printf("save                    %.3f s\n", median(saveSeconds));
    std::printf("peak during save        %.1f MB beyond the process before it\n", savePeak / 1e6);
    std::printf("restore                 %.3f s (fresh process)\n", median(restoreSeconds));
    std::printf("  fresh memory alone    %.3f s (as much new memory as the tree, in a fresh process)\n",
                median(floorSeconds));
    std::printf("restored tree           %.1f MB\n", tree / 1e6);
    std::printf("extra peak of restore   %.1f MB (%.2f x the tree)\n", extra / 1e6, extra / tree);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--restore") == 0) return restoreOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--touch") == 0) return touchOnce(argv[2]);
    size_t nodes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const char* file = argc > 2 && !isCount(argv[2]) ? argv[2] : nullptr;
    const int runsAt = file ? 3 : 2;
    int runs = argc > runsAt ? std::max(1, std::atoi(argv[runsAt])) : 5;

    RemoveAtExit remover{keepRequested()};
    try {
        return benchmark(nodes, file, runs, remover.keep);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
