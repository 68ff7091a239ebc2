// Writes and reads a synthetic saved scan whose tree has about a million
// nodes, and prints the times, the file size and the memory used.
//
//   snapshot_bench [NODES] [FILE]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
                child->id = p.node->id + "/" + child->name;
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

}  // namespace

int main(int argc, char** argv) {
    size_t nodes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    std::string path = argc > 2 ? argv[2] : "/tmp/spanwell-bench-snapshot.plist";

    long long before = statusBytes("VmRSS");
    ScanResult scan;
    scan.tree = makeTree(nodes);
    scan.sizeIndex = {{"/", scan.tree->bytes}};
    long long treeBytes = statusBytes("VmRSS") - before;

    resetPeak();
    long long atSave = statusBytes("VmRSS");
    auto start = std::chrono::steady_clock::now();
    if (!SnapshotStore::saveTo(path, scan)) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }
    double saveSeconds = secondsSince(start);
    long long savePeak = statusBytes("VmHWM");

    struct stat st {};
    stat(path.c_str(), &st);

    resetPeak();
    long long atRestore = statusBytes("VmRSS");
    start = std::chrono::steady_clock::now();
    auto restored = SnapshotStore::loadFrom(path);
    double restoreSeconds = secondsSince(start);
    long long restorePeak = statusBytes("VmHWM");
    if (!restored || !(*restored->tree == *scan.tree)) {
        std::fprintf(stderr, "restore failed or differs\n");
        return 1;
    }

    std::printf("nodes                 %zu\n", nodes);
    std::printf("tree in memory        %.1f MB\n", treeBytes / 1e6);
    std::printf("save                  %.3f s\n", saveSeconds);
    std::printf("restore               %.3f s\n", restoreSeconds);
    std::printf("file                  %.1f MB (%.1f bytes per node)\n", st.st_size / 1e6,
                static_cast<double>(st.st_size) / static_cast<double>(nodes));
    std::printf("peak during save      %.1f MB over the tree's process (%.2f x the tree)\n",
                (savePeak - atSave) / 1e6, static_cast<double>(savePeak - atSave + treeBytes) / treeBytes);
    std::printf("peak during restore   %.1f MB over the process before it\n", (restorePeak - atRestore) / 1e6);
    if (!std::getenv("KEEP")) unlink(path.c_str());
    return 0;
}
