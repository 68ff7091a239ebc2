#include "platform/Settings.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

#include "base/PathText.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

// Settings are a few hundred bytes; anything this large is not ours to judge.
constexpr size_t maxSettingsFileBytes = 4 << 20;
constexpr int maxAsideNames = 1000;
// File systems keep modification times to a clock tick, some to a second or
// two: a change made this soon after the one a read saw may leave the same
// status behind, so such a read is not trusted for long.
constexpr int64_t unsettledNanoseconds = 2'000'000'000;

// Keeps a damaged file for the user under the first free name NAME.corrupt,
// NAME.corrupt.1, ...
bool moveAside(const std::string& path) {
    for (int n = 0; n < maxAsideNames; ++n) {
        std::string aside = path + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        if (renameWithoutReplacing(path, aside)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// ".NAME.lock" beside NAME.
std::string lockPathFor(const std::string& path) {
    size_t nameStart = path.rfind('/') + 1;  // 0 without a "/"
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".lock";
}

int64_t nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

int64_t realTimeNow() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

bool sameStatus(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
           nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) && nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

}  // namespace

Settings::Settings(std::string filePath, bool makesFolder)
    : filePath_(std::move(filePath)), lockPath_(lockPathFor(filePath_)), makesFolder_(makesFolder) {
    std::lock_guard lock(mutex_);
    loadLocked(false);
}

Settings& Settings::shared() {
    static Settings instance(configDirectory() + "/settings.json", true);
    return instance;
}

void Settings::refreshLocked() const {
    struct stat status {};
    bool exists = lstat(filePath_.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return loadLocked(false);
    if (stamp_ && stamp_->settled && stamp_->exists == exists && (!exists || sameStatus(stamp_->status, status)))
        return;
    loadLocked(false);
}

void Settings::loadLocked(bool holdingFileLock) const {
    const int64_t readAt = realTimeNow();
    struct stat status {};
    std::optional<std::string> bytes = readWholeFile(filePath_, maxSettingsFileBytes, FinalLink::refuse, &status);
    SettingValues fileValues;
    if (!bytes && errno != ENOENT) {
        // What was last read stays; the file is tried again at the next read.
        fileState_ = FileState::unreadable;
        stamp_.reset();
        return;
    }
    if (!bytes) {
        fileState_ = FileState::missing;
        stamp_ = FileStamp{false, {}, true};
    } else if (std::optional<SettingValues> parsed = parseSettingsDocument(*bytes)) {
        fileValues = std::move(*parsed);
        fileState_ = FileState::loaded;
        stamp_ = FileStamp{true, status, nanoseconds(status.st_mtim) + unsettledNanoseconds < readAt};
    } else if (!holdingFileLock) {
        // A damaged file is moved aside under the lock, after a second look:
        // another store may have replaced it meanwhile.
        if (UniqueFd lock = holdLockFile(lockPath_)) return loadLocked(true);
        fileState_ = FileState::unreadable;
        stamp_.reset();
    } else if (moveAside(filePath_)) {
        fileState_ = FileState::setAside;
        stamp_ = FileStamp{false, {}, true};
    } else {
        // A damaged file may still hold what the user wants back: never write over it.
        fileState_ = FileState::unreadable;
        stamp_.reset();
    }
    for (const auto& [key, change] : pending_) {
        if (change) fileValues.insert_or_assign(key, *change);
        else fileValues.erase(key);
    }
    values_ = std::move(fileValues);
}

Settings::FileState Settings::fileState() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    return fileState_;
}

std::optional<SettingValue> Settings::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

SettingValues Settings::all() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    return values_;
}

bool Settings::set(std::string_view key, SettingValue value) {
    std::optional<SettingValue> stored = storedSettingValue(std::move(value));
    if (!stored || !isValidSettingKey(key)) return false;
    return change(key, std::move(stored));
}

bool Settings::remove(std::string_view key) { return change(key, std::nullopt); }

bool Settings::change(std::string_view key, std::optional<SettingValue> value) {
    bool changed, saved;
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        auto found = values_.find(key);
        changed = value ? found == values_.end() || found->second != *value : found != values_.end();
        // Changes that failed to be written are written again.
        if (!changed && pending_.empty()) return true;
        if (changed) {
            if (value) values_.insert_or_assign(std::string(key), *value);
            else values_.erase(found);
            pending_.insert_or_assign(std::string(key), std::move(value));
        }
        saved = saveLocked();
    }
    if (changed) notify(std::string(key));
    return saved;
}

bool Settings::saveLocked() {
    // Under the lock no other store writes: the file read now is the one the
    // pending changes go over.
    if (makesFolder_) makeFolders(parentFolder(filePath_), 0700);
    UniqueFd lock = holdLockFile(lockPath_);
    if (!lock) return false;
    loadLocked(true);
    if (fileState_ == FileState::unreadable) return false;
    std::optional<std::string> document = serializeSettingsDocument(values_);
    if (!document || !writeFileAtomically(filePath_, *document)) return false;
    pending_.clear();
    fileState_ = FileState::loaded;
    stamp_.reset();  // the next read takes the new file's status
    return true;
}

int Settings::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    int id = nextObserverId_++;
    observers_.emplace_back(id, std::make_shared<const Observer>(std::move(observer)));
    return id;
}

void Settings::removeObserver(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void Settings::notify(const std::string& key) {
    std::vector<std::shared_ptr<const Observer>> toCall;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : observers_) toCall.push_back(entry.second);
    }
    for (const auto& observer : toCall) (*observer)(key);
}

}  // namespace spanwell
