/*
 * Tests the HTTP analytics client against a local HTTP server that records each request. The
 * fixture's options shrink the send delay and the retry pauses so batches go out at once, and
 * configuration points the client at that server. Helpers flatten the received bodies into batch
 * items and event names, and received waits until a named event arrives. The tests cover record
 * formats, calls made before setUp, opting out, queue limits, retry rules, time bounds, which
 * hosts are accepted, and crash reports left in the crash-report folder.
 */
#include "services/HttpAnalyticsClient.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/FolderNames.h"
#include "platform/Paths.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using namespace std::chrono_literals;
using nlohmann::json;
using spanwell::testing::closedLocalPort;
using spanwell::testing::existsNoFollow;
using spanwell::testing::LocalHttpServer;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;
using Requests = std::vector<LocalHttpServer::Request>;

namespace {

// Generous: far beyond the client's own bounds, below the network time-out
// (15 s) that the client must not make its callers wait for.
constexpr auto promptly = 10s;

class HttpAnalyticsClientTest : public ::testing::Test {
protected:
    // A zero send delay and equal 20 ms retry pauses make records go out at once and retries come
    // quickly; tests that must control sending raise these values.
    HttpAnalyticsClient::Options options() const {
        HttpAnalyticsClient::Options options;
        options.crashReportFolder = crashFolder;
        options.sendDelay = 0ms;
        options.firstRetry = 20ms;
        options.lastRetry = 20ms;
        return options;
    }
    // An empty host points the client at the fixture's server, and the fixed project key lets
    // bodies be checked.
    AnalyticsConfiguration configuration(std::string host = {}) const {
        return {.projectKey = "test-project-key",
                .host = host.empty() ? server.url() : host,
                .captureApplicationLifecycleEvents = false,
                .captureExceptions = false};
    }

    // Every item of every batch received, in order.
    static std::vector<json> items(const Requests& requests) {
        // Parses each request body and gathers its "batch" array; a body without one makes at
        // throw, failing the test.
        std::vector<json> all;
        for (const auto& request : requests) {
            json body = json::parse(request.body);
            for (const json& item : body.at("batch")) all.push_back(item);
        }
        return all;
    }
    // Keeps only items of type "event", so logs and exceptions drop out of these lists.
    static std::vector<std::string> eventNames(const Requests& requests) {
        std::vector<std::string> names;
        for (const json& item : items(requests))
            if (item.at("type") == "event") names.push_back(item.at("event"));
        return names;
    }
    bool received(const std::string& event) const {
        // Returns whatever server.waitFor returns: whether a batch naming the event arrived before
        // the server's wait ended.
        return server.waitFor([&](const Requests& requests) {
            for (const std::string& name : eventNames(requests))
                if (name == event) return true;
            return false;
        });
    }

    LocalHttpServer server;
    TemporaryFolder tmp;
    std::string crashFolder = tmp / "crash-reports";
};

}  // namespace

TEST_F(HttpAnalyticsClientTest, PostsBatchesOfJSONWithTheKeyAndEveryKindOfRecord) {
    HttpAnalyticsClient client(options());
    AnalyticsConfiguration withLifecycle = configuration();
    withLifecycle.captureApplicationLifecycleEvents = true;
    // Lifecycle capture is on, so setUp itself adds an application_opened event ahead of the
    // others.
    client.setUp(withLifecycle);
    client.capture("scan_finished", AnalyticsProperties{{"files", std::int64_t{-12}},
                                                        {"low_priority", true},
                                                        {"root", std::string("/home/u/caf\xE9")}});
    // No attributes are given, so the log item must carry no "attributes" key.
    client.log("scan took long", LogLevel::warn, std::nullopt);
    client.captureException({"spanwell::ScanError", "folder vanished"},
                            AnalyticsProperties{{"phase", std::string("walk")}});
    client.flush();

    Requests requests = server.requests();
    ASSERT_FALSE(requests.empty());
    std::string session;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/ingest");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        json body = json::parse(request.body);
        EXPECT_EQ(body.at("api_key"), "test-project-key");
        // The first body's session id becomes the reference that every later request must match.
        if (session.empty()) session = body.at("session_id");
        EXPECT_EQ(body.at("session_id"), session);
    }
    std::vector<json> all = items(requests);
    // Exactly four items: the lifecycle event, the captured event, the log and the exception, in
    // call order.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].at("event"), "application_opened");
    EXPECT_FALSE(all[0].contains("properties"));
    EXPECT_EQ(all[1].at("event"), "scan_finished");
    EXPECT_EQ(all[1].at("properties"), (json{{"files", -12}, {"low_priority", true}, {"root", "/home/u/caf\uFFFD"}}));
    EXPECT_EQ(all[2].at("type"), "log");
    EXPECT_EQ(all[2].at("body"), "scan took long");
    // warn maps to level 3 beside the severity text, and the log carries the environment
    // "production".
    EXPECT_EQ(all[2].at("level"), 3);
    EXPECT_EQ(all[2].at("severity"), "warn");
    EXPECT_EQ(all[2].at("environment"), "production");
    EXPECT_FALSE(all[2].contains("attributes"));
    EXPECT_EQ(all[3].at("type"), "exception");
    EXPECT_EQ(all[3].at("error_type"), "spanwell::ScanError");
    EXPECT_EQ(all[3].at("message"), "folder vanished");
    EXPECT_EQ(all[3].at("properties"), (json{{"phase", "walk"}}));
    // 24 characters is the length of a UTC timestamp with milliseconds, such as
    // 2023-11-14T22:13:20.000Z in the crash-report test.
    for (const json& item : all) EXPECT_EQ(item.at("timestamp").get<std::string>().size(), 24u) << item;
}

TEST_F(HttpAnalyticsClientTest, CallsBeforeSetUpWaitForItAndAreDroppedWhenOptedOutFromTheStart) {
    // Each round builds its own server and client, so the opted-in round cannot leak requests into
    // the opted-out one.
    for (bool optOut : {false, true}) {
        SCOPED_TRACE(optOut ? "opted out" : "opted in");
        LocalHttpServer local;
        {
            HttpAnalyticsClient client(options());
            // Captured before setUp: it must wait for the configuration rather than go nowhere.
            client.capture("early");
            AnalyticsConfiguration setUp = configuration(local.url());
            setUp.captureApplicationLifecycleEvents = true;
            setUp.optOut = optOut;
            client.setUp(setUp);
            client.capture("late");
            client.log("line", LogLevel::info, std::nullopt);
            client.flush();
        }
        // The destructor's last attempt would have sent anything left.
        Requests requests = local.requests();
        // Opted in, the early event comes first, ahead of the one setUp adds, then the late one;
        // the log is not an event, so it is absent from the names. Opted out from the start,
        // nothing reaches the server, not even the early event.
        if (optOut)
            EXPECT_TRUE(requests.empty());
        else
            EXPECT_EQ(eventNames(requests), (std::vector<std::string>{"early", "application_opened", "late"}));
    }
}

TEST_F(HttpAnalyticsClientTest, FlushDeliversBeforeOptOutWhichDropsTheRestUntilOptIn) {
    HttpAnalyticsClient::Options patient = options();
    // With an hour's send delay, only flush sends, so the queue's content at each step is known.
    patient.sendDelay = 1h;
    HttpAnalyticsClient client(patient);
    client.setUp(configuration());
    client.capture("scan_started");
    client.capture("analytics_opt_out");
    client.flush();
    // Even the analytics_opt_out event is delivered when it is flushed before opting out.
    EXPECT_EQ(eventNames(server.requests()), (std::vector<std::string>{"scan_started", "analytics_opt_out"}));

    client.capture("queued");  // waits for company, and is still queued at the opt-out
    client.optOut();
    client.capture("while_out");
    client.log("while out", LogLevel::error, std::nullopt);
    // Events, logs and exceptions made while opted out are dropped, not kept for after optIn.
    client.captureException({"std::runtime_error", "while out"}, std::nullopt);
    client.flush();
    client.optIn();
    client.capture("analytics_opt_in");
    client.flush();

    Requests requests = server.requests();
    EXPECT_EQ(eventNames(requests),
              (std::vector<std::string>{"scan_started", "analytics_opt_out", "analytics_opt_in"}));
    // Three items in all confirm that neither the queued event nor the log and exception made
    // while out were sent.
    EXPECT_EQ(items(requests).size(), 3u);
}

TEST_F(HttpAnalyticsClientTest, AFullQueueGivesUpItsOldestRecords) {
    HttpAnalyticsClient::Options small = options();
    // A queue of three and an hour's delay: all five captures stay queued until flush.
    small.queueLimit = 3;
    small.sendDelay = 1h;
    HttpAnalyticsClient client(small);
    client.setUp(configuration());
    for (const char* name : {"e1", "e2", "e3", "e4", "e5"}) client.capture(name);
    client.flush();
    // The first two, the oldest, were dropped to make room.
    EXPECT_EQ(eventNames(server.requests()), (std::vector<std::string>{"e3", "e4", "e5"}));
}

TEST_F(HttpAnalyticsClientTest, AFailedBatchIsSentAgainButARefusedOneIsDropped) {
    struct Case {
        int status;
        std::vector<std::string> lastBatch;
    };
    // 503 and 429 count as failures to retry, so the second flush sends first and second together;
    // 400 counts as a refusal, so the first event is dropped and only second follows.
    for (const Case& c : {Case{503, {"first", "second"}}, Case{429, {"first", "second"}}, Case{400, {"second"}}}) {
        SCOPED_TRACE(c.status);
        LocalHttpServer local;
        // Only flush() sends here.
        HttpAnalyticsClient::Options noAutomaticRetry = options();
        noAutomaticRetry.sendDelay = 1h;
        // Hour-long retry pauses as well, so the first batch is sent again only by the second
        // flush.
        noAutomaticRetry.firstRetry = noAutomaticRetry.lastRetry = 1h;
        HttpAnalyticsClient client(noAutomaticRetry);
        client.setUp(configuration(local.url()));
        local.setStatus(c.status);
        client.capture("first");
        client.flush();
        local.setStatus(200);
        client.capture("second");
        client.flush();

        Requests requests = local.requests();
        // Two requests in every case: the failed or refused one, then one answered 200.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].answered, c.status);
        EXPECT_EQ(eventNames({requests[1]}), c.lastBatch);
    }
}

TEST_F(HttpAnalyticsClientTest, RetriesOnItsOwnAfterAPause) {
    HttpAnalyticsClient client(options());
    client.setUp(configuration());
    server.setStatus(500);
    client.capture("scan_failed");
    client.flush();
    server.setStatus(200);
    // No second flush here: the retry after the 20 ms pause must happen on its own, and its batch
    // holds the single event.
    EXPECT_TRUE(server.waitFor([](const Requests& requests) {
        return !requests.empty() && requests.back().answered == 200 && eventNames({requests.back()}).size() == 1;
    }));
    // The first attempt really was answered 500.
    EXPECT_EQ(server.requests().front().answered, 500);
}

TEST_F(HttpAnalyticsClientTest, ADeadOrSilentServerNeverHoldsTheCaller) {
    struct Case {
        const char* name;
        bool silent;
        bool optOutAtEnd;  // otherwise the destructor has records left to try
    };
    for (const Case& c : {Case{"closed port", false, true}, Case{"closed port", false, false},
                          Case{"never answers", true, true}, Case{"never answers", true, false}}) {
        SCOPED_TRACE(std::string(c.name) + (c.optOutAtEnd ? ", opting out" : ""));
        LocalHttpServer local;
        local.setSilent(c.silent);
        // The silent case uses the local server, which never answers; the other uses a port where
        // nothing listens.
        std::string url = c.silent ? local.url() : "http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/i";
        // The network limits stay at 5 s to connect and 15 s in all: the
        // client's own bounds must hold the caller far less.
        HttpAnalyticsClient::Options bounded = options();
        // flush and the destructor each wait at most 500 ms, far below the network limits.
        bounded.flushWait = 500ms;
        bounded.finalWait = 500ms;
        auto start = std::chrono::steady_clock::now();
        // The block runs from construction to destruction, so the destructor's final attempt is
        // inside the timed span too.
        EXPECT_NO_THROW({
            HttpAnalyticsClient client(bounded);
            client.setUp(configuration(url));
            for (int i = 0; i < 2000; ++i) client.capture("event");
            client.log("line", LogLevel::info, std::nullopt);
            client.capture("analytics_opt_out");
            client.flush();
            if (c.optOutAtEnd) client.optOut();
        });
        // Ten seconds, under the 15-second network time-out, shows that the client's own bounds,
        // not the network's, ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, promptly);
    }
}

TEST_F(HttpAnalyticsClientTest, SendsNothingToAHostThatIsNotAcceptable) {
    HttpAnalyticsClient client(options());
    // A name, even of this machine, could resolve elsewhere: only HTTPS or a loopback address.
    client.setUp(configuration("http://localhost:" + std::to_string(server.port()) + "/ingest"));
    client.capture("scan_started");
    client.flush();
    client.setUp(configuration());  // configured once: this changes nothing
    client.capture("scan_finished");
    client.flush();
    // Neither the refused host's events nor those after the second setUp reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpAnalyticsClientTest, ACrashReportLeftBehindIsSentAtSetUpThenRemoved) {
    struct Case {
        const char* name;
        bool optOut;
        bool serverUp;
        bool sent;
        bool kept;
    };
    const Case cases[] = {
        {"opted in", false, true, true, false},
        {"opted out", true, true, false, false},
        {"server down", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer local;
        // A report with a type, an empty message and a Unix time, placed in the folder the
        // client's options name.
        std::string report = crashFolder + "/crash-1700000000-42.txt";
        // The folder is made owner-only before the report is written into it.
        spanwell::makeFolders(crashFolder, 0700);
        writeTestFile(report, "type: SIGSEGV\nmessage: \ntime: 1700000000\n");
        {
            HttpAnalyticsClient client(options());
            AnalyticsConfiguration setUp = configuration(
                c.serverUp ? local.url() : "http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/i");
            setUp.captureExceptions = true;
            setUp.optOut = c.optOut;
            client.setUp(setUp);
            // flush, then the destructor at the end of the block, so any delivery has happened
            // before the requests are read.
            client.flush();
        }
        std::vector<json> sent = items(local.requests());
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].at("type"), "exception");
            EXPECT_EQ(sent[0].at("error_type"), "SIGSEGV");
            // The report's time, 1700000000, comes out as this timestamp, and handled is false.
            EXPECT_EQ(sent[0].at("timestamp"), "2023-11-14T22:13:20.000Z");
            EXPECT_EQ(sent[0].at("properties"), (json{{"handled", false}}));
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // The report goes once it is sent, and also when opted out; it stays only when delivery
        // failed, for a later run.
        EXPECT_EQ(existsNoFollow(report), c.kept);
    }
}

TEST_F(HttpAnalyticsClientTest, ACrashInAnotherProcessIsReportedByTheNextOne) {
    std::string deadEnd = "http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/i";
    // The child sets up crash capture and dies from SIGSEGV; its server is a closed port, so the
    // report can reach the fixture's server only through the next client.
    int exit = fx::runInChild([&] {
        // A zero core limit keeps the signal from writing a core file.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        HttpAnalyticsClient client(options());
        AnalyticsConfiguration setUp = configuration(deadEnd);
        setUp.captureExceptions = true;
        client.setUp(setUp);
        ::raise(SIGSEGV);
        return 0;
    });
    EXPECT_EQ(exit, -1);  // ended by the signal

    HttpAnalyticsClient client(options());
    AnalyticsConfiguration setUp = configuration();
    setUp.captureExceptions = true;
    client.setUp(setUp);
    client.flush();
    // The parent's client found the child's report at setUp and sent it.
    std::vector<json> sent = items(server.requests());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("error_type"), "SIGSEGV");
    // No visible entry is left in the crash folder once the report is sent.
    EXPECT_TRUE(spanwell::visibleEntryNames(crashFolder).empty());
}

TEST_F(HttpAnalyticsClientTest, SendsWithoutAFlushOnceARecordHasWaitedOrABatchIsFull) {
    struct Case {
        const char* name;
        std::chrono::milliseconds sendDelay;
        size_t batchSize;
    };
    // Two triggers without a flush: a 50 ms send delay for records that have waited, or a batch
    // size of three with an hour's delay, filled by the third capture.
    for (const Case& c : {Case{"waited", 50ms, 50}, Case{"full batch", 1h, 3}}) {
        SCOPED_TRACE(c.name);
        LocalHttpServer local;
        HttpAnalyticsClient::Options unflushed = options();
        unflushed.sendDelay = c.sendDelay;
        unflushed.batchSize = c.batchSize;
        HttpAnalyticsClient client(unflushed);
        client.setUp(configuration(local.url()));
        for (const char* name : {"e1", "e2", "e3"}) client.capture(name);
        // waitFor succeeds only once all three event names have arrived.
        EXPECT_TRUE(local.waitFor([](const Requests& requests) { return eventNames(requests).size() == 3; }));
    }
}
