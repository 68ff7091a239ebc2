/*
 * Tests for Date arithmetic, locale-dependent date texts, file URLs and random UUIDs. LocaleTest
 * resets the process-wide locale to en_US before each test, so a test that switches to de_DE
 * cannot change the next test's results. The date texts rely on setCurrentLocale taking effect for
 * every thread at once, and one test checks exactly that from several threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/FileURL.h"
#include "platform/CurrentLocale.h"
#include "base/Date.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace {

// 2024-03-05 15:42:00 in New York (EST, UTC-5) as seconds since 2001.
Date march5At1542() { return Date::fromUnix(1709671320.0); }

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentLocale("en_US"); }
};

}  // namespace

// Date counts seconds from a reference instant whose Unix time is 978307200, so converting in
// either direction shifts by that amount.
TEST(DateValue, ReferenceEpochAndLimits) {
    EXPECT_EQ(Date::fromUnix(978307200.0).seconds, 0.0);
    EXPECT_EQ(Date{0}.unixSeconds(), 978307200.0);
    EXPECT_LT(Date::distantPast(), Date{0});
    EXPECT_EQ(Date::distantPast().seconds, -63114076800.0);
    EXPECT_GT(Date::now(), Date::fromUnix(1.7e9));
}

// The short English time puts a narrow no-break space, not a plain space, before PM.
TEST_F(LocaleTest, ShortTimeUsesTheNarrowNoBreakSpace) {
    EXPECT_EQ(formatShortTime(march5At1542()), "3:42\u202FPM");
}

// "MMMdjmm" mixes date and time fields, and the result joins them in the locale's order. After the
// switch to de_DE, the same skeleton gives German month names and order.
TEST_F(LocaleTest, SkeletonDates) {
    EXPECT_EQ(formatDateSkeleton(march5At1542(), "MMMd"), "Mar 5");
    EXPECT_EQ(formatDateSkeleton(march5At1542(), "MMMy"), "Mar 2024");
    EXPECT_EQ(formatDateSkeleton(march5At1542(), "MMMdjmm"), "Mar 5, 3:42\u202FPM");
    setCurrentLocale("de_DE");
    EXPECT_EQ(formatDateSkeleton(march5At1542(), "MMMd"), "5. März");
}

TEST_F(LocaleTest, DateTextsFollowTheLocaleOnEveryThread) {
    const Date d = march5At1542();
    auto texts = [d] {
        return formatDateSkeleton(d, "MMMd") + " | " + formatShortTime(d) + " | " + formatDateSkeleton(d, "MMMy") +
               (isSameDay(d, d.adding(3600 * 8)) ? " | same" : " | other") +
               (isSameDay(d, d.adding(3600 * 9)) ? " | same" : " | other");
    };
    const std::string english = "Mar 5 | 3:42\u202FPM | Mar 2024 | same | other";
    const std::string german = "5. M\u00E4rz | 15:42 | M\u00E4rz 2024 | same | other";
    EXPECT_EQ(texts(), english);
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    // Four threads each format the texts 200 times at the same time. Every one must end with the
    // English text, so reading the locale from several threads gives the same answer as the main
    // thread.
    for (std::string& text : seen)
        threads.emplace_back([&text, &texts] {
            for (int i = 0; i < 200; ++i) text = texts();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(seen, std::vector<std::string>(4, english));

    setCurrentLocale("de_DE");
    EXPECT_EQ(texts(), german);
    std::string fromAnotherThread;
    // A thread started after the switch sees German too, so the locale is shared across threads
    // rather than held per thread.
    std::thread([&] { fromAnotherThread = texts(); }).join();
    EXPECT_EQ(fromAnotherThread, german);
    setCurrentLocale("en_US");
    EXPECT_EQ(texts(), english);
}

// Months count whole calendar months and truncate toward zero: 30 days falls short of one month,
// 31 reaches it, 60 is still one, and -31 is one month back.
TEST_F(LocaleTest, WholeCalendarMonths) {
    Date start = march5At1542();
    struct Case {
        double days;
        int months;
    } cases[] = {{0, 0}, {30, 0}, {31, 1}, {60, 1}, {365, 12}, {-31, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(wholeMonthsBetween(start, start.adding(c.days * 86400)), c.months) << c.days;
    }
}

// Whole days truncate toward zero too: 23.9 hours gives 0 even though it crosses midnight, 50
// hours gives 2 and -25 hours gives -1.
TEST_F(LocaleTest, WholeCalendarDays) {
    Date start = march5At1542();
    struct Case {
        double hours;
        int days;
    } cases[] = {{0, 0}, {23.9, 0}, {24, 1}, {30, 1}, {50, 2}, {-25, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(wholeDaysBetween(start, start.adding(c.hours * 3600)), c.days) << c.hours;
    }
}

TEST_F(LocaleTest, SameDayFollowsTheLocalTimeZone) {
    Date d = march5At1542();
    EXPECT_TRUE(isSameDay(d, d.adding(3600 * 8)));   // 23:42 the same evening
    EXPECT_FALSE(isSameDay(d, d.adding(3600 * 9)));  // 00:42 the next day
}

TEST(FileURLValue, PercentEncodingRoundTripsAnyBytes) {
    std::string odd = "/home/u/caf\xC3\xA9 %20 \xFF\n#?x";
    FileURL url(odd);
    std::string text = url.absoluteString();
    // Each byte outside the plain path set is escaped on its own. The literal "%20" becomes
    // "%2520" because the percent sign itself is escaped, the two UTF-8 bytes of the accented
    // letter stay two escapes, and '#' and '?' are escaped so they cannot start a fragment or
    // query.
    EXPECT_TRUE(text.starts_with("file:///home/u/caf%C3%A9%20%2520%20%FF%0A%23%3Fx"));
    auto back = FileURL::fromAbsoluteString(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, odd);
    // Only the file scheme is accepted, and a truncated or non-hex escape makes the whole text
    // invalid.
    EXPECT_FALSE(FileURL::fromAbsoluteString("http://x/y"));
    EXPECT_FALSE(FileURL::fromAbsoluteString("file:///a%4"));
    EXPECT_FALSE(FileURL::fromAbsoluteString("file:///a%zz"));
}

TEST(FileURLValue, LastPathComponent) {
    EXPECT_EQ(FileURL("/a/b").lastPathComponent(), "b");
    EXPECT_EQ(FileURL("/a/b/").lastPathComponent(), "b");
    // A trailing slash is ignored, and the root path is its own last component.
    EXPECT_EQ(FileURL("/").lastPathComponent(), "/");
}

#include "model/UUID.h"

TEST(UUIDValue, RandomVersionFourText) {
    UUID a = UUID::random(), b = UUID::random();
    EXPECT_NE(a, b);
    std::string t = a.text();
    ASSERT_EQ(t.size(), 36u);
    EXPECT_EQ(t[8], '-');
    // A version 4 UUID has '4' at index 14 and one of 8, 9, A or B at index 19, the digits written
    // in upper case.
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(std::string("89AB").find(t[19]), std::string::npos);
}

// A negative offset means a date in the past. Day, week and year offsets of one get words like
// "yesterday" and "last week", and a future offset reads "in ...".
TEST_F(LocaleTest, RelativeDatesTellTheLargestUnitThatDiffers) {
    const Date now = march5At1542();
    const struct {
        double seconds;  // the date less now
        const char* english;
    } cases[] = {
        {0, "now"},
        {-30, "30 seconds ago"},
        {-3 * 3600, "3 hours ago"},
        {-36 * 3600, "yesterday"},
        {-7 * 86400, "last week"},
        {-20 * 86400, "2 weeks ago"},
        {-70 * 86400, "2 months ago"},
        {-400 * 86400, "last year"},
        {120, "in 2 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(formatRelativeDate(now.adding(c.seconds), now), c.english) << c.seconds;
    }
    setCurrentLocale("de_DE");
    EXPECT_EQ(formatRelativeDate(now.adding(-3 * 3600), now), "vor 3 Stunden");
}
