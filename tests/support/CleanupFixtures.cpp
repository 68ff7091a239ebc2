/*
 * Builds the sandbox home for the cleanup tests, a victim tree of precious files, and a recursive
 * text fingerprint of a tree. describe walks the tree with lstat, so links are recorded and not
 * followed. It sorts each folder's entries, so the same tree always gives the same text.
 */
#include "support/CleanupFixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/FileFixtures.h"

namespace spanwell::testing {

// Members are built in declaration order, so temp_ exists before the environment variables that
// point into it. layout_ is given no value.
HomeSandbox::HomeSandbox()
    : home_("HOME", temp_ / "home"),
      data_("XDG_DATA_HOME", temp_ / "home/.local/share"),
      config_("XDG_CONFIG_HOME", temp_ / "home/.config"),
      cache_("XDG_CACHE_HOME", temp_ / "home/.cache"),
      layout_("SPANWELL_LAYOUT", std::nullopt),
      system_("SPANWELL_ROOT", temp_ / "system") {
    // The data, config and cache folders are created because the variables point at them. The
    // Trash itself is left for the code under test to create.
    makeFolder(home() + "/.local/share");
    makeFolder(home() + "/.config");
    makeFolder(cache());
}

void makeVictimTree(const std::string& path) {
    makeFolder(path + "/sub/deeper");
    writeTestFile(path + "/a.txt", "precious a");
    writeTestFile(path + "/sub/b.txt", "precious b");
    writeTestFile(path + "/sub/deeper/c.txt", "precious c");
}

namespace {

void describe(const std::string& path, const std::string& relative, std::vector<std::string>& lines) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        lines.push_back(relative + " missing");
        return;
    }
    // st_mode is printed in decimal and includes the file-type bits as well as the permissions.
    std::string line = relative + " mode=" + std::to_string(status.st_mode) + " uid=" + std::to_string(status.st_uid);
    if (S_ISLNK(status.st_mode)) {
        std::vector<char> target(4096);
        // readlink does not add a terminator, so only `length` bytes are used. A failure (-1)
        // records an empty target.
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        line += " link=" + std::string(target.data(), length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISREG(status.st_mode)) {
        line += " content=" + readTestFile(path).value_or("<unreadable>");
    } else if (S_ISDIR(status.st_mode)) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            names.push_back(entry.path().filename().string());
        if (error) line += " unlistable";
        // Sorting makes the fingerprint independent of directory iteration order. A folder's own
        // line comes before its children's lines.
        std::sort(names.begin(), names.end());
        lines.push_back(line);
        for (const auto& name : names) describe(path + "/" + name, relative + "/" + name, lines);
        return;
    }
    lines.push_back(line);
}

}  // namespace

std::string treeFingerprint(const std::string& path) {
    std::vector<std::string> lines;
    describe(path, ".", lines);
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace spanwell::testing
