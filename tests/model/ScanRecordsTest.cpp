#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "model/CategoryColor.h"
#include "model/ScanRecords.h"
#include "platform/CurrentLocale.h"
#include "support/LocalDates.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::localDate;

namespace {

class ScanRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentLocale("en_US"); }
    void TearDown() override { setCurrentLocale("en_US"); }
};

}  // namespace

TEST_F(ScanRecordsTest, LargeFileAgeFollowsWholeCalendarMonths) {
    struct Case {
        Date now;
        int months;
        const char* text;
    } cases[] = {
        {localDate(2024, 1, 15, 12, 0), 0, "This month"},
        {localDate(2024, 2, 15, 11, 59), 0, "This month"},
        {localDate(2024, 2, 15, 12, 0), 1, "1 month"},
        // Daylight saving starts on 10 March: one hour fewer, still two calendar months.
        {localDate(2024, 3, 15, 12, 0), 2, "2 months"},
        {localDate(2024, 12, 15, 12, 0), 11, "11 months"},
        {localDate(2025, 1, 15, 11, 0), 11, "11 months"},
        {localDate(2025, 1, 15, 12, 0), 12, "1 year"},
        {localDate(2026, 1, 15, 11, 0), 23, "1 year"},
        {localDate(2026, 1, 15, 12, 0), 24, "2 years"},
        {localDate(2027, 1, 15, 11, 0), 35, "2 years"},
        {localDate(2027, 1, 15, 12, 0), 36, "3 years"},
        {localDate(2124, 1, 15, 12, 0), 1200, "100 years"},
        // An access date in the future counts as this month.
        {localDate(2023, 6, 1, 12, 0), 0, "This month"},
    };
    LargeFile file{FileURL("/data/film.mkv"), 4'000'000'000, localDate(2024, 1, 15, 12, 0), "MKV"};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(file.monthsSinceAccess(c.now), c.months) << c.text;
        EXPECT_EQ(file.ageText(c.now), c.text) << c.months;
    }
}

TEST_F(ScanRecordsTest, MonthsAtTheEndOfAMonthFollowTheCalendar) {
    // From 31 January, the month is full on the last day of February.
    Date jan31 = localDate(2024, 1, 31, 12, 0);
    EXPECT_EQ(wholeMonthsSince(jan31, localDate(2024, 2, 28, 12, 0)), 0);
    EXPECT_EQ(wholeMonthsSince(jan31, localDate(2024, 2, 29, 12, 0)), 1);
    EXPECT_EQ(wholeMonthsSince(jan31, localDate(2024, 3, 30, 12, 0)), 1);
    EXPECT_EQ(wholeMonthsSince(jan31, localDate(2024, 3, 31, 12, 0)), 2);
}

TEST_F(ScanRecordsTest, LargeFileNameIsTheLastPathComponent) {
    EXPECT_EQ(LargeFile{.url = FileURL("/home/u/Videos/trip 2024.mov")}.name(), "trip 2024.mov");
    EXPECT_EQ(LargeFile{.url = FileURL("/home/u/raw\xFF.bin")}.name(), "raw\xFF.bin");  // bytes kept
}

TEST_F(ScanRecordsTest, InstalledAppMonthsAndLastOpened) {
    Date now = localDate(2024, 6, 20, 9, 0);
    InstalledApp never{.url = FileURL("/opt/Tool")};
    EXPECT_EQ(never.monthsSinceOpened(now), 999);
    EXPECT_EQ(never.lastOpenedText(), "Never");
    // A use the system does not record is not a use that never happened.
    InstalledApp unknown{.url = FileURL("/opt/Tool"), .lastOpenedUnknown = true};
    EXPECT_EQ(unknown.monthsSinceOpened(now), 0);
    EXPECT_EQ(unknown.lastOpenedText(), "Unknown");

    InstalledApp longAgo{.url = FileURL("/opt/Old")};
    longAgo.lastOpened = localDate(1990, 1, 1, 12, 0);
    EXPECT_EQ(longAgo.monthsSinceOpened(now), 413);
    EXPECT_GT(never.monthsSinceOpened(now), longAgo.monthsSinceOpened(now));

    InstalledApp recent{.url = FileURL("/opt/New")};
    recent.lastOpened = localDate(2024, 3, 5, 15, 42);
    EXPECT_EQ(recent.monthsSinceOpened(now), 3);
    EXPECT_EQ(recent.lastOpenedText(), "Mar 2024");
    recent.lastOpened = localDate(2024, 7, 1, 12, 0);  // in the future
    EXPECT_EQ(recent.monthsSinceOpened(now), 0);
    recent.lastOpened = localDate(2024, 3, 5, 15, 42);
    setCurrentLocale("de_DE");
    EXPECT_EQ(recent.lastOpenedText(), "März 2024");
}

TEST_F(ScanRecordsTest, InstalledAppTexts) {
    struct Case {
        const char* version;
        int64_t supportBytes;
        const char* detail;
    } cases[] = {
        {"", 0, "Application"},
        {"", -5, "Application"},
        {"2.1", 0, "Version 2.1"},
        {"2.1", 12'500'000, "Version 2.1 \u00B7 12.5 MB of support files"},
        {"", 1, "Application \u00B7 1 byte of support files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        InstalledApp app{FileURL("/opt/App"), "App", 1000, c.supportBytes, std::nullopt, 0, c.version};
        EXPECT_EQ(app.detailText(), c.detail);
    }

    struct Agents {
        int64_t count;
        const char* text;
    } agents[] = {{0, "None"}, {1, "1 entry"}, {3, "3 entries"}};  // an application's autostart entries
    for (const auto& a : agents) {
        InstalledApp app;
        app.backgroundAgents = a.count;
        EXPECT_EQ(app.agentsText(), a.text);
    }
}

TEST_F(ScanRecordsTest, InstalledAppTotalBytesStaysWithinRange) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t bytes, support, total;
    } cases[] = {{1000, 250, 1250}, {max, 1, max}, {min, -1, min}, {max, -1, max - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        InstalledApp app;
        app.bytes = c.bytes;
        app.supportBytes = c.support;
        EXPECT_EQ(app.totalBytes(), c.total) << c.bytes << " + " << c.support;
    }
}

TEST_F(ScanRecordsTest, LoginItemKindAndSnapshotDate) {
    EXPECT_EQ((LoginItem{"org.example.sync", FileURL("/a"), true, true, true}).kindText(), "Your entry");
    EXPECT_EQ((LoginItem{"org.example.helper", FileURL("/b"), true, false, true}).kindText(), "System entry");

    Snapshot snapshot{"snap-2024-03-05-154200", localDate(2024, 3, 5, 15, 42)};
    EXPECT_EQ(snapshot.dateText(), "Mar 5, 3:42\u202FPM");
    setCurrentLocale("de_DE");
    EXPECT_EQ(snapshot.dateText(), "5. März, 15:42");
}

TEST_F(ScanRecordsTest, VolumeSubtitle) {
    struct Case {
        const char* format;
        bool internal, readOnly;
        const char* subtitle;
    } cases[] = {
        {"APFS", true, false, "APFS \u00B7 Internal"},
        {"ExFAT", false, true, "ExFAT \u00B7 External \u00B7 read-only"},
        {"", true, false, " \u00B7 Internal"},  // an empty format still takes the first place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        VolumeInfo volume{FileURL("/mnt/v"), "v", 100, 50, c.format, c.internal, false, c.readOnly};
        EXPECT_EQ(volume.subtitle(), c.subtitle);
    }
}

TEST_F(ScanRecordsTest, VolumeBadgeAndTintRules) {
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* what;
        int64_t total, free;
        bool internal, boot;
        const char* badge;
        NamedColor tint;
    } cases[] = {
        {"nearly full boot volume", 1000, 50, true, true, "Boot", NamedColor::red},
        {"boot volume", 1000, 500, true, true, "Boot", NamedColor::accent},
        {"exactly 90 % used", 1000, 100, true, false, "Internal", NamedColor::secondary},
        {"exactly 90 % of a large volume", 500'000'000'000, 50'000'000'000, false, false, "Mounted",
         NamedColor::green},
        {"just over 90 % used", 1000, 99, false, false, "Critical", NamedColor::red},
        {"full internal volume", 1000, 0, true, false, "Critical", NamedColor::red},
        {"unknown size", 0, 0, true, false, "Internal", NamedColor::secondary},
        {"unknown size, external", 0, 0, false, false, "Mounted", NamedColor::green},
        {"negative size", -1000, -5000, false, false, "Mounted", NamedColor::green},
        {"more free than total", 1000, 2000, false, false, "Mounted", NamedColor::green},
        {"damaged free count", 1000, min, false, false, "Critical", NamedColor::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        VolumeInfo volume{FileURL("/mnt/v"), "v", c.total, c.free, "ext4", c.internal, c.boot, false};
        EXPECT_EQ(volume.badge(), c.badge) << c.what;
        EXPECT_EQ(volume.tint(), c.tint) << c.what;
    }
}

TEST(CategoryColorValue, TextValuesAndColours) {
    struct Case {
        CategoryColor value;
        const char* raw;
        NamedColor color;
    } cases[] = {
        {CategoryColor::indigo, "indigo", NamedColor::indigo}, {CategoryColor::blue, "blue", NamedColor::accent},
        {CategoryColor::purple, "purple", NamedColor::purple}, {CategoryColor::teal, "teal", NamedColor::teal},
        {CategoryColor::orange, "orange", NamedColor::orange}, {CategoryColor::gray, "gray", NamedColor::secondary},
        {CategoryColor::pink, "pink", NamedColor::pink},       {CategoryColor::yellow, "yellow", NamedColor::yellow},
        {CategoryColor::green, "green", NamedColor::green},    {CategoryColor::red, "red", NamedColor::red},
    };
    ASSERT_EQ(allCases<CategoryColor>().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allCases<CategoryColor>()[i], c.value) << "declaration order";
        EXPECT_EQ(rawValue(c.value), c.raw);
        EXPECT_EQ(fromRawValue<CategoryColor>(c.raw), c.value);
        EXPECT_EQ(color(c.value), c.color) << c.raw;
    }
    for (const char* unknown : {"magenta", "Blue", "", "grey"})
        EXPECT_EQ(fromRawValue<CategoryColor>(unknown), std::nullopt) << unknown;
}

TEST(PaletteColor, StableForANameAndDrawnFromThePalette) {
    const std::set<NamedColor> palette = {NamedColor::accent, NamedColor::indigo, NamedColor::teal,
                                          NamedColor::purple, NamedColor::orange, NamedColor::pink};
    std::set<NamedColor> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string name = "folder " + std::to_string(i);
        NamedColor colour = paletteColor(name);
        EXPECT_TRUE(palette.contains(colour)) << name;
        EXPECT_EQ(paletteColor(name), colour) << name;
        seen.insert(colour);
    }
    EXPECT_EQ(seen, palette);
}
