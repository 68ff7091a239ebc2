/*
 * Tests the encoding of analytics batches. utcTimestamp must render a time point as UTC text with
 * exactly three millisecond digits, including times before the epoch. encodeAnalyticsBatch must
 * produce JSON that parses even when a record's body or an attribute key holds bytes that are not
 * valid UTF-8; each such byte comes back as U+FFFD.
 */
#include "services/AnalyticsBatch.h"
#include "support/TableRowName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

using namespace spanwell;
using namespace std::chrono;

TEST(AnalyticsBatchTest, TimestampsAreUTCWithMilliseconds) {
    struct Case {
        milliseconds sinceEpoch;
        const char* text;
    };
    // The negative rows show that times before the epoch are floored, not truncated: -1 ms is the
    // last millisecond of 1969.
    const Case cases[] = {
        {0ms, "1970-01-01T00:00:00.000Z"},
        {1'700'000'000'123ms, "2023-11-14T22:13:20.123Z"},
        {-1ms, "1969-12-31T23:59:59.999Z"},
        {-1000ms, "1969-12-31T23:59:59.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(utcTimestamp(system_clock::time_point(c.sinceEpoch)), c.text) << c.sinceEpoch.count();
    }
}

TEST(AnalyticsBatchTest, AKeyThatIsNotUTF8StillMakesJSON) {
    // A fatal log record is expected to be encoded as numeric level 5 with severity "fatal".
    // sent_at comes from the default time point, which is the epoch.
    AnalyticsRecord record = AnalyticsRecord::logLine("caf\xE9", LogLevel::fatal, AnalyticsProperties{{"\xFF", true}});
    std::string body = encodeAnalyticsBatch({"key", "session", "production"}, {record}, system_clock::time_point{});
    nlohmann::json parsed = nlohmann::json::parse(body);
    const nlohmann::json& item = parsed.at("batch").at(0);
    EXPECT_EQ(item.at("body"), "caf\uFFFD");
    EXPECT_EQ(item.at("level"), 5);
    EXPECT_EQ(item.at("severity"), "fatal");
    EXPECT_EQ(item.at("attributes"), (nlohmann::json{{"\uFFFD", true}}));
    EXPECT_EQ(parsed.at("sent_at"), "1970-01-01T00:00:00.000Z");
}
