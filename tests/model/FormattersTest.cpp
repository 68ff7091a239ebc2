#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/Formatters.h"
#include "support/TemporaryFolder.h"
#include "platform/CurrentLocale.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

// Formats once in English (United States) and once in German, where the
// decimal separator is a comma and grouping uses dots.
template <class Format>
void expectEnglishAndGerman(Format format, const char* english, const char* german, const std::string& label) {
    setCurrentLocale("en_US");
    EXPECT_EQ(format(), english) << label;
    setCurrentLocale("de_DE");
    EXPECT_EQ(format(), german) << label;
}

class FormattersTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentLocale("en_US"); }
    void TearDown() override { setCurrentLocale("en_US"); }
};

}  // namespace

TEST_F(FormattersTest, ByteCountsInEnglishAndGerman) {
    struct Case {
        int64_t bytes;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "Zero KB", "Zero KB"},
        {1, "1 byte", "1 byte"},
        {2, "2 bytes", "2 bytes"},
        {999, "999 bytes", "999 bytes"},
        {1000, "1 KB", "1 KB"},
        {1499, "1 KB", "1 KB"},
        {1500, "2 KB", "2 KB"},  // ties to even
        {2500, "2 KB", "2 KB"},
        {999'499, "999 KB", "999 KB"},
        // Rounding reaches 1,000 KB, which is said in the next unit.
        {999'500, "1 MB", "1 MB"},
        {999'999, "1 MB", "1 MB"},
        {1'000'000, "1 MB", "1 MB"},
        {1'050'000, "1 MB", "1 MB"},  // trailing zero dropped
        {1'150'000, "1.2 MB", "1,2 MB"},
        {1'250'000, "1.2 MB", "1,2 MB"},
        {999'950'000, "1 GB", "1 GB"},
        {1'234'000'000, "1.23 GB", "1,23 GB"},
        {2'500'000'000, "2.5 GB", "2,5 GB"},
        {5'000'000'000'000, "5 TB", "5 TB"},
        {1'500'000'000'000'000, "1.5 PB", "1,5 PB"},
        {int64Max, "9.22 EB", "9,22 EB"},
        {-1, "-1 byte", "-1 byte"},
        {-1500, "-2 KB", "-2 KB"},
        {-999'999, "-1 MB", "-1 MB"},
        {int64Min, "-9.22 EB", "-9,22 EB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        expectEnglishAndGerman([&] { return formatBytes(c.bytes); }, c.english, c.german, std::to_string(c.bytes));
    }
}

TEST_F(FormattersTest, ByteRatesEndInPerSecondWithoutASpace) {
    struct Case {
        double rate;
        const char* expected;
    } cases[] = {
        {0, "Zero KB/s"},
        {0.4, "Zero KB/s"},  // rounds to no byte at all
        {0.6, "1 byte/s"},
        {1536, "2 KB/s"},
        {1'250'000, "1.2 MB/s"},
        {-2, "-2 bytes/s"},
        {1e27, "1,000 YB/s"},  // beyond the largest unit the number grows
        {std::numeric_limits<double>::quiet_NaN(), "Zero KB/s"},
        {std::numeric_limits<double>::infinity(), "Zero KB/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(formatByteRate(c.rate), c.expected) << c.rate;
    }
    setCurrentLocale("de_DE");
    EXPECT_EQ(formatByteRate(1'250'000), "1,2 MB/s");
}

TEST_F(FormattersTest, DecimalsHaveExactlyTheGivenFractionDigits) {
    struct Case {
        int digits;
        double value;
        const char* english;
        const char* german;
    } cases[] = {
        {0, 2.5, "2", "2"},  // ties to even
        {0, 3.5, "4", "4"},
        {0, -2.5, "-2", "-2"},
        {0, 1234567, "1,234,567", "1.234.567"},
        {1, 7, "7.0", "7,0"},
        {1, 0.25, "0.2", "0,2"},
        {1, 0.35, "0.4", "0,4"},  // the number as written (0.35), not its binary 0.34999…
        {1, 99.95, "100.0", "100,0"},
        {2, 1234567.125, "1,234,567.12", "1.234.567,12"},
        {-3, 2.5, "2", "2"},  // a negative digit count means none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        expectEnglishAndGerman([&] { return formatDecimal(c.digits, c.value); }, c.english, c.german,
            std::to_string(c.digits) + " " + std::to_string(c.value));
    }
    setCurrentLocale("en_US");
    EXPECT_EQ(formatOneDecimal(7), "7.0");
    EXPECT_EQ(formatWholeNumber(2.5), "2");
    EXPECT_EQ(formatWholeNumber(3.5), "4");
}

TEST_F(FormattersTest, SignedCountsUsePlusAndTheMinusSign) {
    struct Case {
        int64_t value;
        const char* expected;
    } cases[] = {
        {0, "+0"},
        {-5, "\u22125"},
        {1234, "+1234"},
        {int64Max, "+9223372036854775807"},
        {int64Min, "\u22129223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(formatSignedCount(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(formatSignedCount(-5), "\xE2\x88\x92" "5");
    setCurrentLocale("de_DE");
    EXPECT_EQ(formatSignedCount(1234), "+1234");  // not localized
}

TEST_F(FormattersTest, CompactCounts) {
    struct Case {
        int64_t value;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1234, "1.2K", "1234"},  // German has no short form for thousands
        {1250, "1.2K", "1250"},
        {15'000, "15K", "15.000"},
        {1'500'000, "1.5M", "1,5\u00A0Mio."},
        {999'999, "1M", "999.999"},
        {-1234, "-1.2K", "-1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        expectEnglishAndGerman([&] { return formatCompactCount(c.value); }, c.english, c.german,
            std::to_string(c.value));
    }
}

TEST(DisplayPath, HomeIsShownAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/home/u", "/home/u", "~"},
        {"/home/u/", "/home/u", "~/"},
        {"/home/u/Documents/a.txt", "/home/u", "~/Documents/a.txt"},
        {"/home/u/Documents", "/home/u/", "~/Documents"},
        {"/usr/share", "/home/u", "/usr/share"},
        // A sibling whose name merely begins with the home folder's name is not inside it.
        {"/home/u2/x", "/home/u", "/home/u2/x"},
        {"/home", "/home/u", "/home"},
        {"relative/home/u", "/home/u", "relative/home/u"},
        // Without a usable home nothing is abbreviated.
        {"/home/u", "", "/home/u"},
        {"/etc", "/", "/etc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(displayPath(c.path, c.home), c.expected) << c.path << " in " << c.home;
    }
}

TEST(DisplayPath, UsesTheHomeFolderAndShowsInvalidBytesAsReplacementCharacters) {
    spanwell::testing::TemporaryFolder folder;
    spanwell::testing::ScopedEnvironmentVariable home("HOME", folder.path());
    const std::string& u = folder.path();
    EXPECT_EQ(displayPath(FileURL(u + "/Music/")), "~/Music/");
    EXPECT_EQ(displayPath(FileURL(u)), "~");
    EXPECT_EQ(displayPath(FileURL(u + "/caf\xC3\xA9")), "~/caf\xC3\xA9");
    EXPECT_EQ(displayPath(FileURL(u + "/bad\xFF" "name")), "~/bad\xEF\xBF\xBD" "name");
    EXPECT_EQ(displayPath(FileURL(u + "2/x")), u + "2/x");
}

TEST(DisplayPath, ResolvesTheHomeFolderOnceWhileHomeStaysTheSame) {
    spanwell::testing::TemporaryFolder folder;
    ASSERT_EQ(mkdir((folder / "first").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "second").c_str(), 0700), 0);
    ASSERT_EQ(symlink("first", (folder / "home").c_str()), 0);
    const FileURL inFirst(folder / "first/Music");
    {
        spanwell::testing::ScopedEnvironmentVariable home("HOME", folder / "home");
        EXPECT_EQ(displayPath(inFirst), "~/Music");
        // The link now leads elsewhere; the folder resolved at first stays the home folder.
        ASSERT_EQ(unlink((folder / "home").c_str()), 0);
        ASSERT_EQ(symlink("second", (folder / "home").c_str()), 0);
        EXPECT_EQ(displayPath(inFirst), "~/Music");
    }
    {
        // Another HOME is resolved anew.
        spanwell::testing::ScopedEnvironmentVariable home("HOME", folder / "home/");
        EXPECT_EQ(displayPath(inFirst), inFirst.path);
        EXPECT_EQ(displayPath(FileURL(folder / "second/Music")), "~/Music");
    }
}

// The formats made ahead on a thread (while the launch waits for the saved
// scan) give the texts that formats made on first use give; the steps end.
TEST_F(FormattersTest, FormatsMadeAheadGiveTheSameTexts) {
    const Date when = Date{7e8};
    const auto texts = [&] {
        return std::vector<std::string>{formatShortTime(when), formatCompactCount(1'234'567), formatBytes(0),
                                        formatBytes(999),      formatBytes(5'432'100),        formatBytes(int64_t{7} << 40)};
    };
    for (const char* locale : {"en_US", "de_DE"}) {
        setCurrentLocale(locale);
        std::vector<std::string> onFirstUse, madeAhead;
        size_t steps = 0;
        std::thread([&] { onFirstUse = texts(); }).join();
        std::thread([&] {
            while (steps < 100 && prepareScreenFormat(steps)) ++steps;
            madeAhead = texts();
        }).join();
        EXPECT_GT(steps, 0u) << locale;
        EXPECT_LT(steps, 100u) << locale;
        EXPECT_FALSE(prepareScreenFormat(steps)) << locale;
        EXPECT_EQ(madeAhead, onFirstUse) << locale;
    }
}
