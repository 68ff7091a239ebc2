/*
 * Sends analytics over HTTP from a worker thread. take() and the crash reports of earlier runs
 * enter a bounded deque under mutex_, and the worker started by setUpClient() posts them in
 * batches. Records up to the last sequence posted are dropped once the service accepts or refuses
 * them. flushClient() raises a counter that the worker answers by advancing flushesDone_, failures
 * push retryAt_ out with a doubling pause, and the destructor sets stopping_ so that the queue
 * gets one last bounded attempt.
 */
#include "services/HttpAnalyticsClient.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "model/UUID.h"
#include "platform/Paths.h"
#include "services/CrashReportFile.h"

namespace spanwell {

namespace {

using Clock = std::chrono::steady_clock;

bool isDelivered(long status) { return status >= 200 && status < 300; }
// The service will not take it however often it is sent.
bool isRefused(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace

HttpAnalyticsClient::HttpAnalyticsClient() : HttpAnalyticsClient(Options{}) {}

HttpAnalyticsClient::HttpAnalyticsClient(Options options) : options_(std::move(options)) {}

HttpAnalyticsClient::~HttpAnalyticsClient() {
    {
        std::lock_guard lock(mutex_);
        // Setting it under the lock keeps the worker from missing the wake-up between its check
        // and its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    flushed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void HttpAnalyticsClient::setUpClient(const AnalyticsConfiguration& configuration) {
    std::string folder = options_.crashReportFolder.empty() ? dataDirectory() + "/crash-reports"
                                                            : options_.crashReportFolder;
    // Without a key and an acceptable host no worker starts, and enqueue() drops everything
    // afterwards.
    bool sends = !configuration.projectKey.empty() && isAcceptableIngestionURL(configuration.host);
    {
        std::lock_guard lock(mutex_);
        isSetUp_ = true;
        sends_ = sends;
        url_ = configuration.host;
        header_ = {configuration.projectKey, UUID::random().text(), configuration.logEnvironment};
        // Records queued before set-up are discarded when nothing will be sent or the client is
        // opted out.
        if (!sends || configuration.optOut) queue_.clear();
    }
    if (!sends) return;
    if (configuration.captureExceptions) {
        crashReporter_ = std::make_unique<CrashReporter>(folder);
        crashReporter_->setEnabled(!configuration.optOut);
    }
    // When reports are not sent, their files are unlinked.
    queueCrashReports(folder, configuration.captureExceptions && !configuration.optOut);
    worker_ = std::thread([this] { run(); });
}

void HttpAnalyticsClient::queueCrashReports(const std::string& folder, bool send) {
    for (CrashReport& report : pendingCrashReports(folder)) {
        if (!send) {
            ::unlink(report.path.c_str());
            continue;
        }
        AnalyticsRecord record =
            AnalyticsRecord::exception(std::move(report.error), AnalyticsProperties{{"handled", false}});
        // The report keeps the time of the crash rather than the time it was queued.
        record.time = report.time;
        enqueue(std::move(record), std::move(report.path));
    }
}

void HttpAnalyticsClient::take(AnalyticsRecord record) { enqueue(std::move(record), {}); }

void HttpAnalyticsClient::enqueue(AnalyticsRecord record, std::string crashReportFile) {
    {
        std::lock_guard lock(mutex_);
        // Before set-up, isSetUp_ is false, so records are kept until setUp() decides.
        if (isSetUp_ && !sends_) return;
        queue_.push_back({nextSequence_++, std::move(record), std::move(crashReportFile), Clock::now()});
        // The file of a report pushed out stays for the next run.
        while (queue_.size() > std::max<size_t>(options_.queueLimit, 1)) queue_.pop_front();
    }
    wake_.notify_all();
}

void HttpAnalyticsClient::flushClient() {
    std::unique_lock lock(mutex_);
    if (!sends_) return;
    // Each flush takes a ticket. The wait ends when a worker pass that began after the ticket
    // ends, when the client is stopping, or when flushWait runs out.
    uint64_t asked = ++flushesAsked_;
    wake_.notify_all();
    flushed_.wait_for(lock, options_.flushWait, [&] { return flushesDone_ >= asked || stopping_; });
}

void HttpAnalyticsClient::optInClient() {
    if (crashReporter_) crashReporter_->setEnabled(true);
}

void HttpAnalyticsClient::optOutClient() {
    if (crashReporter_) crashReporter_->setEnabled(false);
    std::lock_guard lock(mutex_);
    for (const Queued& queued : queue_)
        if (!queued.crashReportFile.empty()) ::unlink(queued.crashReportFile.c_str());
    queue_.clear();
}

Clock::time_point HttpAnalyticsClient::nextSend() const {
    if (queue_.empty()) return Clock::time_point::max();
    // A full batch goes as soon as the retry pause allows. Otherwise the oldest record waits
    // sendDelay: a record queued at t with the default delay is due at t + 10 s.
    if (queue_.size() >= options_.batchSize) return retryAt_;
    return std::max(retryAt_, queue_.front().queuedAt + options_.sendDelay);
}

void HttpAnalyticsClient::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Each wake-up looks again: a new record may be due sooner.
        if (flushesAsked_ == flushesDone_ && Clock::now() < nextSend()) {
            if (queue_.empty())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, nextSend());
            continue;
        }
        // The count is taken before posting, so flushes asked while the lock is released are
        // answered by the next pass.
        uint64_t flushing = flushesAsked_;
        while (!queue_.empty() && !stopping_) {
            if (sendBatch(lock, options_.limits, &stopping_)) continue;
            ++failures_;
            // The pause doubles with each failure: 5 s, 10 s, 20 s… The seventh failure gives 320
            // s, which is capped at lastRetry (300 s).
            auto pause = options_.firstRetry * (1LL << std::min(failures_ - 1, 16));
            retryAt_ = Clock::now() + std::min<std::chrono::milliseconds>(pause, options_.lastRetry);
            break;
        }
        // Set even after a failure, so flush() returns without the queue having gone out.
        flushesDone_ = flushing;
        flushed_.notify_all();
    }
    Clock::time_point deadline = Clock::now() + options_.finalWait;
    while (!queue_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        // Each post is shortened to the time left and cannot be cancelled.
        HttpPostLimits limits{std::min(options_.limits.connect, left), std::min(options_.limits.total, left)};
        if (!sendBatch(lock, limits, nullptr)) break;
    }
}

bool HttpAnalyticsClient::sendBatch(std::unique_lock<std::mutex>& lock, HttpPostLimits limits,
                                    const std::atomic<bool>* cancel) {
    std::vector<AnalyticsRecord> records;
    // Callers loop only while the queue is non-empty; a batchSize of 0 counts as 1.
    size_t count = std::min(queue_.size(), std::max<size_t>(options_.batchSize, 1));
    for (size_t i = 0; i < count; ++i) records.push_back(queue_[i].record);
    // The sequence is kept because the queue may change while unlocked; forget() removes only
    // records up to it.
    uint64_t last = queue_[count - 1].sequence;
    std::string body = encodeAnalyticsBatch(header_, records, std::chrono::system_clock::now());

    // The post runs unlocked so enqueue() and flush() callers never wait on the network.
    lock.unlock();
    long status = postJSON(url_, body, limits, cancel);
    lock.lock();
    // A failure leaves the queue as it was for the retry.
    if (!isDelivered(status) && !isRefused(status)) return false;
    failures_ = 0;
    retryAt_ = {};
    forget(last);
    return true;
}

void HttpAnalyticsClient::forget(uint64_t last) {
    while (!queue_.empty() && queue_.front().sequence <= last) {
        if (!queue_.front().crashReportFile.empty()) ::unlink(queue_.front().crashReportFile.c_str());
        queue_.pop_front();
    }
}

}  // namespace spanwell
