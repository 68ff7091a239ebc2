// spanwell-drive volumes | device | snapshots
#include <cstdio>

#include "Drive.h"
#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "services/LocalSnapshots.h"
#include "services/StorageDevice.h"
#include "services/Volumes.h"

namespace drive {

namespace {

// Byte counts are written raw. Only the text form adds the subtitle and badge.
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

}  // namespace

// Lists the mounted volumes of the current layout, either as a JSON array of volumeJson objects or
// as one tab-separated line per volume. Both paths return 0.
int volumes(const Arguments& args) {
    bool json = args.json;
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

// Reads the storage device of the current layout. The JSON form wraps the single device in a
// one-element array, and the text form prints one tab-separated label and value per line.
int device(const Arguments& args) {
    bool json = args.json;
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

// Lists local snapshots. JSON carries each date as a raw seconds count, while text uses
// dateText().
int snapshots(const Arguments& args) {
    bool json = args.json;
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

}  // namespace drive
