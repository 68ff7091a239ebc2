// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Formatters.h"
#include "platform/MemoryFootprint.h"
#include "scan/FileScanner.h"
#include "scan/ScanError.h"

namespace {

using spanwell::FileScanner;
using spanwell::FileTreeResult;

int usage(FILE* out) {
    std::fputs(
        "usage: spanwell-drive COMMAND [--json]\n"
        "commands:\n"
        "  help        this text\n"
        "  walk PATH   measure the folder tree at PATH (not crossing into other file systems)\n",
        out);
    return out == stdout ? 0 : 2;
}

// Output is for people and scripts: texts that are not UTF-8 are shown with U+FFFD.
std::string dump(const nlohmann::ordered_json& json, int indent) {
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int walk(const std::string& path, bool json) {
    auto started = std::chrono::steady_clock::now();
    FileTreeResult result;
    try {
        result = FileScanner().measure(path, path, {});
    } catch (const spanwell::ScanError& error) {
        std::fprintf(stderr, "spanwell-drive: %s\n", error.errorDescription().c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The walk samples every 512 folders; the tree it returns is still held here.
    int64_t peak = std::max(result.peakFootprint, spanwell::MemoryFootprint::current());

    nlohmann::ordered_json out;
    out["bytes"] = result.root->bytes;
    out["files"] = result.root->fileCount;
    out["folders"] = result.directoriesVisited;
    out["unreadable"] = result.unreadableDirectories;
    out["largeFiles"] = nlohmann::ordered_json::array();
    for (const auto& file : result.largeFiles)
        out["largeFiles"].push_back({{"path", file.url.path}, {"bytes", file.bytes}, {"kind", file.kind}});
    out["peakFootprint"] = peak;
    out["seconds"] = seconds;
    if (json) {
        std::printf("%s\n", dump(out, 2).c_str());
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool json = std::erase(args, std::string_view("--json")) > 0;
    if (args.empty() || args[0] == "help" || args[0] == "--help") return usage(stdout);
    try {
        if (args[0] == "walk") {
            if (args.size() != 2) return usage(stderr);
            return walk(std::string(args[1]), json);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "spanwell-drive: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(args[0].size()),
                 args[0].data());
    return usage(stderr);
}
