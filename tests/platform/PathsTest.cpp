/*
 * Tests where Paths places the home, data and config folders. It covers how HOME is normalised and
 * when the password database is used instead, how the XDG variables are read again at each call,
 * and how made folders get mode 0700. The fixture points HOME at a fresh folder that also has a
 * symlink to it, and it unsets both XDG variables.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Paths.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;

namespace {

class PathsTest : public ::testing::Test {
protected:
    // "link" points at "home", so the cases can check that a symlinked HOME resolves to the real
    // folder.
    void SetUp() override {
        ASSERT_EQ(mkdir((tmp / "home").c_str(), 0755), 0);
        ASSERT_EQ(symlink((tmp / "home").c_str(), (tmp / "link").c_str()), 0);
    }

    TemporaryFolder tmp;
    // Members are initialised in declaration order, so tmp exists before this value is built from
    // it.
    ScopedEnvironmentVariable home{"HOME", tmp / "home"};
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", std::nullopt};
};

// Gives the expected fallback home: the current user's password entry, resolved with realpath, or
// taken as stored if it cannot be resolved. The buffer that realpath allocates is released with
// free.
std::string passwordDatabaseHome() {
    const passwd* entry = getpwuid(getuid());
    char* resolved = realpath(entry->pw_dir, nullptr);
    std::string home = resolved ? resolved : entry->pw_dir;
    free(resolved);
    return home;
}

mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << path;
    // Keeps the permission bits together with the setuid, setgid and sticky bits, and drops the
    // file type bits.
    return info.st_mode & 07777;
}

}  // namespace

// Trailing slashes are stripped and "///" collapses to "/". A link is resolved to "home". A
// missing folder keeps its spelling but loses the trailing "/".
TEST_F(PathsTest, HomeDirectoryIsResolvedWithoutTrailingSlash) {
    struct Case {
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {tmp / "home", tmp / "home"},
        {tmp / "home//", tmp / "home"},
        {tmp / "link", tmp / "home"},
        {tmp / "link/", tmp / "home"},
        {"/", "/"},
        {"///", "/"},
        // A home that does not exist is kept as given.
        {tmp / "gone/", tmp / "gone"},
        // Unset, empty or relative: the password database decides.
        {std::nullopt, passwordDatabaseHome()},
        {"", passwordDatabaseHome()},
        {"home", passwordDatabaseHome()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // HOME is overridden for this row only, on top of the fixture's value.
        ScopedEnvironmentVariable override("HOME", c.home);
        EXPECT_EQ(homeDirectory(), c.expected) << c.home.value_or("(unset)");
    }
}

// Both folders append "Ostrel". An unset, empty or relative XDG value falls back to
// HOME/.local/share or HOME/.config. An absolute value is used with its trailing "/" dropped.
TEST_F(PathsTest, ApplicationFoldersFollowTheXdgVariablesAtEachCall) {
    struct Case {
        std::optional<std::string> value;
        std::string expectedData;
        std::string expectedConfig;
    } cases[] = {
        {std::nullopt, tmp / "home/.local/share/Ostrel", tmp / "home/.config/Ostrel"},
        {"", tmp / "home/.local/share/Ostrel", tmp / "home/.config/Ostrel"},
        {"relative/dir", tmp / "home/.local/share/Ostrel", tmp / "home/.config/Ostrel"},
        {tmp / "xdg/deep/", tmp / "xdg/deep/Ostrel", tmp / "xdg/deep/Ostrel"},
        {tmp / "other", tmp / "other/Ostrel", tmp / "other/Ostrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnvironmentVariable dataOverride("XDG_DATA_HOME", c.value);
        ScopedEnvironmentVariable configOverride("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(dataDirectory(), c.expectedData);
        EXPECT_EQ(configDirectory(), c.expectedConfig);
        // Neither folder is made by asking where it is: the first write makes it.
        EXPECT_NE(access(c.expectedData.c_str(), F_OK), 0);
        EXPECT_NE(access(c.expectedConfig.c_str(), F_OK), 0);
        // makeDataDirectory returns the same path that dataDirectory reports and creates it with
        // mode 0700.
        EXPECT_EQ(makeDataDirectory(), c.expectedData);
        EXPECT_EQ(permissions(c.expectedData), 0700u);
        // The rows share one HOME, so each row removes what it made to keep the next row's absence
        // checks valid.
        std::filesystem::remove_all(c.expectedData);
    }
    // Nothing was made relative to the current folder.
    EXPECT_NE(access("relative", F_OK), 0);
}

// Under a umask of 0277, new folders, including the intermediate .local, must still end up 0700.
// The existing .config must keep its 0755.
TEST_F(PathsTest, FoldersAreMade0700WhateverTheUmaskAndExistingOnesAreKept) {
    ASSERT_EQ(mkdir((tmp / "home/.config").c_str(), 0755), 0);
    mode_t old = umask(0277);
    std::string data = makeDataDirectory();
    makeFolders(tmp / "home/.config/Ostrel", 0700);
    // The umask is restored before the checks so that it does not leak into later tests.
    umask(old);
    EXPECT_EQ(permissions(data), 0700u);
    EXPECT_EQ(permissions(tmp / "home/.local"), 0700u);
    EXPECT_EQ(permissions(tmp / "home/.config/Ostrel"), 0700u);
    EXPECT_EQ(permissions(tmp / "home/.config"), 0755u);
}

TEST_F(PathsTest, SymlinkedHomeGivesResolvedApplicationFolders) {
    ScopedEnvironmentVariable override("HOME", tmp / "link/");
    EXPECT_EQ(dataDirectory(), tmp / "home/.local/share/Ostrel");
}
