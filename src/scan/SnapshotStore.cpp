#include "scan/SnapshotStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/Executors.h"
#include "platform/AtomicFile.h"
#include "platform/BinaryPlist.h"
#include "platform/DamagedFile.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"

namespace spanwell::SnapshotStore {

namespace {

// Large trees make files of a few hundred megabytes; anything beyond this is
// not a file we wrote.
constexpr size_t maxFileBytes = size_t{4} << 30;

class AtomicSink final : public bplist::Sink {
public:
    explicit AtomicSink(AtomicFileWriter& file) : file_(file) {}
    bool write(std::span<const uint8_t> chunk) override {
        return file_.write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }
    // The pieces of a large tree are written by the threads that encoded them.
    bool writesAtOffsets() const override { return true; }
    bool writeAt(uint64_t offset, std::span<const uint8_t> chunk) override {
        return file_.writeAt(offset, std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }

private:
    AtomicFileWriter& file_;
};

// One thread writes queued saves in order; only the newest waiting save is
// kept. A save is held off for a moment after it is queued while nobody waits
// for it (see saveInBackground).
class BackgroundSaver {
public:
    void enqueue(ScanResult scan, Duration holdOff) {
        std::unique_lock lock(mutex_);
        pending_ = std::move(scan);
        if (!running_) {
            running_ = true;
            startBy_ = std::chrono::steady_clock::now() + holdOff;
            if (worker_.joinable()) worker_.join();
            worker_ = std::thread([this] {
                // Below the window's thread, with the threads the encoding
                // makes: a save shares the processors with the redraw that
                // follows a scan.
                setThisThreadPriority(Priority::utility);
                run();
            });
        }
    }

    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        heldOff_.notify_all();
        idle_.wait(lock, [this] { return !running_; });
        --waiting_;
    }

    ~BackgroundSaver() {
        wait();
        if (worker_.joinable()) worker_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        heldOff_.wait_until(lock, startBy_, [this] { return waiting_ > 0; });
        while (pending_) {
            ScanResult scan = std::move(*pending_);
            pending_.reset();
            lock.unlock();
            save(scan);
            lock.lock();
        }
        running_ = false;
        idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::condition_variable heldOff_;
    std::optional<ScanResult> pending_;
    bool running_ = false;
    std::chrono::steady_clock::time_point startBy_;
    int waiting_ = 0;
    std::thread worker_;
};

BackgroundSaver& backgroundSaver() {
    static BackgroundSaver saver;
    return saver;
}

bool stillNames(const std::string& path, const MappedFile& file) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == file.device() &&
           static_cast<uint64_t>(info.st_ino) == file.inode();
}

}  // namespace

std::string fileURL() { return dataDirectory() + "/snapshot.plist"; }

bool saveTo(const std::string& path, const ScanResult& scan) {
    AtomicFileWriter file(path);
    if (!file.open()) return false;
    file.startBackgroundSync();
    AtomicSink sink(file);
    if (!encodeSnapshotEnvelope(sink, SnapshotEnvelope{currentVersion, scan})) return false;
    return file.commit();
}

bool save(const ScanResult& scan) {
    makeDataDirectory();
    return saveTo(fileURL(), scan);
}

std::optional<ScanResult> loadFrom(const std::string& path, ThreadCrew* copyHelpers) {
    std::optional<MappedFile> file =
        MappedFile::open(path, maxFileBytes, std::string_view(bplist::format::magic, bplist::format::headerSize),
                         copyHelpers);
    if (!file) {
        if (errno == EFBIG || errno == EBADMSG) keepDamagedFileAside(path);
        return std::nullopt;
    }
    SnapshotDecoding decoding;
    // The tree is read in file order: what it has moved past need not stay
    // in memory beside the tree being made.
    decoding.movedPast = [&](uint64_t begin, uint64_t end) { file->release(begin, end); };
    auto envelope = decodeSnapshotEnvelope(file->bytes(), &decoding);
    if (!envelope) {
        // A save may have replaced the file while it was read.
        if (stillNames(path, *file)) keepDamagedFileAside(path);
        return std::nullopt;
    }
    if (envelope->version != currentVersion) return std::nullopt;
    return std::move(envelope->scan);
}

std::optional<ScanResult> load() { return loadFrom(fileURL()); }

void saveInBackground(ScanResult scan, Duration holdOff) { backgroundSaver().enqueue(std::move(scan), holdOff); }

void waitForBackgroundSaves() { backgroundSaver().wait(); }

}  // namespace spanwell::SnapshotStore
