/*
 * Tests the static Analytics facade against a client that records every call. The fixture installs
 * the recording client before each test and clears it afterwards, so each test reads back the
 * exact sequence of setUp, record, flush, optIn and optOut calls. The user's choice lives in a
 * Settings file inside a temporary folder, under Analytics::enabledKey. The tests check three
 * things: how configure reads that choice, that a second configure adds no new setUp, and how
 * setEnabled orders storing the choice relative to flushing and opting out or in. A settings
 * observer captures that order.
 */
#include "services/Analytics.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/AnalyticsDeployment.h"
#include "services/NullAnalyticsClient.h"
#include "services/RecordingAnalyticsClient.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
using Call = RecordingAnalyticsClient::Call;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { Analytics::useClient(recording); }
    void TearDown() override { Analytics::useClient(nullptr); }

    // Reduces the recorded calls to their kinds, so that a whole call sequence can be compared in
    // one expectation.
    std::vector<Call::Kind> kinds() const {
        std::vector<Call::Kind> result;
        for (const Call& call : recording->calls()) result.push_back(call.kind);
        return result;
    }

    TemporaryFolder tmp;
    // This member is declared after tmp, and members initialize in declaration order, so the
    // temporary folder exists before Settings is given a path inside it.
    Settings settings{tmp / "settings.json"};
    std::shared_ptr<RecordingAnalyticsClient> recording = std::make_shared<RecordingAnalyticsClient>();
};

// A stored value for the enabled key, paired with whether analytics should be enabled. Only a
// stored boolean false disables it. Text "false", integer 0 and an absent key all leave it
// enabled.
struct StoredChoice {
    const char* name;
    std::optional<SettingValue> stored;
    bool enabled;
};

const StoredChoice storedChoices[] = {
    {"absent", std::nullopt, true},
    {"true", SettingValue(true), true},
    {"false", SettingValue(false), false},
    {"text false", SettingValue(std::string("false")), true},
    {"integer 0", SettingValue(std::int64_t{0}), true},
};

}  // namespace

// Each row installs a fresh client, so the checks see only that row's calls. When enabled, four
// calls arrive: setUp, the application_opened event, scan_started and the log line. When opted
// out, only setUp reaches the client.
TEST_F(AnalyticsTest, StartsOptedOutExactlyWhenFalseIsStored) {
    for (const StoredChoice& choice : storedChoices) {
        SCOPED_TRACE(choice.name);
        auto client = std::make_shared<RecordingAnalyticsClient>();
        Analytics::useClient(client);
        if (choice.stored)
            ASSERT_TRUE(settings.set(Analytics::enabledKey, *choice.stored));
        else
            settings.remove(Analytics::enabledKey);

        EXPECT_EQ(Analytics::isEnabled(settings), choice.enabled);
        Analytics::configure(settings);
        Analytics::client()->capture("scan_started");
        Analytics::log("scanning", LogLevel::info);

        std::vector<Call> calls = client->calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].kind, Call::Kind::setUp);
        EXPECT_EQ(calls[0].configuration.optOut, !choice.enabled);
        // Opted out, not even the lifecycle event goes out.
        std::vector<std::string> expected;
        if (choice.enabled) expected = {"application_opened", "scan_started"};
        EXPECT_EQ(client->events(), expected);
        EXPECT_EQ(calls.size(), choice.enabled ? 4u : 1u);
    }
}

// Configuring twice must still yield a single setUp followed by one record.
TEST_F(AnalyticsTest, ConfiguresOnceWithTheDeploymentAndTheFixedChoices) {
    Analytics::configure(settings);
    Analytics::configure(settings);

    AnalyticsDeployment deployment = AnalyticsDeployment::ofThisBuild();
    AnalyticsConfiguration expected{.projectKey = deployment.projectKey,
                                    .host = deployment.host,
                                    .captureApplicationLifecycleEvents = true,
                                    .captureScreenViews = false,
                                    .personProfiles = PersonProfiles::identifiedOnly,
                                    .captureExceptions = true,
                                    .logEnvironment = "production",
                                    .optOut = false};
    std::vector<Call> calls = recording->calls();
    ASSERT_EQ(kinds(), (std::vector{Call::Kind::setUp, Call::Kind::record}));
    EXPECT_EQ(calls[0].configuration, expected);
    // Pins the numeric value of identifiedOnly at 2, so that reordering the enum fails this test.
    EXPECT_EQ(static_cast<int>(calls[0].configuration.personProfiles), 2);
}

// The observer notes the call count at the moment the key is written. before + 2 means the write
// happens after the opt-out record and its flush, but before optOut. Once opted out, the capture,
// the log line and the exception add no calls, so exactly three new calls appear.
TEST_F(AnalyticsTest, SwitchingOffSendsTheOptOutEventFlushedBeforeTheChoiceIsStored) {
    Analytics::configure(settings);
    size_t before = recording->calls().size();
    std::optional<size_t> callsWhenStored;
    settings.addObserver([&](const std::string& key) {
        if (key == Analytics::enabledKey) callsWhenStored = recording->calls().size();
    });

    Analytics::setEnabled(false, settings);
    Analytics::client()->capture("scan_finished", AnalyticsProperties{{"files", std::int64_t{3}}});
    Analytics::log("after", LogLevel::warn, {{"path", std::string("/tmp")}});
    Analytics::client()->captureException({"ScanError", "gone"}, std::nullopt);

    std::vector<Call> calls = recording->calls();
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before].kind, Call::Kind::record);
    EXPECT_EQ(calls[before].record.name, "analytics_opt_out");
    EXPECT_FALSE(calls[before].record.properties.has_value());
    EXPECT_EQ(calls[before + 1].kind, Call::Kind::flush);
    EXPECT_EQ(calls[before + 2].kind, Call::Kind::optOut);
    // Stored after the flush, before the client opts out.
    EXPECT_EQ(callsWhenStored, before + 2);
    // State value means a value is actually stored, as opposed to a default reading.
    EXPECT_EQ(settings.read<bool>(Analytics::enabledKey).state, SettingState::value);
    EXPECT_FALSE(Analytics::isEnabled(settings));
    EXPECT_EQ(recording->events(), (std::vector<std::string>{"application_opened", "analytics_opt_out"}));
}

// This is the reverse order. The key is written when only setUp exists, so storing comes before
// optIn, and the opt-in event is recorded after optIn. Starting opted out, no application_opened
// event appears.
TEST_F(AnalyticsTest, SwitchingOnStoresOptsInThenSendsTheOptInEvent) {
    ASSERT_TRUE(settings.set(Analytics::enabledKey, false));
    Analytics::configure(settings);
    std::optional<size_t> callsWhenStored;
    settings.addObserver([&](const std::string&) { callsWhenStored = recording->calls().size(); });

    Analytics::setEnabled(true, settings);
    Analytics::client()->capture("scan_started");

    EXPECT_EQ(kinds(), (std::vector{Call::Kind::setUp, Call::Kind::optIn, Call::Kind::record, Call::Kind::record}));
    EXPECT_EQ(callsWhenStored, 1u);
    EXPECT_TRUE(settings.read<bool>(Analytics::enabledKey).valueOr(false));
    EXPECT_EQ(recording->events(), (std::vector<std::string>{"analytics_opt_in", "scan_started"}));
}

// An empty attribute map must reach the client as absent properties rather than as an empty map.
TEST_F(AnalyticsTest, LogPassesEmptyAttributesAsNone) {
    Analytics::log("no attributes", LogLevel::error, {});
    Analytics::log("with attributes", LogLevel::warn, {{"count", std::int64_t{2}}, {"manual", false}});

    std::vector<Call> calls = recording->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].record.kind, AnalyticsRecord::Kind::log);
    EXPECT_EQ(calls[0].record.name, "no attributes");
    EXPECT_EQ(calls[0].record.level, LogLevel::error);
    EXPECT_FALSE(calls[0].record.properties.has_value());
    AnalyticsProperties expected{{"count", std::int64_t{2}}, {"manual", false}};
    EXPECT_EQ(calls[1].record.properties, expected);
    EXPECT_EQ(calls[1].record.level, LogLevel::warn);
}

// Runs only in builds whose deployment names no service. With the client cleared, client() must
// still return a NullAnalyticsClient, and setEnabled must still store the choice.
TEST_F(AnalyticsTest, ABuildWithoutAServiceGetsAClientThatSendsNothing) {
    if (AnalyticsDeployment::ofThisBuild().configured()) GTEST_SKIP() << "this build names an analytics service";
    Analytics::useClient(nullptr);
    ASSERT_NE(Analytics::client(), nullptr);

    Analytics::configure(settings);
    Analytics::setEnabled(false, settings);

    EXPECT_NE(dynamic_cast<NullAnalyticsClient*>(Analytics::client().get()), nullptr);
    EXPECT_FALSE(Analytics::isEnabled(settings));
}
