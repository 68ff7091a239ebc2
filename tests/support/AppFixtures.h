/*
 * Test helpers for the installed-applications tests: readable gtest output for app identities, and
 * small file-system actions (executable bits, timestamps) that build fixture trees. The
 * result-shaping helpers turn scanned URLs and installed apps into plain name or path lists, or
 * look up one app, so tests can compare them directly.
 */
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/FileURL.h"
#include "model/ScanRecords.h"
#include "services/AppIdentity.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

namespace spanwell {
// gtest calls this overload to print an AppIdentity in failure messages, with every field quoted
// so empty values stay visible.
inline void PrintTo(const AppIdentity& a, std::ostream* out) {
    *out << "{id \"" << a.id << "\", name \"" << a.name << "\", version \"" << a.version << "\", launcher \""
         << a.launcher << "\"}";
}
}  // namespace spanwell

// Fixture trees for the installed-applications tests.
namespace spanwell::testing {

namespace fs = std::filesystem;

// The permissions are replaced, not added to: true gives rwxr--r-- and false gives rw-------, so
// false also removes any execute bit.
inline void executable(const std::string& path, bool executable = true) {
    fs::permissions(path, executable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read
                                     : fs::perms::owner_read | fs::perms::owner_write);
}

// A small executable file (parent folders made), as an installed command.
inline void executableFile(const std::string& path) {
    sizedFile(path, 4096);
    executable(path);
}

// Sets the access and modification times (Unix seconds) without following a link.
inline void times(const std::string& path, int64_t accessed, int64_t modified) {
    // utimensat takes the access time first and the modification time second; nanoseconds are left
    // at zero.
    const timespec t[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(modified), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline std::vector<std::string> paths(const std::vector<FileURL>& urls) {
    std::vector<std::string> out;
    for (const auto& url : urls) out.push_back(url.path);
    return out;
}

inline std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.name);
    return out;
}

// Returns the first app with that name, pointing into `apps`, so the pointer is only valid while
// that vector is alive and unchanged; nullptr when none matches.
inline const InstalledApp* find(const std::vector<InstalledApp>& apps, const std::string& name) {
    for (const auto& app : apps)
        if (app.name == name) return &app;
    return nullptr;
}

}  // namespace spanwell::testing
