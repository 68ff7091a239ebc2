#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/CleanupGuard.h"
#include "platform/Layout.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/CleanupFixtures.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

struct GuardCase {
    std::string path;
    std::optional<Refusal> refusal;
};

std::string parentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// A sandboxed layout: home, scan roots under system/, a link "alias" to the
// folder holding them, through which both can be spelt differently, and
// links to protected and ordinary folders.
class CleanupGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeFolder(sandbox.home() + "/Downloads");
        makeFolder(sandbox / "system/usr/share");
        writeTestFile(sandbox.home() + "/Downloads/file", "f");
        fs::create_directory_symlink(sandbox.root(), sandbox / "alias");
        fs::create_directory_symlink(sandbox.home(), sandbox / "home-link");
        fs::create_directory_symlink("/", sandbox / "root-link");
        fs::create_directory_symlink(sandbox.home() + "/Downloads", sandbox.home() + "/Downloads/downloads-link");
        fs::create_directory_symlink(sandbox / "system/usr", sandbox.home() + "/Downloads/usr-link");
        fs::create_symlink(sandbox / "nowhere", sandbox.home() + "/Downloads/dangling");
    }

    HomeSandbox sandbox;
    CleanupGuard guard = CleanupGuard::forLayout(Layout::current());
};

TEST_F(CleanupGuardTest, ItemsThatMustNeverGo) {
    const std::string h = sandbox.home();
    const GuardCase cases[] = {
        {"/", Refusal::root},
        {h, Refusal::homeOrAncestor},
        {h + "/", Refusal::homeOrAncestor},
        {sandbox.root(), Refusal::homeOrAncestor},
        {parentOf(sandbox.root()), Refusal::homeOrAncestor},
        {sandbox / "alias/home", Refusal::homeOrAncestor},  // the home folder spelt through a link
        {sandbox / "system/usr", Refusal::scanRoot},
        {sandbox / "system/var/", Refusal::scanRoot},  // a scan root that does not exist yet
        {sandbox / "alias/system/usr", Refusal::scanRoot},
        {"", Refusal::notPlainAbsolute},
        {"Downloads/file", Refusal::notPlainAbsolute},
        {"~/Downloads/file", Refusal::notPlainAbsolute},
        {h + "/Downloads/../Downloads/file", Refusal::notPlainAbsolute},
        {h + "/./Downloads", Refusal::notPlainAbsolute},
        {h + "/Downloads/.", Refusal::notPlainAbsolute},
        {h + "//Downloads", Refusal::notPlainAbsolute},
        {h + std::string("/Downloads\0/x", 13), Refusal::notPlainAbsolute},
        // What may go: ordinary items, missing ones, and a link as itself.
        {h + "/Downloads/file", std::nullopt},
        {h + "/Downloads", std::nullopt},
        {h + "/missing", std::nullopt},
        {sandbox / "system/usr/share", std::nullopt},
        // A link is refused for what it leads to when that is the home folder
        // or above it (as /home is a link to /var/home on some systems), and
        // goes as itself otherwise.
        {sandbox / "alias", Refusal::homeOrAncestor},
        {sandbox / "alias/", Refusal::homeOrAncestor},
        {sandbox / "home-link", Refusal::homeOrAncestor},
        {sandbox / "root-link", Refusal::root},
        {h + "/Downloads/downloads-link", std::nullopt},
        {h + "/Downloads/usr-link", std::nullopt},
        {h + "/Downloads/dangling", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(guard.checkItem(c.path), c.refusal) << c.path;
    }
}

TEST_F(CleanupGuardTest, OnlyCatalogueFoldersAndTheTrashAreEmptied) {
    const std::string h = sandbox.home();
    const GuardCase cases[] = {
        {sandbox.cache(), std::nullopt},
        {sandbox.cache() + "/", std::nullopt},
        {sandbox.cache() + "/thumbnails", std::nullopt},
        {sandbox.trash(), std::nullopt},
        {sandbox.cache() + "/other", Refusal::notCleanableFolder},
        {h + "/Downloads", Refusal::notCleanableFolder},
        {h, Refusal::homeOrAncestor},
        {"/", Refusal::root},
        {sandbox / "system/usr", Refusal::scanRoot},
        {"relative/.cache", Refusal::notPlainAbsolute},
        {h + "/.cache/../.cache", Refusal::notPlainAbsolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(guard.checkFolderToEmpty(c.path), c.refusal) << c.path;
    }
}

// A cache folder some users mount on its own may be emptied, but no mount
// point, nor a bind mount of a protected folder, goes as an item.
TEST_F(CleanupGuardTest, MountPointsNeverGo) {
    const std::string thumbnails = sandbox.cache() + "/thumbnails";
    const std::string bound = sandbox.home() + "/Downloads/bound";
    const std::string elsewhere = sandbox.home() + "/Downloads/elsewhere";
    makeFolder(thumbnails);
    makeFolder(bound);
    makeFolder(elsewhere);
    makeFolder(sandbox / "plain");
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        if (::mount("tmpfs", thumbnails.c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount(sandbox.home().c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((sandbox / "plain").c_str(), elsewhere.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            reason = std::string("cannot mount: ") + std::strerror(errno);
            return std::nullopt;
        }
        std::string problems;
        if (guard.checkItem(thumbnails) != Refusal::mountPoint) problems += "tmpfs mount point not refused; ";
        if (guard.checkFolderToEmpty(thumbnails)) problems += "a mounted cache folder cannot be emptied; ";
        if (!guard.checkItem(bound)) problems += "a bind mount of home not refused; ";
        if (guard.checkItem(elsewhere) != Refusal::mountPoint) problems += "a bind mount point not refused; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

}  // namespace
