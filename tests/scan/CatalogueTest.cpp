/*
 * Checks how measureTemporaryItems turns a size index, a Layout and a set of excluded folders into
 * catalogue items. The tests cover which rows pass the size minimum, which of a row's paths count,
 * how a folder an earlier row claimed drops out of later on-disk measures, and the order items
 * come back in. Each test builds a Home inside a temporary folder and creates the folders or sized
 * files it needs. It then compares the result through itemsOf, which keeps only names, paths and
 * byte counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scan/Catalogue.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// Reduced form of a result item. The defaulted equality compares name, each path in order and
// bytes, so EXPECT_EQ on a vector of Item also checks item order and path order.
struct Item {
    std::string name;
    std::vector<std::string> paths;
    int64_t bytes;

    friend bool operator==(const Item&, const Item&) = default;
};

// Lets gtest show an Item readably in failure messages.
void PrintTo(const Item& item, std::ostream* out) {
    *out << item.name << " " << item.bytes << " [";
    for (const auto& p : item.paths) *out << " " << p;
    *out << " ]";
}

// Keeps each result's name, bytes and url paths in the order measureTemporaryItems returned them,
// so tests can check ordering as well as content.
std::vector<Item> itemsOf(const std::vector<TempItem>& items) {
    std::vector<Item> out;
    for (const auto& item : items) {
        Item row{item.name, {}, item.bytes};
        for (const auto& url : item.urls) row.paths.push_back(url.path);
        out.push_back(std::move(row));
    }
    return out;
}

// A home folder in a temporary folder; "~" in paths stands for it.
struct Home {
    TemporaryFolder temp;
    // Built from temp, which is declared first and so constructed first. Moving this member above
    // temp would read a folder not yet made.
    std::string home = temp / "home";

    std::string operator()(const std::string& path) const {
        // Only a leading '~' is replaced: "~/Library/Logs" becomes home + "/Library/Logs", while
        // "/" or a full temporary path passes through unchanged.
        return path.starts_with('~') ? home + path.substr(1) : path;
    }
    void folder(const std::string& path) const { spanwell::testing::makeFolder((*this)(path)); }
    // A file with `bytes` allocated; returns what the disk really gives it.
    int64_t file(const std::string& path, int64_t bytes) const {
        return spanwell::testing::sizedFile((*this)(path), bytes);
    }
    std::vector<std::string> paths(std::initializer_list<const char*> list) const {
        std::vector<std::string> out;
        for (const char* p : list) out.push_back((*this)(p));
        return out;
    }
};

// One parameterised case: folders to create under Home, index entries keyed by "~" paths, and the
// items expected back in order.
struct IndexCase {
    std::string title;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, int64_t>> index;
    std::vector<Item> expected;  // paths with "~"
};

void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.title; }

class CatalogueFromIndexTest : public ::testing::TestWithParam<IndexCase> {};

// Folders are created first because a path missing on disk counts nothing whatever the index says.
// Index keys and expected paths go through the same Home so they match the real locations.
TEST_P(CatalogueFromIndexTest, ItemsFromIndexedSizes) {
    const IndexCase& c = GetParam();
    Home h;
    for (const auto& f : c.folders) h.folder(f);
    SizeIndex index;
    for (const auto& [path, bytes] : c.index) index[h(path)] = bytes;
    std::vector<Item> expected = c.expected;
    for (auto& item : expected)
        for (auto& p : item.paths) p = h(p);
    EXPECT_EQ(itemsOf(measureTemporaryItems(index, Layout::mac(h.home, h.temp / "root"), {})), expected);
}

// The first two cases pin the minimum: 1'000'000 bytes gives no item and 1'000'001 does. In
// aRowAddsItsPaths, 600'000 + 400'001 = 1'000'001 passes as one row, while the Yarn entry counts
// nothing because its folder is never made. indexedParentIncludesClaimedChild shows items sorted
// largest first. equalSizesKeepTableOrder lists its index in reverse, so ties follow the catalogue
// rows, not the index. The final lambda names each instance by its title, so titles must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueFromIndexTest,
    ::testing::Values(
        IndexCase{"exactlyTheMinimumIsNoItem", {"~/Library/Logs"}, {{"~/Library/Logs", 1'000'000}}, {}},
        IndexCase{"oneByteMoreIsAnItem",
                  {"~/Library/Logs"},
                  {{"~/Library/Logs", 1'000'001}},
                  {{"User logs", {"~/Library/Logs"}, 1'000'001}}},
        IndexCase{"aRowAddsItsPaths",
                  {"~/.npm/_cacache", "~/Library/pnpm/store"},
                  {{"~/.npm/_cacache", 600'000}, {"~/Library/pnpm/store", 400'001}, {"~/Library/Caches/Yarn", 5'000'000}},
                  {{"npm, yarn and pnpm caches", {"~/.npm/_cacache", "~/Library/pnpm/store"}, 1'000'001}}},
        // Missing folders count nothing whatever the index says; empty ones are left out.
        IndexCase{"emptyOrMissingIsNothing",
                  {"~/.docker", "~/.gradle/caches"},
                  {{"~/.docker", 0},
                   {"~/.gradle/caches", -5'000'000},
                   {"~/Library/Containers/com.docker.docker/Data/vms", 9'000'000}},
                  {}},
        IndexCase{"emptyPathLeavesTheRowsOtherPaths",
                  {"~/.gradle/caches", "~/.m2/repository"},
                  {{"~/.gradle/caches", 0}, {"~/.m2/repository", 2'000'000}},
                  {{"Gradle and Maven caches", {"~/.m2/repository"}, 2'000'000}}},
        // An indexed size includes the folders an earlier row claimed.
        IndexCase{"indexedParentIncludesClaimedChild",
                  {"~/Library/Caches/Google/Chrome", "~/Library/Caches/com.apple.QuickLook.thumbnailcache"},
                  {{"~/Library/Caches/Google/Chrome", 2'000'000},
                   {"~/Library/Caches", 3'000'000},
                   {"~/Library/Caches/com.apple.QuickLook.thumbnailcache", 1'500'000}},
                  {{"Application caches", {"~/Library/Caches"}, 3'000'000},
                   {"Browser caches", {"~/Library/Caches/Google/Chrome"}, 2'000'000},
                   {"Quick Look thumbnails", {"~/Library/Caches/com.apple.QuickLook.thumbnailcache"}, 1'500'000}}},
        IndexCase{"equalSizesKeepTableOrder",
                  {"~/Library/Caches/Homebrew", "~/.gradle/caches", "~/Library/Logs", "~/.Trash"},
                  {{"~/.Trash", 2'000'000},
                   {"~/Library/Logs", 2'000'000},
                   {"~/.gradle/caches", 2'000'000},
                   {"~/Library/Caches/Homebrew", 2'000'000},
                   {"~/Library/Caches", 9'000'000}},
                  {{"Application caches", {"~/Library/Caches"}, 9'000'000},
                   {"Homebrew downloads", {"~/Library/Caches/Homebrew"}, 2'000'000},
                   {"Gradle and Maven caches", {"~/.gradle/caches"}, 2'000'000},
                   {"User logs", {"~/Library/Logs"}, 2'000'000},
                   {"Trash", {"~/.Trash"}, 2'000'000}}}),
    [](const auto& info) { return info.param.title; });

// Folders the walk did not record are measured on disk (allocated bytes),
// leaving out what earlier items claimed.
TEST(CatalogueFallbackTest, MeasureLeavesClaimedFoldersOut) {
    Home h;
    int64_t chrome = h.file("~/Library/Caches/Google/Chrome/cache.db", 1'500'000);
    int64_t other = h.file("~/Library/Caches/com.example.app/blob", 1'200'000);
    // The index is empty, so every folder is measured on disk. Application caches holds only the
    // other file because the Browser caches row claimed Chrome first, and the larger Chrome item
    // is listed first.
    auto items = itemsOf(measureTemporaryItems({}, Layout::mac(h.home, h.temp / "root"), {}));
    EXPECT_EQ(items, (std::vector<Item>{{"Browser caches", h.paths({"~/Library/Caches/Google/Chrome"}), chrome},
                                        {"Application caches", h.paths({"~/Library/Caches"}), other}}));
}

// A row below the minimum claims nothing, so its folder still counts in the
// measure of the folder around it.
TEST(CatalogueFallbackTest, RowBelowTheMinimumClaimsNothing) {
    Home h;
    int64_t yarn = h.file("~/Library/Caches/Yarn/blob", 600'000);
    int64_t other = h.file("~/Library/Caches/com.example.app/blob", 600'000);
    // Guards the premise: were the disk to allocate more than the 1'000'000 minimum, the Yarn row
    // would become an item, claim its folder and change the expected total.
    ASSERT_LE(yarn, 1'000'000);
    auto items = itemsOf(measureTemporaryItems({}, Layout::mac(h.home, h.temp / "root"), {}));
    // About 600'000 + 600'000 on disk, so only the enclosing row passes the minimum, and it
    // carries the Yarn bytes inside it.
    EXPECT_EQ(items, (std::vector<Item>{{"Application caches", h.paths({"~/Library/Caches"}), yarn + other}}));
}

TEST(CatalogueFallbackTest, LinuxPlacesWithIndexAndMeasure) {
    Home h;
    int64_t thumbnails = h.file("~/.cache/thumbnails/large/a.png", 2'000'000);
    int64_t firefox = h.file("~/.cache/mozilla/firefox/profile/cache2/entry", 1'500'000);
    int64_t misc = h.file("~/.cache/fontconfig/cache-7", 1'100'000);
    // Only a subfolder of the Trash is created on disk; the item reports the 7'000'000 indexed for
    // ~/.local/share/Trash itself.
    h.folder("~/.local/share/Trash/files");
    h.folder("~/Library/Logs");  // no place on this layout: never looked at
    SizeIndex index{{h("~/.local/share/Trash"), 7'000'000}, {h("~/Library/Logs"), 8'000'000}};
    // Firefox is left out of the caches total because the browser row claimed it first. Items come
    // back largest first: 7'000'000, then misc + thumbnails, thumbnails, firefox.
    auto items = itemsOf(measureTemporaryItems(index, Layout::linux(h.home, h.temp / "root"), {}));
    // The thumbnails row comes after the caches row, so the caches still hold it.
    EXPECT_EQ(items, (std::vector<Item>{{"Trash", h.paths({"~/.local/share/Trash"}), 7'000'000},
                                        {"Application caches", h.paths({"~/.cache"}), misc + thumbnails},
                                        {"Quick Look thumbnails", h.paths({"~/.cache/thumbnails"}), thumbnails},
                                        {"Browser caches", h.paths({"~/.cache/mozilla/firefox"}), firefox}}));
}

// Nothing inside an excluded folder is proposed, and a fallback measure
// leaves an excluded folder out, as the walk leaves it out of the size index.
// An excluded folder the walk never meets (above the home folder, such as
// "/") excludes nothing, there as here.
TEST(CatalogueExclusionsTest, PlacesInsideExcludedFoldersYieldNothing) {
    Home h;
    int64_t yarn = h.file("~/.cache/yarn/v6/blob", 1'500'000);
    int64_t firefox = h.file("~/.cache/mozilla/firefox/p/cache2/entry", 1'200'000);
    int64_t misc = h.file("~/.cache/fontconfig/cache-7", 1'100'000);
    int64_t npm = h.file("~/.npm/_cacache/index", 1'300'000);
    int64_t secret = h.file("~/.npm/_cacache/private/blob", 900'000);
    const Layout layout = Layout::linux(h.home, h.temp / "root");
    // Totals when nothing is excluded: the private blob counts inside ~/.npm/_cacache. This row
    // claims the yarn folder under ~/.cache, so Application caches below holds only the fontconfig
    // file.
    const Item npmRow{"npm, yarn and pnpm caches", h.paths({"~/.npm/_cacache", "~/.cache/yarn"}), npm + secret + yarn};
    const Item browsers{"Browser caches", h.paths({"~/.cache/mozilla/firefox"}), firefox};
    const Item caches{"Application caches", h.paths({"~/.cache"}), misc};
    struct Case {
        std::vector<std::string> excluded;
        std::vector<Item> expected;
    };
    // Excluding ~/.cache drops the yarn path along with the browser and caches items. Excluding
    // ~/.cache/mozilla drops the browser item without adding firefox back into caches. Excluding
    // the private subfolder removes only secret's bytes from the npm total. "/" and the temporary
    // folder itself both lie above the home folder and change nothing.
    const Case cases[] = {
        {{}, {npmRow, browsers, caches}},
        {{"~/.cache"}, {{"npm, yarn and pnpm caches", h.paths({"~/.npm/_cacache"}), npm + secret}}},
        {{"~/.cache/mozilla"}, {npmRow, caches}},
        {{"~/.npm/_cacache/private"},
         {{"npm, yarn and pnpm caches", h.paths({"~/.npm/_cacache", "~/.cache/yarn"}), npm + yarn}, browsers, caches}},
        {{"/", h.temp.path()}, {npmRow, browsers, caches}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        std::unordered_set<std::string> excluded;
        for (const std::string& path : c.excluded) excluded.insert(h(path));
        // Adds the first excluded path to failure output beside the row name.
        SCOPED_TRACE(c.excluded.empty() ? "nothing excluded" : c.excluded.front());
        EXPECT_EQ(itemsOf(measureTemporaryItems({}, layout, excluded)), c.expected);
    }
}

// Claims compare whole paths: a later row naming a claimed folder skips it,
// one naming a folder inside it does not.
TEST(CatalogueClaimsTest, OnlyTheSamePathIsSkipped) {
    Home h;
    for (const char* f : {"~/a/inner", "~/b"}) h.folder(f);
    Layout layout = Layout::mac(h.home, h.temp / "root");
    // Replaces the layout's catalogue with three rows so claims can be traced. First takes ~/a.
    // Second names ~/a again and keeps only ~/b. Third keeps ~/a/inner even though First claimed
    // its parent.
    layout.catalogue = {{"First", {h("~/a")}, "Safe"},
                        {"Second", {h("~/a"), h("~/b")}, "Safe"},
                        {"Third", {h("~/a/inner"), h("~/a/")}, "Safe"}};
    SizeIndex index{{h("~/a"), 3'000'000}, {h("~/b"), 2'000'000}, {h("~/a/inner"), 1'500'000}};
    // Third's "~/a/" spelling contributes nothing to the expected result; only the inner folder's
    // indexed 1'500'000 is reported.
    EXPECT_EQ(itemsOf(measureTemporaryItems(index, layout, {})),
              (std::vector<Item>{{"First", h.paths({"~/a"}), 3'000'000},
                                 {"Second", h.paths({"~/b"}), 2'000'000},
                                 {"Third", h.paths({"~/a/inner"}), 1'500'000}}));
}

}  // namespace
