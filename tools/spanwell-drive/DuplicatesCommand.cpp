// spanwell-drive duplicates [--roots A,B]: identical large files
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Drive.h"
#include "model/Formatters.h"
#include "services/DuplicateFinder.h"

namespace drive {

namespace {

// The folders after "--roots", split at ","; nothing without the option.
std::optional<std::vector<spanwell::FileURL>> rootsArgument(const Arguments& args) {
    // No words means no --roots option, and nullopt makes duplicates search the home folders
    // instead.
    if (args.words.empty()) return std::nullopt;
    // Only "--roots LIST" with a non-empty list is accepted. Otherwise the first word is named if
    // it is not --roots, else the word at index min(size - 1, 2): "b" for "--roots a b", and
    // "--roots" itself when it stands alone.
    if (args.words.size() != 2 || args.words[0] != "--roots" || args.words[1].empty()) {
        const std::string_view wrong =
            args.words[0] != "--roots" ? args.words[0] : args.words[std::min<size_t>(args.words.size() - 1, 2)];
        // The message carries the command's usage on a second line; the exception leaves
        // duplicates, and the usage test sees status 1 for it.
        throw std::invalid_argument(notUnderstood("duplicates", wrong) +
                                    "\nusage: spanwell-drive duplicates [--roots FOLDER,FOLDER...] [--json]");
    }
    std::vector<spanwell::FileURL> roots;
    std::string_view list = args.words[1];
    // Splits at each comma and skips empty pieces, so "a,,b," gives a and b. A list made only of
    // commas gives an empty vector, not nullopt, and so still searches no home folders.
    while (true) {
        size_t comma = list.find(',');
        if (!list.substr(0, comma).empty()) roots.emplace_back(std::string(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return roots;
}

Json groupJson(const spanwell::DuplicateGroup& group) {
    Json copies = Json::array();
    for (const auto& copy : group.copies)
        copies.push_back({{"path", copy.url.path}, {"modified", copy.modified.seconds}, {"isKeeper", copy.isKeeper}});
    return Json{{"id", group.id}, {"name", group.name}, {"eachBytes", group.eachBytes}, {"copies", copies}};
}

void printGroup(const spanwell::DuplicateGroup& group) {
    std::printf("%s  %s each  %s\n", spanwell::displayText(group.name).c_str(),
                spanwell::formatBytes(group.eachBytes).c_str(), group.subtitle().c_str());
    for (const auto& copy : group.copies)
        std::printf("  %s %s\n", copy.isKeeper ? "keep  " : "extra ", spanwell::displayPath(copy.url).c_str());
}

}  // namespace

int duplicates(const Arguments& args) {
    const auto roots = rootsArgument(args);
    // With --roots only the listed folders are searched; otherwise the home folders are searched
    // with false as the flag.
    const auto groups = roots ? spanwell::findDuplicates(*roots, {})
                              : spanwell::findDuplicatesInHomeFolders(false, {});
    if (args.json) {
        Json list = Json::array();
        for (const auto& group : groups) list.push_back(groupJson(group));
        printJson(Json{{"groups", list}});
        return 0;
    }
    // The text form begins with the group count; both forms return 0, even when no group is found.
    std::printf("%zu groups of identical files\n", groups.size());
    for (const auto& group : groups) printGroup(group);
    return 0;
}

}  // namespace drive
