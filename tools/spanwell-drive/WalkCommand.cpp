// spanwell-drive walk PATH [--threads N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Drive.h"
#include "model/Formatters.h"
#include "platform/MemoryFootprint.h"
#include "scan/FileScanner.h"
#include "scan/ScanError.h"
#include "store/SystemEngine.h"

namespace drive {

using spanwell::FileScanner;
using spanwell::FileTreeResult;

// args.words holds PATH alone, or PATH followed by "--threads N". Any other count is a usage error
// with exit code 2. Without --threads, threads stays 0 when it is passed to setWalkThreads. A
// ScanError gives exit code 1, and success gives 0.
int walk(const Arguments& args) {
    unsigned threads = 0;
    if (args.words.size() == 3 && args.words[1] == "--threads") {
        const std::string count(args.words[2]);
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(count.c_str(), &end, 10);
        // Rejects a count with no digits (end has not moved), trailing characters (e.g. "8x"
        // leaves end on 'x'), 0, and anything above walkThreadLimit.
        if (end == count.c_str() || *end != '\0' || parsed < 1 || parsed > spanwell::walkThreadLimit) {
            std::fprintf(stderr, "spanwell-drive: --threads takes 1 to %u\n", spanwell::walkThreadLimit);
            return 2;
        }
        threads = static_cast<unsigned>(parsed);
    } else if (args.words.size() != 1) {
        if (args.words.size() > 1)
            std::fprintf(stderr, "spanwell-drive: %s\n", notUnderstood("walk", args.words[1]).c_str());
        std::fputs("usage: spanwell-drive walk PATH [--threads N] [--json]\n", stderr);
        return 2;
    }
    std::string path(args.words[0]);
    auto started = std::chrono::steady_clock::now();
    FileTreeResult result;
    try {
        FileScanner scanner = spanwell::systemFileScanner();
        scanner.setWalkThreads(threads);
        result = scanner.measure(path, path, {});
    } catch (const spanwell::ScanError& error) {
        std::fprintf(stderr, "spanwell-drive: %s\n", error.errorDescription().c_str());
        return 1;
    }
    // The time counts scanner creation as well as the measure call, from `started` until now.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The walk samples every 512 folders; the tree it returns is still held here.
    int64_t peak = std::max(result.peakFootprint, spanwell::MemoryFootprint::current());
    // The root is handed to keepUntilExit, so the tree stays referenced until the process ends and
    // is not released when `result` goes out of scope.
    keepUntilExit(result.root);

    // The JSON object is built even for text output. The text lines below print the same values,
    // with sizes also run through formatBytes.
    Json out;
    out["bytes"] = result.root->bytes;
    out["files"] = result.root->fileCount;
    out["folders"] = result.directoriesVisited;
    out["unreadable"] = result.unreadableDirectories;
    out["largeFiles"] = Json::array();
    for (const auto& file : result.largeFiles)
        out["largeFiles"].push_back({{"path", file.url.path}, {"bytes", file.bytes}, {"kind", file.kind}});
    out["peakFootprint"] = peak;
    out["seconds"] = seconds;
    if (args.json) {
        printJson(out);
        return 0;
    }
    std::printf("bytes           %lld (%s)\n", static_cast<long long>(result.root->bytes),
                spanwell::formatBytes(result.root->bytes).c_str());
    std::printf("files           %lld\n", static_cast<long long>(result.root->fileCount));
    std::printf("folders         %lld\n", static_cast<long long>(result.directoriesVisited));
    std::printf("unreadable      %lld\n", static_cast<long long>(result.unreadableDirectories));
    std::printf("peak footprint  %s\n", spanwell::formatBytes(peak).c_str());
    std::printf("seconds         %.3f\n", seconds);
    std::printf("large files     %zu\n", result.largeFiles.size());
    for (const auto& file : result.largeFiles)
        std::printf("  %12s  %-12s  %s\n", spanwell::formatBytes(file.bytes).c_str(), file.kind.c_str(),
                    spanwell::displayPath(file.url).c_str());
    return 0;
}

}  // namespace drive
