// spanwell-drive apps
#include <cstdio>

#include "Drive.h"
#include "model/Formatters.h"
#include "platform/Layout.h"
#include "services/InstalledApps.h"

namespace drive {

// Without a scan there is no size index: every size is measured here.
int apps(const Arguments& args) {
    // Layout::current() chooses the paths for the running layout, which the tests steer with
    // SPANWELL_LAYOUT and SPANWELL_ROOT.
    const auto apps = spanwell::scanInstalledApps({}, spanwell::Layout::current());
    if (args.json) {
        Json array = Json::array();
        for (const auto& app : apps) {
            Json record{{"url", app.url.path}, {"name", app.name}, {"bytes", app.bytes},
                        {"supportBytes", app.supportBytes}};
            if (app.lastOpened) record["lastOpened"] = app.lastOpened->seconds;  // left out when unknown
            record["backgroundAgents"] = app.backgroundAgents;
            record["version"] = app.version;
            array.push_back(std::move(record));
        }
        printJson(array);
        return 0;
    }
    // One padded line per app: total size, last opened, agents, then name, path and details.
    // Unlike the JSON form, it shows totalBytes rather than bytes and supportBytes separately.
    for (const auto& app : apps)
        std::printf("%-10s %-9s %-8s %s  %s  (%s)\n", spanwell::formatBytes(app.totalBytes()).c_str(),
                    app.lastOpenedText().c_str(), app.agentsText().c_str(), app.name.c_str(),
                    spanwell::displayPath(app.url).c_str(), app.detailText().c_str());
    return 0;
}

}  // namespace drive
