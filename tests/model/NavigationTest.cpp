#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "model/AgeFilter.h"
#include "model/AppearancePreference.h"
#include "model/Navigation.h"
#include "model/ScanSchedule.h"
#include "platform/CurrentLocale.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace {

// Every case in declaration order has the expected text and reads back from it.
template <typename E>
void expectTextValues(const std::vector<std::string_view>& texts) {
    constexpr auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), texts.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(cases[i]), i) << texts[i];
        EXPECT_EQ(rawValue(cases[i]), texts[i]);
        EXPECT_EQ(fromRawValue<E>(texts[i]), cases[i]) << texts[i];
    }
}

}  // namespace

TEST(EnumTextValues, CasesInDeclarationOrder) {
    expectTextValues<Screen>({"dashboard", "report", "browse", "largeFiles", "duplicates", "temporary", "apps",
                              "snapshots", "ssd"});
    expectTextValues<AgeFilter>({"3 months", "6 months", "1 year", "Any age"});
    expectTextValues<ScanSchedule>({"Daily", "Weekly", "Manual"});
    expectTextValues<AppearancePreference>({"System", "Light", "Dark"});
}

TEST(EnumTextValues, OnlyExactTextsNameACase) {
    for (const char* text : {"daily", "DAILY", " Daily", "Daily ", "", "Hourly"})
        EXPECT_FALSE(fromRawValue<ScanSchedule>(text)) << text;
    EXPECT_EQ(fromRawValue<Screen>("largeFiles"), Screen::largeFiles);
    for (const char* text : {"Large & Old Files", "largefiles", "Dashboard"})
        EXPECT_FALSE(fromRawValue<Screen>(text)) << text;
    EXPECT_FALSE(fromRawValue<AppearancePreference>("system"));
    EXPECT_FALSE(fromRawValue<AgeFilter>("any"));
}

TEST(ScreenValues, TitlesAndShortcutDigits) {
    setCurrentLocale("en_US");
    struct Case {
        Screen screen;
        const char* title;
        char digit;
    } cases[] = {
        {Screen::dashboard, "Dashboard", '1'},     {Screen::report, "Performance Report", '2'},
        {Screen::browse, "Browse by Size", '3'},   {Screen::largeFiles, "Large & Old Files", '4'},
        {Screen::duplicates, "Duplicates", '5'},   {Screen::temporary, "Temporary Files", '6'},
        {Screen::apps, "Unused Apps", '7'},        {Screen::snapshots, "Snapshots & Volumes", '8'},
        {Screen::ssd, "Storage Health", '9'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(title(c.screen), c.title) << rawValue(c.screen);
        EXPECT_EQ(shortcut(c.screen), c.digit) << rawValue(c.screen);
    }
}

TEST(AgeFilterValues, MonthThresholds) {
    EXPECT_EQ(minimumMonths(AgeFilter::threeMonths), 3);
    EXPECT_EQ(minimumMonths(AgeFilter::sixMonths), 6);
    EXPECT_EQ(minimumMonths(AgeFilter::oneYear), 12);
    EXPECT_EQ(minimumMonths(AgeFilter::any), std::nullopt);
}

TEST(SidebarSections, EveryScreenOnceInDeclarationOrder) {
    const auto& sections = SidebarSection::all();
    std::vector<std::string> titles;
    std::vector<Screen> screens;
    for (const auto& section : sections) {
        titles.push_back(section.title);
        screens.insert(screens.end(), section.screens.begin(), section.screens.end());
    }
    EXPECT_EQ(titles, std::vector<std::string>({"Overview", "Storage", "Reclaim", "Hardware"}));
    constexpr auto all = allCases<Screen>();
    EXPECT_EQ(screens, std::vector<Screen>(all.begin(), all.end()));
    EXPECT_EQ(sections[1].screens, std::vector<Screen>({Screen::browse, Screen::largeFiles, Screen::duplicates}));
    for (size_t i = 0; i < sections.size(); ++i)
        for (size_t j = i + 1; j < sections.size(); ++j) EXPECT_FALSE(sections[i].id == sections[j].id);
}

TEST(SidebarSections, BuiltOnceAcrossThreads) {
    // Under CTest each test runs in its own process, so this is the first
    // use: all threads race to build the list. A list built per thread or per
    // call would hand out other random ids, and a selection kept by id would
    // be lost.
    auto idsOf = [](const std::vector<SidebarSection>& sections) {
        std::vector<UUID> ids;
        for (const auto& section : sections) ids.push_back(section.id);
        return ids;
    };
    constexpr int threadCount = 8;
    std::atomic<bool> go{false};
    std::vector<std::vector<UUID>> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = idsOf(SidebarSection::all());
        });
    go = true;
    for (auto& thread : threads) thread.join();

    const std::vector<UUID> ids = idsOf(SidebarSection::all());
    ASSERT_EQ(ids.size(), 4u);
    for (const auto& idsSeen : seen) EXPECT_EQ(idsSeen, ids);
}
