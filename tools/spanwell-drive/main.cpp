// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "model/Formatters.h"
#include "services/Cleaner.h"
#include "services/LocalSnapshots.h"
#include "services/StorageDevice.h"
#include "services/Volumes.h"

namespace {

using Json = nlohmann::ordered_json;

// Paths are raw bytes; JSON text must be UTF-8, so invalid bytes print as U+FFFD.
void printJson(const Json& value) {
    std::puts(value.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

// --- volumes, device, snapshots ---

Json volumeJson(const spanwell::VolumeInfo& v) {
    return Json{{"url", v.url.path},
                {"name", v.name},
                {"total", v.total},
                {"free", v.free},
                {"format", v.format},
                {"isInternal", v.isInternal},
                {"isBoot", v.isBoot},
                {"isReadOnly", v.isReadOnly}};
}

int volumesCommand(bool json) {
    auto volumes = spanwell::mountedVolumes(spanwell::Layout::current());
    if (json) {
        Json list = Json::array();
        for (const auto& v : volumes) list.push_back(volumeJson(v));
        printJson(list);
        return 0;
    }
    for (const auto& v : volumes)
        std::printf("%s\t%s\t%lld of %lld bytes free\t%s\t%s\n", v.name.c_str(), v.url.path.c_str(),
                    static_cast<long long>(v.free), static_cast<long long>(v.total), v.subtitle().c_str(),
                    v.badge().c_str());
    return 0;
}

int deviceCommand(bool json) {
    spanwell::DeviceInfo d = spanwell::readDeviceInfo(spanwell::Layout::current());
    if (json) {
        printJson(Json::array({Json{{"model", d.model},
                                    {"capacity", d.capacity},
                                    {"protocolName", d.protocolName},
                                    {"smartStatus", d.smartStatus},
                                    {"isSSD", d.isSSD},
                                    {"serial", d.serial}}}));
        return 0;
    }
    std::printf("model\t%s\ncapacity\t%lld bytes\ninterconnect\t%s\nSMART\t%s\nsolid state\t%s\nserial\t%s\n",
                d.model.c_str(), static_cast<long long>(d.capacity), d.protocolName.c_str(), d.smartStatus.c_str(),
                d.isSSD ? "yes" : "no", d.serial.c_str());
    return 0;
}

int snapshotsCommand(bool json) {
    auto snapshots = spanwell::listLocalSnapshots(spanwell::Layout::current());
    if (json) {
        Json list = Json::array();
        for (const auto& s : snapshots) list.push_back(Json{{"name", s.name}, {"date", s.date.seconds}});
        printJson(list);
        return 0;
    }
    for (const auto& s : snapshots) std::printf("%s\t%s\n", s.name.c_str(), s.dateText().c_str());
    return 0;
}

// --- trash, delete, empty-trash, trash-size ---

int printOutcome(const spanwell::CleanupOutcome& outcome, bool json) {
    if (json) {
        printJson(Json{{"bytesFreed", outcome.bytesFreed},
                       {"itemsRemoved", outcome.itemsRemoved},
                       {"failures", outcome.failures},
                       {"needsAdministrator", outcome.needsAdministrator},
                       {"cancelled", outcome.cancelled}});
    } else {
        std::printf("bytesFreed\t%lld (%s)\nitemsRemoved\t%lld\n", static_cast<long long>(outcome.bytesFreed),
                    spanwell::formatBytes(outcome.bytesFreed).c_str(), static_cast<long long>(outcome.itemsRemoved));
        for (const auto& failure : outcome.failures) std::printf("failure\t%s\n", failure.c_str());
        std::printf("needsAdministrator\t%s\ncancelled\t%s\n", outcome.needsAdministrator ? "true" : "false",
                    outcome.cancelled ? "true" : "false");
    }
    return outcome.failures.empty() ? 0 : 1;
}

// `trash PATH…` and `delete PATH…` take the paths as given (absolute: the
// cleaner refuses relative ones); "--" ends the options. The status is 1
// when a step failed.
int cleanupCommand(const std::vector<std::string_view>& args) {
    bool json = false;
    bool optionsEnded = false;
    std::vector<spanwell::FileURL> paths;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!optionsEnded && args[i] == "--json")
            json = true;
        else if (!optionsEnded && args[i] == "--")
            optionsEnded = true;
        else
            paths.emplace_back(std::string(args[i]));
    }
    const std::string_view command = args[0];
    const bool takesPaths = command == "trash" || command == "delete";
    if (takesPaths == paths.empty()) {
        std::fprintf(stderr, "spanwell-drive: %.*s %s\n", static_cast<int>(command.size()), command.data(),
                     takesPaths ? "needs at least one path" : "takes no paths");
        return 2;
    }
    const spanwell::Cleaner cleaner = spanwell::Cleaner::current();
    spanwell::CleanupToken token;
    if (command == "trash-size") {
        const int64_t bytes = cleaner.trashBytes();
        if (json)
            printJson(Json{{"bytes", bytes}});
        else
            std::printf("%lld (%s)\n", static_cast<long long>(bytes), spanwell::formatBytes(bytes).c_str());
        return 0;
    }
    if (command == "empty-trash") return printOutcome(cleaner.emptyTrash(token), json);
    const auto action = spanwell::PlanAction::trash(std::move(paths));
    return printOutcome(cleaner.run({action}, token, command == "trash", {}), json);
}

int usage(FILE* out) {
    std::fputs(
        "usage: spanwell-drive COMMAND [--json]\n"
        "commands:\n"
        "  help        this text\n"
        "  volumes     the mounted volumes\n"
        "  device      the internal storage device\n"
        "  snapshots   the local snapshots\n"
        "  trash PATH...   move items to the Trash\n"
        "  delete PATH...  delete items directly\n"
        "  empty-trash     delete everything in the Trash\n"
        "  trash-size      the bytes in the Trash\n",
        out);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help") return usage(stdout);
    bool json = args.size() > 1 && args[1] == "--json";

    if (args[0] == "volumes") return volumesCommand(json);
    if (args[0] == "device") return deviceCommand(json);
    if (args[0] == "snapshots") return snapshotsCommand(json);
    if (args[0] == "trash" || args[0] == "delete" || args[0] == "empty-trash" || args[0] == "trash-size")
        return cleanupCommand(args);

    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(args[0].size()),
                 args[0].data());
    return usage(stderr);
}
