#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SettingsDocument.h"

namespace spanwell {

enum class SettingState { absent, wrongType, value };

// A typed read: the value, or why there is none.
template <class T>
struct SettingRead {
    SettingState state = SettingState::absent;
    T value{};

    bool hasValue() const { return state == SettingState::value; }
    T valueOr(T fallback) const { return hasValue() ? value : std::move(fallback); }
};

// The user's settings, kept with their types in a JSON file (see
// SettingsDocument.h). Every change is written to the file at once, atomically.
// All members are safe to call from any thread.
//
// A damaged file gives empty settings and is renamed aside (NAME.corrupt, or
// NAME.corrupt.N when that is taken) before anything is written. A file that
// exists but cannot be read (permissions, a symbolic link, not a regular file,
// too large) is never written: changes then hold for this process only, and
// set() and remove() return false.
class Settings {
public:
    // How the file was found when the store opened it.
    enum class FileState { missing, loaded, setAside, unreadable };

    explicit Settings(std::string filePath);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The process's store, $XDG_CONFIG_HOME/Ostrel/settings.json, opened at the first call.
    static Settings& shared();

    const std::string& filePath() const { return filePath_; }
    FileState fileState() const;

    // The stored value, whatever its type.
    std::optional<SettingValue> value(std::string_view key) const;
    // The value when it has type T (one of SettingValue's types).
    template <class T>
    SettingRead<T> read(std::string_view key) const;
    SettingValues all() const;

    // Stores `value` under `key` and writes the file. False when the key or
    // value cannot be stored (the setting is then unchanged) or the file could
    // not be written (the new value then holds for this process).
    bool set(std::string_view key, SettingValue value);
    // Removes `key`, with the same result as set().
    bool remove(std::string_view key);

    // Called with the key after each change, outside the store's lock, on the
    // thread that made the change.
    using Observer = std::function<void(const std::string& key)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    bool saveLocked();
    void notify(const std::string& key);

    const std::string filePath_;
    mutable std::mutex mutex_;
    FileState fileState_ = FileState::missing;
    SettingValues values_;
    bool unsaved_ = false;
    int nextObserverId_ = 1;
    std::vector<std::pair<int, std::shared_ptr<const Observer>>> observers_;
};

template <class T>
SettingRead<T> Settings::read(std::string_view key) const {
    std::optional<SettingValue> stored = value(key);
    if (!stored) return {};
    if (T* typed = std::get_if<T>(&*stored)) return {SettingState::value, std::move(*typed)};
    return {SettingState::wrongType, T{}};
}

}  // namespace spanwell
