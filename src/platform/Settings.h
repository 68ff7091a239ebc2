#pragma once

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SettingsDocument.h"
#include "platform/SettingsEntry.h"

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
// Several stores may share one file: the desktop application, its windows and
// the driver run side by side. A change is written over the file as it is on
// disk at that moment, under a lock file beside it (".NAME.lock"), and changes
// only its own key there. Reads see what other stores wrote: the file is read
// again when its status (inode, size, modification and change times) differs
// from when it was last read, or when it was read too soon after its last
// change for that status to tell a later change apart.
//
// A damaged file gives empty settings and is renamed aside (NAME.corrupt, or
// NAME.corrupt.N when that is taken) before anything is written. A file that
// exists but cannot be read (permissions, a symbolic link, not a regular file,
// too large) is never written: changes then hold for this process only, and
// set() and remove() return false. So they do when the file could not be
// written; such changes are written with the next change that succeeds.
class Settings {
public:
    // How the file was found when the store last read it.
    enum class FileState { missing, loaded, setAside, unreadable };

    // `makesFolder`: a write first makes the file's missing folders (mode
    // 0700); reading never makes any.
    explicit Settings(std::string filePath, bool makesFolder = false);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The process's store, $XDG_CONFIG_HOME/Ostrel/settings.json, opened at
    // the first call; its folder is made by its first write.
    static Settings& shared();

    const std::string& filePath() const { return filePath_; }
    FileState fileState() const;

    // The stored value, whatever its type.
    std::optional<SettingValue> value(std::string_view key) const;
    // The value when it has type T (one of SettingValue's types).
    template <class T>
    SettingRead<T> read(std::string_view key) const;
    SettingValues all() const;
    // The value of a setting entry (see SettingsEntry.h): what is stored, read
    // as the entry reads it, or its default.
    template <class Entry>
    typename Entry::Value get(const Entry& entry) const {
        return entry.decode(value(entry.key));
    }

    // Stores `value` under `key` and writes the file. False when the key or
    // value cannot be stored (the setting is then unchanged) or the file could
    // not be written (the new value then holds for this process).
    bool set(std::string_view key, SettingValue value);
    // Removes `key`, with the same result as set().
    bool remove(std::string_view key);
    // Stores `value` in the entry's stored form, with the same result as set().
    template <class Entry, class V>
    bool put(const Entry& entry, V&& value) {
        return set(entry.key, entry.encode(std::forward<V>(value)));
    }

    // Called with the key after each change made through this store, outside
    // the store's lock, on the thread that made the change.
    using Observer = std::function<void(const std::string& key)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    // What the file's status said when it was last read.
    struct FileStamp {
        bool exists = false;
        struct stat status {};
        // Whether any later change of the file shows in its status: the read
        // came clearly after the file's last modification.
        bool settled = false;
    };
    // A change made here and not yet written: a value, or nothing for a removal.
    using PendingChanges = std::map<std::string, std::optional<SettingValue>, std::less<>>;

    void refreshLocked() const;
    void loadLocked(bool holdingFileLock) const;
    bool change(std::string_view key, std::optional<SettingValue> value);
    bool saveLocked();
    void notify(const std::string& key);

    const std::string filePath_;
    const std::string lockPath_;
    const bool makesFolder_;
    mutable std::mutex mutex_;
    // The file's values with the pending changes over them, as of the last read.
    mutable SettingValues values_;
    mutable FileState fileState_ = FileState::missing;
    mutable std::optional<FileStamp> stamp_;  // nothing: read the file again before trusting values_
    PendingChanges pending_;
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
