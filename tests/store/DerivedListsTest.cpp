// The lists, totals and scales the store derives for the screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/SearchQuery.h"
#include "store/StoreFixture.h"
#include "support/LocalDates.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"

namespace spanwell::testing {
namespace {

using DerivedLists = StoreFixture;

// Maps each item to its name in list order, so the comparisons check the order of the rows as well
// as their contents.
template <class Item, class Name>
std::vector<std::string> namesOf(const std::vector<Item>& items, Name name) {
    std::vector<std::string> names;
    for (const Item& item : items) names.push_back(name(item));
    return names;
}

TEST(SearchQuery, TrimsSpacesAndTabsButNotLineBreaks) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Plain spaces and tabs, and the Unicode space separators, are trimmed from both ends. A lone
    // line break is kept, inner spaces are kept, and an invalid byte stays as it is.
    const std::vector<Case> cases{
        {"   ", ""},
        {" \t cafe \t", "cafe"},
        {"\u00a0\u3000cafe\u2009", "cafe"},  // Unicode space separators
        {"\n", "\n"},
        {" a b ", "a b"},
        {"\xff ", "\xff"},  // invalid UTF-8 stays
    };
    for (const Case& c : cases) {
        // Labels each failure with its row of the table.
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(trimmedSearchText(c.text), c.trimmed) << c.text;
    }
}

TEST(SearchQuery, IgnoresCaseAndDiacritics) {
    struct Case {
        std::string query;
        std::string text;
        bool found;
    };
    // Matching ignores case and accents, including an accent written as a separate combining mark.
    // An empty query matches anything; an empty text matches no non-empty query. A line break is
    // matched literally, and invalid UTF-8 on either side still matches byte for byte.
    const std::vector<Case> cases{
        {"cafe", "Café Photos", true},
        {"CAFÉ", "Café Photos", true},
        {"cafe", "Cafe\u0301 Photos", true},  // a decomposed accent
        {"photos", "Café Photos", true},
        {"tea", "Café Photos", false},
        {"", "anything", true},
        {"cafe", "", false},
        {"\n", "two\nlines", true},
        {"\n", "one line", false},
        {"caf", "caf\xff\xfe", true},  // invalid UTF-8 in a name
        {"\xff", "caf\xff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        SearchQuery query(c.query);
        EXPECT_EQ(query.contains(c.text), c.found) << c.query << " in " << c.text;
    }
    // A query that is not empty matches nothing in an empty list of texts.
    EXPECT_FALSE(SearchQuery("x").matches({}));
}

// Spaces alone trim to nothing, so no search is active and both temporary items show; a line break
// is kept by trimming, so it does search and matches neither.
TEST_F(DerivedLists, ASearchOfOnlySpacesFiltersNothing) {
    auto store = makeStore();
    store->applyScan(result(1), true);
    store->searchText.set("   ");
    EXPECT_FALSE(store->isSearching());
    EXPECT_EQ(store->filteredTempItems().size(), 2u);
    store->searchText.set("\n");
    EXPECT_TRUE(store->isSearching());
    EXPECT_TRUE(store->filteredTempItems().empty());
}

TEST_F(DerivedLists, EachListMatchesTheSearchOnItsOwnTexts) {
    ScanResult scan = result(1);
    scan.temporaryItems = {{"Café Photos", {FileURL(home + "/Pictures/cache")}, 1, "Safe"},
                           {"No place", {}, 2, "Rebuilds on next compile"}};
    scan.apps = {{FileURL("/opt/Tool"), "Tool", 1, 0, std::nullopt, 0, "2.1"},
                 {FileURL("/opt/Other"), "Other", 1, 0, std::nullopt, 0, ""}};
    scan.snapshots = {{"com.example.snap.1", localDate(2024, 3, 5, 15, 42)}};
    auto store = makeStore();
    store->applyScan(scan, true);
    DuplicateGroup photos = group("p", 10, 2);
    photos.copies[1].url = FileURL(home + "/Pictures/holiday.jpg");
    store->duplicates.set({group("a", 10, 2), photos});

    struct Case {
        std::string query;
        std::vector<std::string> temp, apps, duplicates, snapshots;
    };
    // Each list is searched on its own texts. "~/pictures" matches the home-shortened path of the
    // temp item and of the holiday.jpg copy. The em dash is the text shown for an item without a
    // place. "rebuilds" matches a description, "version 2.1" an app's version, and "mar 5" the
    // snapshot's date.
    const std::vector<Case> cases{
        {"cafe", {"Café Photos"}, {}, {}, {}},
        {"~/pictures", {"Café Photos"}, {}, {"p.bin"}, {}},
        {"\u2014", {"No place"}, {}, {}, {}},
        {"rebuilds", {"No place"}, {}, {}, {}},
        {"version 2.1", {}, {"Tool"}, {}, {}},
        {"mar 5", {}, {}, {}, {"com.example.snap.1"}},
        {"a.bin", {}, {}, {"a.bin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        store->searchText.set(c.query);
        EXPECT_EQ(namesOf(store->filteredTempItems(), [](const TempItem& i) { return i.name; }), c.temp);
        EXPECT_EQ(namesOf(store->filteredApps(), [](const InstalledApp& a) { return a.name; }), c.apps);
        EXPECT_EQ(namesOf(store->filteredDuplicates(), [](const DuplicateGroup& g) { return g.name; }), c.duplicates);
        EXPECT_EQ(namesOf(store->filteredSnapshots(), [](const Snapshot& s) { return s.name; }), c.snapshots);
    }
}

TEST_F(DerivedLists, TheAgeFilterCountsWholeCalendarMonths) {
    // All ages count back from May 31, 2024.
    now = localDate(2024, 5, 31, 12, 0);
    ScanResult scan = result(1);
    scan.largeFiles = {
        {FileURL(home + "/Downloads/three"), 30, localDate(2024, 2, 29, 12, 0), "ZIP"},   // three months back from May 31
        {FileURL(home + "/Downloads/almost"), 20, localDate(2024, 3, 1, 12, 0), "ISO"},  // two months and 30 days
        {FileURL(home + "/Downloads/year"), 10, localDate(2023, 5, 31, 12, 0), "ISO"},
        {FileURL(home + "/Downloads/future"), 5, localDate(2024, 8, 1, 12, 0), "ZIP"},
    };
    auto store = makeStore();
    store->applyScan(scan, true);
    struct Case {
        AgeFilter filter;
        std::string query;
        std::vector<std::string> names;
    };
    // Feb 29 is three whole calendar months back from May 31, so it passes the three-month filter;
    // Mar 1 is two months and 30 days, so it does not. The future date passes only "any". "zip"
    // matches the kind, and "~/downloads" matches the folder.
    const std::vector<Case> cases{
        {AgeFilter::threeMonths, "", {"three", "year"}},
        {AgeFilter::sixMonths, "", {"year"}},
        {AgeFilter::oneYear, "", {"year"}},
        {AgeFilter::any, "", {"three", "almost", "year", "future"}},
        {AgeFilter::any, "zip", {"three", "future"}},
        {AgeFilter::any, "~/downloads", {"three", "almost", "year", "future"}},  // the folder, home shown as "~"
        {AgeFilter::threeMonths, "three", {"three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        store->ageFilter.set(c.filter);
        store->searchText.set(c.query);
        EXPECT_EQ(namesOf(store->filteredLargeFiles(), [](const LargeFile& f) { return f.name(); }), c.names)
            << rawValue(c.filter) << " / " << c.query;
    }
}

TEST_F(DerivedLists, SelectionTotalsCountHiddenRowsAndIgnoreUnknownIds) {
    ScanResult scan = result(1);
    scan.largeFiles = {{FileURL(home + "/old"), 30, Date{}, "ZIP"}, {FileURL(home + "/new"), 20, now, "ZIP"}};
    scan.apps = {{FileURL("/opt/Tool"), "Tool", 100, 11, std::nullopt, 0, ""}};
    auto store = makeStore();
    store->applyScan(scan, true);
    // new.iso is dated now, so the age filter hides it, and so does the search. "gone" is in no
    // list.
    store->selectedLargeFiles.set({FileURL(home + "/new"), FileURL(home + "/gone")});
    store->selectedApps.set({FileURL("/opt/Tool")});
    store->selectedTempItems.set({"Docker", "gone"});
    store->searchText.set("nothing matches this");
    EXPECT_TRUE(store->filteredLargeFiles().empty());
    // Selection totals count selected rows that filters hide and skip unknown ids: 20 for new
    // alone, and 100 + 11 = 111 for the app.
    EXPECT_EQ(store->selectedLargeFilesBytes(), 20);  // hidden by the age filter and the search
    EXPECT_EQ(store->selectedAppsBytes(), 111);
    EXPECT_EQ(store->selectedTempItemsBytes(), 70'000);
    EXPECT_EQ(store->tempItemsBytes(), 120'000);
    EXPECT_EQ(store->selectedPlanBytes(), 120'000);
    // An id that is in no plan line selects nothing, so the plan total falls to 0.
    store->selectedPlanItems.set({UUID::random()});
    EXPECT_TRUE(store->selectedPlan().empty());
    EXPECT_EQ(store->selectedPlanBytes(), 0);
}

// Places that lie within others (the browser caches and thumbnails inside
// ~/.cache, an application's cache folder) are counted once in every total.
TEST_F(DerivedLists, TotalsCountANestedFolderOnce) {
    const std::string h = home;
    ScanResult scan = cleanupScan();
    // Gives the app's cache folder under ~/.cache a measured size of 15,000.
    scan.sizeIndex[h + "/.cache/tool"] = 15'000;
    auto store = makeStore();
    store->applyScan(scan, true);
    // The nested locations add nothing beyond ~/.cache's 900,000; npm's 50,000 lies elsewhere and
    // is added.
    EXPECT_EQ(store->tempItemsBytes(), 900'000 + 50'000);
    store->selectedTempItems.set({"Browser caches", "Thumbnails"});
    EXPECT_EQ(store->selectedTempItemsBytes(), 400'000);
    store->selectedTempItems.set({"Browser caches", "Application caches"});
    EXPECT_EQ(store->selectedTempItemsBytes(), 900'000);

    const PlanItem caches{UUID::random(), "Caches", "", 900'000, CleanupRisk::safe,
                          PlanAction::deleteContents({FileURL(h + "/.cache")})};
    const PlanItem swift{UUID::random(), "Swift", "", 40'000, CleanupRisk::safe,
                         PlanAction::deleteContents({FileURL(h + "/.cache/org.swift.swiftpm")})};
    const PlanItem apps{UUID::random(), "Apps", "", 120'000, CleanupRisk::review,
                        PlanAction::trash({FileURL(h + "/Applications/Tool.AppImage"), FileURL(h + "/.cache/tool")})};
    store->plan.set({caches, swift, apps});
    // Swift lies under ~/.cache and adds 0; Apps loses its 15,000 nested cache: 120,000 − 15,000 =
    // 105,000.
    EXPECT_EQ(store->reclaimableBytes(), 900'000 + 0 + 105'000);
    store->selectedPlanItems.set({caches.id, apps.id});
    EXPECT_EQ(store->selectedPlanBytes(), 900'000 + 105'000);
    // Without the outer folder, each counts whole.
    store->selectedPlanItems.set({swift.id, apps.id});
    EXPECT_EQ(store->selectedPlanBytes(), 40'000 + 120'000);
}

TEST_F(DerivedLists, LoginItemsThatRunAtLoadAreSortedByLabelInPlainOrder) {
    ScanResult scan = result(1);
    auto item = [](std::string label, bool runs) { return LoginItem{label, FileURL("/" + label), runs, true, true}; };
    // The one item that does not run at load is left out. Upper case sorts before lower case,
    // accented labels come after "zeta", and the two spellings of école keep their input order.
    scan.loginItems = {item("beta", true), item("Alpha", true), item("off", false), item("alpha", true),
                       item("e\u0301cole", true), item("\u00e9cole", true), item("zeta", true)};
    auto store = makeStore();
    store->applyScan(scan, true);
    EXPECT_EQ(namesOf(store->sortedLoginItems(), [](const LoginItem& i) { return i.url.path; }),
              (std::vector<std::string>{"/Alpha", "/alpha", "/beta", "/zeta", "/e\u0301cole", "/\u00e9cole"}));
}

TEST_F(DerivedLists, TheSizeScaleCorrectsOnlyALargeOvercount) {
    struct Case {
        int64_t total, free, measured;
        double scale;
    };
    // Used space is total − free = 100. A count of 115 is left alone, but 116 is scaled down to
    // 100/116. Counts at or below used, a disk with nothing used, free above total, and a count of
    // 0 all give a scale of 1.
    const std::vector<Case> cases{
        {200, 100, 115, 1},
        {200, 100, 116, 100.0 / 116},
        {200, 100, 90, 1},
        {100, 100, 500, 1},  // nothing used
        {200, 300, 500, 1},
        {200, 100, 0, 1},
    };
    auto store = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        ScanResult scan = result(1);
        scan.volume.total = c.total;
        scan.volume.free = c.free;
        scan.measuredBytes = c.measured;
        store->scan.set(scan);
        EXPECT_DOUBLE_EQ(store->sizeScale(), c.scale) << c.measured;
    }
}

TEST_F(DerivedLists, DiskBytesFollowTheVolumeThatHoldsANode) {
    constexpr int64_t GB = 1'000'000'000;
    ScanResult scan = result(1);
    scan.tree = testing::folder("", {testing::leaf("/", 500 * GB), testing::leaf("/Volumes/Backup", 100 * GB)});
    scan.volumeRoots = {{"/", "Disk", 400 * GB, 500 * GB}, {"/Volumes/Backup", "Backup", 100 * GB, 100 * GB}};
    auto store = makeStore();
    store->scan.set(scan);
    struct Case {
        NodePtr node;
        int64_t bytes;
    };
    // A node's bytes are scaled by the two figures listed for its volume: on "/", 400 GB over 500
    // GB turns 10 GB into 8 GB. Backup's figures are equal, so sizes there stay the same, and the
    // volume's own root node shows 100 GB. "/Volumes/BackupX" does not lie inside
    // "/Volumes/Backup", so it counts under "/".
    const std::vector<Case> cases{
        {testing::leaf("/Volumes/Backup/Photos", 10 * GB), 10 * GB},
        {testing::leaf("/Users/a", 10 * GB), 8 * GB},
        {testing::leaf("/Volumes/Backup", 1), 100 * GB},
        {testing::leaf("/Volumes/BackupX/a", 10 * GB), 8 * GB},  // not inside /Volumes/Backup
        {scan.tree, 500 * GB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(store->diskBytes(*c.node), c.bytes) << c.node->id;
    }

    // One volume: the root shows the volume's used space whatever the tree holds.
    ScanResult single = result(1);
    single.volume.total = 300;
    single.volume.free = 100;
    store->scan.set(single);
    // With one volume the root shows total − free: 300 − 100 = 200. When free exceeds total, as
    // with 400, it shows 0.
    EXPECT_EQ(store->diskBytes(*single.tree), 200);
    single.volume.free = 400;
    store->scan.set(single);
    EXPECT_EQ(store->diskBytes(*single.tree), 0);
    // With no volume roots listed, a node keeps its own size of 7.
    single.volumeRoots.clear();
    store->scan.set(single);
    EXPECT_EQ(store->diskBytes(*testing::leaf("/x", 7)), 7);
}

}  // namespace
}  // namespace spanwell::testing
