/*
 * Checks storageCategories, which splits a disk total into named, colored rows from a size index
 * of folder paths. Each mac case builds its index through indexFor against one fixed mac Layout
 * and compares the result as Row values, so name, bytes, color and order all count. The Linux test
 * first writes a real user-dirs.dirs into a temporary home, so the XDG folders it declares decide
 * which folders feed the personal rows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/CategoryColor.h"
#include "scan/StorageCategories.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// The int64 extremes feed the cases for saturating sums and for negative sizes.
constexpr int64_t maxBytes = std::numeric_limits<int64_t>::max();
constexpr int64_t minBytes = std::numeric_limits<int64_t>::min();

// Holds only the fields under test; the defaulted equality lets EXPECT_EQ compare whole vectors of
// rows.
struct Row {
    std::string name;
    int64_t bytes;
    CategoryColor color;

    friend bool operator==(const Row&, const Row&) = default;
};

// Found by gtest through argument lookup, so a failing comparison prints each row as name, bytes
// and raw color value.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name << " " << row.bytes << " " << rawValue(row.color);
}

// Keeps the returned order, so the expected vectors also check the sorting.
std::vector<Row> rowsOf(const std::vector<StorageCategory>& categories) {
    std::vector<Row> rows;
    for (const auto& c : categories) rows.push_back({c.name, c.bytes, c.colorName});
    return rows;
}

// "~" stands for the home folder, any other path for a system path below the root.
SizeIndex indexFor(const Layout& layout, const std::vector<std::pair<std::string, int64_t>>& entries) {
    SizeIndex index;
    for (const auto& [path, bytes] : entries)
        index[path.starts_with('~') ? layout.home + path.substr(1) : layout.systemPath(path)] = bytes;
    return index;
}

// title names the instantiated test, index goes through indexFor, total is the disk total passed
// in, and expected lists the rows in their returned order.
struct CategoryCase {
    std::string title;
    std::vector<std::pair<std::string, int64_t>> index;
    int64_t total;
    std::vector<Row> expected;
};

// Prints only the title, so a failed case shows its name rather than its bytes.
void PrintTo(const CategoryCase& c, std::ostream* out) { *out << c.title; }

class MacCategoriesTest : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(MacCategoriesTest, RowsFromTheSizeIndex) {
    const CategoryCase& c = GetParam();
    Layout layout = Layout::mac("/Users/tester", "/fixture/root");
    EXPECT_EQ(rowsOf(storageCategories(indexFor(layout, c.index), c.total, layout)), c.expected);
}

using C = CategoryColor;

// In everyRowSortedEqualSizesInTableOrder, System Data is the user Library less its Developer
// folder, 1000 - 700 = 300, plus the four system paths, 40 + 30 + 20 + 10 = 100, giving 400. Other
// is 10000 less the other rows' 4408, giving 5592, and the "~" entry of 9000 is never a row of its
// own. Music and Videos tie at 250 and keep table order. Where the rows reach or pass the total,
// as with 350, 900, 0 or minBytes, no Other row appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacCategoriesTest,
    ::testing::Values(
        CategoryCase{"emptyIndexIsAllOther", {}, 5000, {{"Other", 5000, C::gray}}},
        CategoryCase{"nothingAtAll", {}, 0, {}},
        CategoryCase{"everyRowSortedEqualSizesInTableOrder",
                     {{"~/Library/Developer", 700},
                      {"~/Library", 1000},
                      {"/Library", 40},
                      {"/private/var", 30},
                      {"/opt", 20},
                      {"/usr/local", 10},
                      {"/Applications", 900},
                      {"~/Documents", 800},
                      {"~/Pictures", 600},
                      {"~/Downloads", 500},
                      {"~/Movies", 250},
                      {"~/Music", 250},
                      {"~/Desktop", 5},
                      {"~/.Trash", 3},
                      {"~", 9000}},
                     10000,
                     {{"Other", 5592, C::gray},
                      {"Applications", 900, C::purple},
                      {"Documents", 800, C::blue},
                      {"Developer", 700, C::orange},
                      {"Photos", 600, C::teal},
                      {"Downloads", 500, C::pink},
                      {"System Data", 400, C::indigo},
                      {"Music", 250, C::yellow},
                      {"Videos", 250, C::green},  // the "Movies" row, in this build's wording
                      {"Desktop", 5, C::gray},
                      {"Trash", 3, C::red}}},
        // The user's Library smaller than its Developer folder adds nothing, never less.
        CategoryCase{"libraryBelowDeveloper",
                     {{"~/Library", 100}, {"~/Library/Developer", 300}, {"/Library", 50}},
                     350,
                     {{"Developer", 300, C::orange}, {"System Data", 50, C::indigo}}},
        CategoryCase{"libraryMissing",
                     {{"~/Library/Developer", 300}},
                     1000,
                     {{"Other", 700, C::gray}, {"Developer", 300, C::orange}}},
        CategoryCase{"rowsReachTheTotal", {{"~/Music", 600}, {"~/Movies", 400}}, 1000,
                     {{"Music", 600, C::yellow}, {"Videos", 400, C::green}}},
        CategoryCase{"rowsPassTheTotal", {{"~/Music", 600}, {"~/Movies", 400}}, 900,
                     {{"Music", 600, C::yellow}, {"Videos", 400, C::green}}},
        CategoryCase{"oneByteLeftIsOther", {{"~/Music", 600}}, 601,
                     {{"Music", 600, C::yellow}, {"Other", 1, C::gray}}},
        // A damaged index: sums stop at the ends of the range instead of wrapping.
        CategoryCase{"hugeSizesSaturate",
                     {{"/Library", maxBytes}, {"/opt", maxBytes}, {"~/Documents", maxBytes}, {"~/Pictures", 1}},
                     5,
                     {{"System Data", maxBytes, C::indigo},
                      {"Documents", maxBytes, C::blue},
                      {"Photos", 1, C::teal}}},
        CategoryCase{"negativeSizesCountNothing",
                     {{"~/Library", minBytes}, {"~/Library/Developer", maxBytes}, {"~/Music", -5}},
                     minBytes,
                     {{"Developer", maxBytes, C::orange}}}),
    [](const auto& info) { return info.param.title; });

// The product's own table: no byte is counted in two rows, and the XDG user
// folders name the personal rows.
TEST(LinuxCategoriesTest, EveryByteInOneRow) {
    // The home must exist on disk: its .config/user-dirs.dirs decides which folders are the
    // personal rows.
    TemporaryFolder temp;
    const std::string home = temp / "home";
    std::filesystem::create_directories(home + "/.config");
    // Music moves to ~/Audio and Documents to ~/Docs, so ~/Music with 999 bytes must be ignored
    // and the 70 and 80 bytes used instead.
    writeTestFile(home + "/.config/user-dirs.dirs",
                  "XDG_MUSIC_DIR=\"$HOME/Audio\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    Layout layout = Layout::linux(home, temp / "root");

    SizeIndex index = indexFor(layout, {{"~", 9000},
                                        {"~/.cargo", 10},
                                        {"~/go", 5},
                                        {"~/.cache", 50},
                                        {"~/.local", 1000},
                                        {"~/.local/share/Trash", 300},
                                        {"~/.local/share/flatpak", 200},
                                        {"/var", 2000},
                                        {"/var/lib/flatpak", 500},
                                        {"/usr", 4000},
                                        {"~/Audio", 70},
                                        {"~/Music", 999},
                                        {"~/Docs", 80}});
    auto rows = rowsOf(storageCategories(index, 10000, layout));
    // The rows add up with no byte counted twice. Applications 4700 is /usr 4000 plus both flatpak
    // folders, 500 and 200. System Data 2050 is /var less its flatpak folder, 1500, plus ~/.local
    // less Trash and flatpak, 500, plus ~/.cache 50. Developer 15 is ~/.cargo and ~/go. Other is
    // 10000 - 7215 = 2785.
    std::vector<Row> expected = {{"Applications", 4700, C::purple}, {"Other", 2785, C::gray},
                                 {"System Data", 2050, C::indigo},  {"Trash", 300, C::red},
                                 {"Documents", 80, C::blue},        {"Music", 70, C::yellow},
                                 {"Developer", 15, C::orange}};
    EXPECT_EQ(rows, expected);
}

}  // namespace
