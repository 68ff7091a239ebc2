#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "model/HistoryRecords.h"

using namespace spanwell;
using Json = nlohmann::ordered_json;

TEST(HistorySampleCoding, KeysInFieldOrderWithOptionalsOnlyWhenPresent) {
    HistorySample full{Date{731'000'000.5}, 120'000'000'000, 41.25, 2'147'483'648, 87, 12.5, 3'000'000'000};
    EXPECT_EQ(Json(full).dump(),
              R"({"date":731000000.5,"freeBytes":120000000000,"memoryPressure":41.25,"swapBytes":2147483648,)"
              R"("healthScore":87,"cpuUsage":12.5,"reclaimableBytes":3000000000})");

    HistorySample bare{Date{-3600}, -1, 0, 0, 0, std::nullopt, std::nullopt};
    Json json = bare;
    EXPECT_EQ(json.dump(), R"({"date":-3600.0,"freeBytes":-1,"memoryPressure":0.0,"swapBytes":0,"healthScore":0})");
    EXPECT_FALSE(json.contains("cpuUsage"));
    EXPECT_FALSE(json.contains("reclaimableBytes"));
}

TEST(HistorySampleCoding, RoundTripsEveryValue) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    std::vector<HistorySample> samples = {
        {Date{731'000'000.123456}, max, 99.999, max, 100, 0.1, max},
        {Date{0}, std::numeric_limits<int64_t>::min(), 0, 0, 0, std::nullopt, 0},
        {Date{1e9}, 5, 1, 2, 3, 4, std::nullopt},
    };
    auto text = Json(samples).dump();
    auto back = Json::parse(text).get<std::vector<HistorySample>>();
    ASSERT_EQ(back.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(back[i].date, samples[i].date) << i;
        EXPECT_EQ(back[i].freeBytes, samples[i].freeBytes) << i;
        EXPECT_EQ(back[i].memoryPressure, samples[i].memoryPressure) << i;
        EXPECT_EQ(back[i].swapBytes, samples[i].swapBytes) << i;
        EXPECT_EQ(back[i].healthScore, samples[i].healthScore) << i;
        EXPECT_EQ(back[i].cpuUsage, samples[i].cpuUsage) << i;
        EXPECT_EQ(back[i].reclaimableBytes, samples[i].reclaimableBytes) << i;
    }
}

TEST(HistorySampleCoding, ReadsKeysByNameAndOptionalsAsAbsent) {
    auto sample = Json::parse(R"({"healthScore":70,"swapBytes":1,"memoryPressure":5,"freeBytes":9,"date":12,
                                  "cpuUsage":null,"comment":"ignored"})")
                      .get<HistorySample>();
    EXPECT_EQ(sample.date, Date{12});
    EXPECT_EQ(sample.freeBytes, 9);
    EXPECT_EQ(sample.memoryPressure, 5.0);
    EXPECT_EQ(sample.healthScore, 70);
    EXPECT_EQ(sample.cpuUsage, std::nullopt);
    EXPECT_EQ(sample.reclaimableBytes, std::nullopt);
}

TEST(HistorySampleCoding, RejectsMissingKeysAndWrongTypes) {
    const char* bad[] = {
        R"([])",
        R"({"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1})",
        R"({"date":null,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":"2024-03-05","freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1.5,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":80.0})",
        R"({"date":1,"freeBytes":true,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":9223372036854775808,"memoryPressure":1,"swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":4294967296})",
        R"({"date":1,"freeBytes":1,"memoryPressure":"5","swapBytes":1,"healthScore":1})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1,"cpuUsage":"high"})",
        R"({"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1,"reclaimableBytes":2.5})",
    };
    for (const char* text : bad) EXPECT_THROW(Json::parse(text).get<HistorySample>(), HistoryCodingError) << text;
}

TEST(HistorySampleCoding, RefusesToWriteNumbersJsonCannotHold) {
    // JSON has no NaN or infinity; writing them would leave a null that no reader accepts.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<HistorySample> bad = {
        {Date{nan}, 1, 1, 1, 1, std::nullopt, std::nullopt},
        {Date{1}, 1, inf, 1, 1, std::nullopt, std::nullopt},
        {Date{1}, 1, 1, 1, 1, nan, std::nullopt},
    };
    for (const auto& sample : bad) {
        Json json;
        EXPECT_THROW(json = sample, HistoryCodingError);
    }
}
