/*
 * Checks scanRoots and sizeIndexPaths on mac and Linux layouts built over a temporary home and a
 * root. scanRoots gives the home folder, then the table roots that exist in table order, whatever
 * the order they were made in. sizeIndexPaths also holds fixed folders whether or not they exist,
 * every category term with its cut-out inner folders, and the catalogue locations. Machine makes
 * the paths under the root, and its expand turns "~" paths into home paths and others into root
 * paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "scan/Catalogue.h"
#include "scan/ScanRoots.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::makeFolder;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeFixtureFile;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> pathsOf(const std::vector<FileURL>& urls) {
    std::vector<std::string> paths;
    for (const auto& url : urls) paths.push_back(url.path);
    return paths;
}

// A home folder and a system root side by side in a temporary folder.
struct Machine {
    TemporaryFolder temp;
    std::string home = temp / "home";
    std::string root = temp / "root";

    Machine() { makeFolder(home); }
    void folder(const std::string& systemPath) { makeFolder(root + systemPath); }
    void file(const std::string& systemPath) { writeFixtureFile(root + systemPath, "x"); }
    // "~" paths below the home folder, others below the root.
    std::unordered_set<std::string> expand(std::initializer_list<const char*> paths) const {
        std::unordered_set<std::string> out;
        // substr(1) keeps the slash after "~", so "~/Library" becomes home + "/Library", and "~"
        // alone becomes home.
        for (std::string p : paths) out.insert(p.starts_with('~') ? home + p.substr(1) : root + p);
        return out;
    }
};

TEST(ScanRootsTest, MacRootsThatExistInTableOrder) {
    Machine m;
    m.folder("/private/var");
    m.folder("/Applications");
    m.file("/usr/local");  // a file at the path counts as existing
    // /private/var was made first but comes after /Applications, so the order follows the table,
    // not creation.
    EXPECT_EQ(pathsOf(scanRoots(Layout::mac(m.home, m.root))),
              (std::vector<std::string>{m.home, m.root + "/Applications", m.root + "/private/var",
                                        m.root + "/usr/local"}));
}

TEST(ScanRootsTest, LinuxRootsThatExistInTableOrder) {
    Machine m;
    m.folder("/srv");
    m.folder("/usr");
    EXPECT_EQ(pathsOf(scanRoots(Layout::linux(m.home, m.root))),
              (std::vector<std::string>{m.home, m.root + "/usr", m.root + "/srv"}));
}

TEST(SizeIndexPathsTest, MacRootsFixedFoldersAndCatalogue) {
    Machine m;
    m.folder("/Applications");
    m.folder("/opt");
    auto expected = m.expand({
        // the existing roots
        "~", "/Applications", "/opt",
        // the fixed folders, whether they exist or not
        "~/Library", "~/Library/Developer", "~/Documents", "~/Pictures", "~/Downloads", "~/Music", "~/Movies",
        "~/Desktop", "~/.Trash", "/Library", "/private/var", "/usr/local",
        // the catalogue
        "~/Library/Developer/Xcode/DerivedData", "~/Library/Developer/CoreSimulator/Devices",
        "~/Library/Developer/CoreSimulator/Caches", "~/Library/Developer/XCTestDevices",
        "~/Library/Developer/Xcode/iOS DeviceSupport", "~/Library/Developer/Xcode/watchOS DeviceSupport",
        "~/Library/Containers/com.docker.docker/Data/vms", "~/.docker", "~/.npm/_cacache", "~/Library/Caches/Yarn",
        "~/Library/pnpm/store", "~/Library/Caches/Homebrew", "~/Library/Caches/org.swift.swiftpm", "~/.gradle/caches",
        "~/.m2/repository", "~/Library/Caches/Google/Chrome", "~/Library/Caches/com.apple.Safari",
        "~/Library/Caches/Firefox", "~/Library/Caches", "~/Library/Logs",
        "~/Library/Caches/com.apple.QuickLook.thumbnailcache",
        "~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads",
    });
    auto paths = sizeIndexPaths(Layout::mac(m.home, m.root));
    EXPECT_EQ(paths, expected);
    // /usr/local does not exist on disk, yet it is in the set as a fixed folder.
    EXPECT_FALSE(fs::exists(m.root + "/usr/local"));
    EXPECT_TRUE(paths.contains(m.root + "/usr/local"));
}

TEST(SizeIndexPathsTest, RootsAreKeptWithoutTrailingSlash) {
    Machine m;
    // Whatever its trailing slash, the home folder is recorded without it.
    for (const Layout& layout : {Layout::mac(m.home + "/", m.root), Layout::linux(m.home + "/", m.root)}) {
        auto paths = sizeIndexPaths(layout);
        EXPECT_TRUE(paths.contains(m.home));
        EXPECT_FALSE(paths.contains(m.home + "/"));
    }
}

// Whatever the categories and the catalogue look up, the walk records, on
// both layouts; on Linux that includes folders cut out of a category (the
// Trash inside ~/.local) and the XDG user folders.
TEST(SizeIndexPathsTest, HoldsEveryFolderTheCategoriesAndCatalogueRead) {
    Machine m;
    m.folder("/usr");
    fs::create_directories(m.home + "/.config");
    // This remaps the music folder to ~/Audio, so the Linux set holds ~/Audio and not ~/Music.
    writeTestFile(m.home + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Audio\"\n");
    XdgEnvironment xdg;
    // The cache home lies outside home, so its thumbnails folder must come from here.
    xdg.cacheHome = m.temp / "cache";
    for (const Layout& layout : {Layout::mac(m.home, m.root), Layout::linux(m.home, m.root, xdg)}) {
        auto paths = sizeIndexPaths(layout);
        for (const auto& category : layout.categories)
            for (const auto& term : category.terms) {
                EXPECT_TRUE(paths.contains(term.path)) << term.path;
                for (const auto& inner : term.minus) EXPECT_TRUE(paths.contains(inner)) << inner;
            }
        for (const auto& location : catalogueLocations(layout)) EXPECT_TRUE(paths.contains(location)) << location;
    }
    auto linux = sizeIndexPaths(Layout::linux(m.home, m.root, xdg));
    // /srv and /var/lib/flatpak were never made here, yet the Linux set holds them.
    for (const auto& path : m.expand({"~", "/usr", "~/Audio", "~/.local", "~/.local/share/Trash",
                                      "~/.local/share/flatpak", "/var/lib/flatpak", "/srv"}))
        EXPECT_TRUE(linux.contains(path)) << path;
    EXPECT_TRUE(linux.contains(m.temp / "cache/thumbnails"));
    EXPECT_FALSE(linux.contains(m.home + "/Music"));
}

}  // namespace
