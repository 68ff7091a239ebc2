// spanwell-drive scan | show | refresh PATH…
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "Drive.h"
#include "model/Formatters.h"
#include "model/UserSettings.h"
#include "platform/Settings.h"
#include "scan/FileScanner.h"
#include "scan/FullScan.h"
#include "scan/IncrementalRefresh.h"
#include "scan/ScanError.h"
#include "scan/SnapshotStore.h"
#include "store/SystemEngine.h"

namespace drive {

using namespace spanwell;

namespace {

using Clock = std::chrono::steady_clock;

// Builds the summary shared by scan, show and refresh. Stages are added only when they are not
// null, so only scan reports them. fileCount falls back to 0 when there is no tree.
Json summary(const ScanResult& scan, double seconds, const Json& stages) {
    Json out;
    if (!stages.is_null()) out["stages"] = stages;
    out["measuredBytes"] = scan.measuredBytes;
    out["fileCount"] = scan.tree ? scan.tree->fileCount : 0;
    out["unreadableDirectories"] = scan.unreadableDirectories;
    out["roots"] = Json::array();
    // Roots are the tree's top-level children and are skipped when the tree or its children are
    // absent.
    if (scan.tree && scan.tree->children)
        for (const NodePtr& root : *scan.tree->children)
            out["roots"].push_back({{"id", root->id}, {"bytes", root->bytes}, {"fileCount", root->fileCount}});
    out["categories"] = Json::array();
    for (const auto& c : scan.categories) out["categories"].push_back({{"name", c.name}, {"bytes", c.bytes}});
    out["temporaryItems"] = Json::array();
    for (const auto& item : scan.temporaryItems) {
        Json paths = Json::array();
        for (const auto& url : item.urls) paths.push_back(url.path);
        out["temporaryItems"].push_back({{"name", item.name}, {"bytes", item.bytes}, {"paths", paths}});
    }
    out["largeFiles"] = Json::array();
    for (const auto& f : scan.largeFiles) out["largeFiles"].push_back({{"path", f.url.path}, {"bytes", f.bytes}});
    out["volumes"] = Json::array();
    for (const auto& v : scan.volumes)
        out["volumes"].push_back({{"url", v.url.path}, {"name", v.name}, {"total", v.total}, {"free", v.free}});
    // Seconds is set last, from the caller's clock; scan also adds scanSeconds afterwards.
    out["seconds"] = seconds;
    return out;
}

// Reads back the keys that summary wrote; only "stages" is checked for, because only that key may
// be missing.
void printText(const Json& s) {
    if (s.contains("stages"))
        for (const auto& stage : s["stages"]) std::printf("stage           %s\n", stage.get<std::string>().c_str());
    std::printf("measured        %s\n", formatBytes(s["measuredBytes"].get<int64_t>()).c_str());
    // The cast to long long matches %lld whatever type int64_t is defined as.
    std::printf("files           %lld\n", static_cast<long long>(s["fileCount"].get<int64_t>()));
    std::printf("unreadable      %lld\n", static_cast<long long>(s["unreadableDirectories"].get<int64_t>()));
    for (const auto& r : s["roots"])
        std::printf("root   %12s  %s\n", formatBytes(r["bytes"].get<int64_t>()).c_str(), r["id"].get<std::string>().c_str());
    for (const auto& c : s["categories"])
        std::printf("category %10s  %s\n", formatBytes(c["bytes"].get<int64_t>()).c_str(),
                    c["name"].get<std::string>().c_str());
    for (const auto& t : s["temporaryItems"])
        std::printf("cleanable %9s  %s\n", formatBytes(t["bytes"].get<int64_t>()).c_str(),
                    t["name"].get<std::string>().c_str());
    for (const auto& f : s["largeFiles"])
        std::printf("large  %12s  %s\n", formatBytes(f["bytes"].get<int64_t>()).c_str(), f["path"].get<std::string>().c_str());
    for (const auto& v : s["volumes"])
        std::printf("volume %12s free  %s\n", formatBytes(v["free"].get<int64_t>()).c_str(), v["url"].get<std::string>().c_str());
    std::printf("seconds         %.3f\n", s["seconds"].get<double>());
}

// Always returns 0; callers that can fail return their own status instead.
int print(const Arguments& args, const Json& s) {
    if (args.json) printJson(s);
    else printText(s);
    return 0;
}

// Gives the elapsed steady-clock time in fractional seconds, for example 1.234.
double since(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// The scan's result is printed either way; a scan that could not be saved is
// lost for show, refresh and plan, so the command fails.
int saveForLater(const ScanResult& result) {
    // On failure the path goes to stderr and 1 is returned, while the caller still prints the
    // summary.
    if (SnapshotStore::save(result)) return 0;
    std::fprintf(stderr, "spanwell-drive: could not save the scan to %s\n", SnapshotStore::fileURL().c_str());
    return 1;
}

}  // namespace

int scan(const Arguments& args) {
    auto started = Clock::now();
    FileScanner scanner = systemFileScanner();
    Json stages = Json::array();
    // Records a stage name only from reports with an empty currentPath, and only when it differs
    // from the last one recorded: stages A, A, B, A give [A, B, A].
    auto progress = [&](const ScanProgress& p) {
        if (p.currentPath.empty() && (stages.empty() || stages.back() != p.stage)) stages.push_back(p.stage);
    };
    const bool lowPriority = Settings::shared().get(setting::lowPriorityScan);
    ScanResult result;
    // A ScanError ends the command with 1 and its description on stderr; nothing is printed to
    // stdout.
    try {
        result = performFullScan(scanner, systemScanServices(scanner.layout()), lowPriority, progress, {});
    } catch (const ScanError& error) {
        std::fprintf(stderr, "spanwell-drive: %s\n", error.errorDescription().c_str());
        return 1;
    }
    // What the user waits for ends here: the store shows the result and saves it meanwhile.
    const double scanned = since(started);
    keepUntilExit(result.tree);
    // Saving happens before summary is called, so the reported seconds include the save.
    const int status = saveForLater(result);
    Json out = summary(result, since(started), stages);
    out["scanSeconds"] = scanned;
    // Print's own 0 is ignored; the result of the save decides the exit status.
    print(args, out);
    return status;
}

namespace {

std::optional<ScanResult> loadSaved() {
    std::optional<ScanResult> saved = SnapshotStore::load();
    // The notice goes to stdout, and the caller turns the empty result into exit status 1.
    if (!saved) std::fputs("No saved scan.\n", stdout);
    return saved;
}

}  // namespace

int show(const Arguments& args) {
    auto started = Clock::now();
    std::optional<ScanResult> saved = loadSaved();
    if (!saved) return 1;
    keepUntilExit(saved->tree);
    // Show scans nothing, so its seconds measure only the load of the saved scan.
    return print(args, summary(*saved, since(started), nullptr));
}

int refresh(const Arguments& args) {
    auto started = Clock::now();
    std::optional<ScanResult> saved = loadSaved();
    if (!saved) return 1;
    // The words become a sorted set, so a path given twice is refreshed once.
    std::set<std::string> changed(args.words.begin(), args.words.end());
    FileScanner scanner = systemFileScanner();
    ScanServices services = systemScanServices(scanner.layout());
    ScanResult result;
    try {
        // The current event id is passed in along with the saved scan and the changed paths.
        result = applyIncrementalChanges(*saved, changed, services.readCurrentEventId(), scanner, services);
    } catch (const ScanError& error) {
        std::fprintf(stderr, "spanwell-drive: %s\n", error.errorDescription().c_str());
        return 1;
    }
    // Both the saved tree and the refreshed tree are passed to keepUntilExit.
    keepUntilExit(saved->tree);
    keepUntilExit(result.tree);
    const int status = saveForLater(result);
    print(args, summary(result, since(started), nullptr));
    return status;
}

}  // namespace drive
