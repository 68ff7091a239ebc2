// spanwell-drive login-items
#include <cstdio>

#include "Drive.h"
#include "services/LoginItems.h"

namespace drive {

// Prints every login item found by scanLoginItems, as one JSON array with --json or one text line
// each otherwise, and returns 0 in both modes, also when none is found.
int loginItems(const Arguments& args) {
    auto items = spanwell::scanLoginItems();
    if (args.json) {
        Json array = Json::array();
        for (const auto& item : items)
            array.push_back({{"label", item.label},
                             {"url", item.url.path},
                             {"runsAtLoad", item.runsAtLoad},
                             {"isUserScoped", item.isUserScoped},
                             {"isEnabled", item.isEnabled}});
        printJson(array);
        return 0;
    }
    // The columns are left-padded to 8, 6 and 6 characters, so an enabled user item that runs at
    // load starts "enabled  user   runs   ", followed by the label, two spaces and the path.
    for (const auto& item : items)
        std::printf("%-8s %-6s %-6s %s  %s\n", item.isEnabled ? "enabled" : "disabled",
                    item.isUserScoped ? "user" : "system", item.runsAtLoad ? "runs" : "-", item.label.c_str(),
                    item.url.path.c_str());
    return 0;
}

}  // namespace drive
