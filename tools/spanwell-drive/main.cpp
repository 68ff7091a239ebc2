// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/ScanRecords.h"
#include "platform/Layout.h"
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

int usage(FILE* out) {
    std::fputs(
        "usage: spanwell-drive COMMAND [--json]\n"
        "commands:\n"
        "  help        this text\n"
        "  volumes     the mounted volumes\n"
        "  device      the internal storage device\n"
        "  snapshots   the local snapshots\n",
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

    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(args[0].size()),
                 args[0].data());
    return usage(stderr);
}
