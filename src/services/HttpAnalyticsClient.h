#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/AnalyticsBatch.h"
#include "services/CrashReporter.h"
#include "services/GatedAnalyticsClient.h"
#include "services/HttpPost.h"

namespace spanwell {

// Sends events, log lines and error reports to the ingestion host as JSON
// batches (AnalyticsBatch.h), from a thread of its own, so that no caller
// waits for the network. What is recorded before setUp() waits for it; what
// arrives while the queue is full pushes out the oldest record. A batch that
// fails is tried again later, with a growing pause; one the service refuses
// (4xx other than 408 and 429) is dropped.
//
// With crash capture on, the client keeps a CrashReporter while it lives, and
// at set-up sends the reports left by earlier runs, removing each file once
// the service has it. Opted out, no report is written and old ones are
// removed unsent.
//
// A host that is not an acceptable URL (HttpPost.h) or an empty project key
// makes a client that sends nothing.
class HttpAnalyticsClient final : public GatedAnalyticsClient {
public:
    struct Options {
        std::string crashReportFolder;  // empty: dataDirectory() + "/crash-reports"
        size_t queueLimit = 1000;
        size_t batchSize = 50;
        // How long a record may wait for others to share its post.
        std::chrono::milliseconds sendDelay{10'000};
        // How long flush() waits for the queue to go out.
        std::chrono::milliseconds flushWait{2'500};
        // How long the destructor lets what is left try to go out.
        std::chrono::milliseconds finalWait{2'000};
        std::chrono::milliseconds firstRetry{5'000};
        std::chrono::milliseconds lastRetry{300'000};
        HttpPostLimits limits;
    };

    HttpAnalyticsClient();
    explicit HttpAnalyticsClient(Options options);
    // Stops the thread: a post under way is cut short, then what is left gets
    // one last attempt within finalWait.
    ~HttpAnalyticsClient() override;

protected:
    void setUpClient(const AnalyticsConfiguration& configuration) override;
    void take(AnalyticsRecord record) override;
    void flushClient() override;
    void optInClient() override;
    void optOutClient() override;

private:
    struct Queued {
        uint64_t sequence = 0;
        AnalyticsRecord record;
        std::string crashReportFile;  // removed once sent
        std::chrono::steady_clock::time_point queuedAt;
    };

    void enqueue(AnalyticsRecord record, std::string crashReportFile);
    void queueCrashReports(const std::string& folder, bool send);
    void run();
    // The moment the worker should next send, when nothing asks it sooner.
    std::chrono::steady_clock::time_point nextSend() const;
    // Sends the oldest batch, without the lock while posting. False when it
    // should be tried again later.
    bool sendBatch(std::unique_lock<std::mutex>& lock, HttpPostLimits limits, const std::atomic<bool>* cancel);
    // Removes the records up to `last` from the queue, with their files.
    void forget(uint64_t last);

    const Options options_;
    std::string url_;
    AnalyticsBatchHeader header_;
    std::unique_ptr<CrashReporter> crashReporter_;

    std::mutex mutex_;
    std::condition_variable wake_;     // the worker
    std::condition_variable flushed_;  // callers of flush()
    std::deque<Queued> queue_;
    uint64_t nextSequence_ = 1;
    bool isSetUp_ = false;
    bool sends_ = false;
    uint64_t flushesAsked_ = 0;
    uint64_t flushesDone_ = 0;
    int failures_ = 0;
    std::chrono::steady_clock::time_point retryAt_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace spanwell
