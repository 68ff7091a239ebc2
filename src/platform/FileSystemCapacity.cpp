/*
 * Reads file-system capacity through statvfs without letting a caller wait past its time limit.
 * ask looks up a pending Question for the path under the shared mutex. If there is none, it starts
 * a detached helper that runs the query, stores the answer, removes the path from pending and
 * wakes every waiter. Callers wait on the condition variable for at most their limit. A late
 * answer still clears the path's entry, so the next ask starts a fresh question.
 */
#include "platform/FileSystemCapacity.h"

#include <sys/statvfs.h>

#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace spanwell {

namespace {

int64_t bytesOf(unsigned long long blocks, unsigned long long blockSize) {
    unsigned long long bytes;
    // Saturates rather than wraps: 2^40 blocks of 2^24 bytes overflow 64 bits and report the
    // largest int64_t.
    if (__builtin_mul_overflow(blocks, blockSize, &bytes) ||
        bytes > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(bytes);
}

std::optional<FileSystemCapacity> statCapacity(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_frsize is the unit that f_blocks and f_bavail count in; f_bsize stands in when it is zero.
    unsigned long long blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    return FileSystemCapacity{bytesOf(info.f_blocks, blockSize), bytesOf(info.f_bavail, blockSize)};
}

// One question on its helper thread, with everyone waiting for its answer.
struct Question {
    bool answered = false;
    std::optional<FileSystemCapacity> answer;
};

}  // namespace

struct CapacityQuestions::Shared {
    CapacityQuery query;
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, std::shared_ptr<Question>> pending;  // by path
};

CapacityQuestions::CapacityQuestions(CapacityQuery query) : shared_(std::make_shared<Shared>()) {
    shared_->query = std::move(query);
}

std::optional<FileSystemCapacity> CapacityQuestions::ask(const std::string& path,
                                                         std::chrono::milliseconds timeLimit) {
    std::unique_lock lock(shared_->mutex);
    std::shared_ptr<Question> question;
    if (auto found = shared_->pending.find(path); found != shared_->pending.end()) {
        question = found->second;
    } else {
        question = std::make_shared<Question>();
        try {
            std::thread([shared = shared_, question, path] {
                auto answer = shared->query(path);
                std::lock_guard done(shared->mutex);
                question->answer = answer;
                question->answered = true;
                shared->pending.erase(path);
                shared->answered.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // The mutex is released first so that other askers are not held up while this caller
            // runs the query itself, with no time limit.
            lock.unlock();
            return shared_->query(path);  // no thread to spare: ask directly
        }
        // Registering after the thread starts is still in time: the helper's erase needs the
        // mutex, which this caller holds until wait_for releases it.
        shared_->pending.emplace(path, question);
    }
    // wait_for releases the mutex while it waits. On a timeout the Question stays pending, and
    // later askers about this path wait on it.
    if (!shared_->answered.wait_for(lock, timeLimit, [&] { return question->answered; })) return std::nullopt;
    return question->answer;
}

std::optional<FileSystemCapacity> readFileSystemCapacity(const std::string& path, std::chrono::milliseconds timeLimit) {
    static CapacityQuestions questions(statCapacity);
    return questions.ask(path, timeLimit);
}

}  // namespace spanwell
