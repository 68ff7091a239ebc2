#include "platform/Settings.h"

#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

// Settings are a few hundred bytes; anything this large is not ours to judge.
constexpr size_t maxSettingsFileBytes = 4 << 20;
constexpr int maxAsideNames = 1000;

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

}  // namespace

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) {
    std::optional<std::string> bytes = readWholeFile(filePath_, maxSettingsFileBytes);
    if (!bytes) {
        fileState_ = errno == ENOENT ? FileState::missing : FileState::unreadable;
        return;
    }
    if (std::optional<SettingValues> parsed = parseSettingsDocument(*bytes)) {
        values_ = std::move(*parsed);
        fileState_ = FileState::loaded;
        return;
    }
    // A damaged file may still hold what the user wants back: never write over it.
    fileState_ = moveAside(filePath_) ? FileState::setAside : FileState::unreadable;
}

Settings& Settings::shared() {
    static Settings instance(configDirectory() + "/settings.json");
    return instance;
}

Settings::FileState Settings::fileState() const {
    std::lock_guard lock(mutex_);
    return fileState_;
}

std::optional<SettingValue> Settings::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

SettingValues Settings::all() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool Settings::set(std::string_view key, SettingValue value) {
    std::optional<SettingValue> stored = storedSettingValue(std::move(value));
    if (!stored || !isValidSettingKey(key)) return false;
    bool saved;
    {
        std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        if (found != values_.end() && found->second == *stored) return unsaved_ ? saveLocked() : true;
        values_.insert_or_assign(std::string(key), std::move(*stored));
        saved = saveLocked();
    }
    notify(std::string(key));
    return saved;
}

bool Settings::remove(std::string_view key) {
    bool saved;
    {
        std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        if (found == values_.end()) return unsaved_ ? saveLocked() : true;
        values_.erase(found);
        saved = saveLocked();
    }
    notify(std::string(key));
    return saved;
}

bool Settings::saveLocked() {
    std::optional<std::string> document = serializeSettingsDocument(values_);
    unsaved_ = fileState_ == FileState::unreadable || !document || !writeFileAtomically(filePath_, *document);
    return !unsaved_;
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
