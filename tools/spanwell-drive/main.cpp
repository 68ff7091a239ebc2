// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/LoginItems.h"

namespace {

int usage(FILE* out) {
    std::fputs(
        "usage: spanwell-drive COMMAND [--json]\n"
        "commands:\n"
        "  help        this text\n"
        "  login-items the login items of this machine's layout\n",
        out);
    return out == stdout ? 0 : 2;
}

// Prints JSON as UTF-8 text whatever bytes the paths hold.
void printJson(const nlohmann::ordered_json& value) {
    std::puts(value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

int loginItems(bool json) {
    auto items = spanwell::scanLoginItems();
    if (json) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& item : items)
            array.push_back({{"label", item.label},
                             {"url", item.url.path},
                             {"runsAtLoad", item.runsAtLoad},
                             {"isUserScoped", item.isUserScoped},
                             {"isEnabled", item.isEnabled}});
        printJson(array);
        return 0;
    }
    for (const auto& item : items)
        std::printf("%-8s %-6s %-6s %s  %s\n", item.isEnabled ? "enabled" : "disabled",
                    item.isUserScoped ? "user" : "system", item.runsAtLoad ? "runs" : "-", item.label.c_str(),
                    item.url.path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help") return usage(stdout);
    const bool json = args.size() == 2 && args[1] == "--json";
    if (args.size() > 2 || (args.size() == 2 && !json)) return usage(stderr);
    if (args[0] == "login-items") return loginItems(json);
    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(args[0].size()),
                 args[0].data());
    return usage(stderr);
}
