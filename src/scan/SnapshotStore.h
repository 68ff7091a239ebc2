#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "kit/Clock.h"
#include "scan/SnapshotCoding.h"

namespace spanwell {

class ThreadCrew;

// The saved scan, "snapshot.plist" in the application's data folder.
namespace SnapshotStore {

// The only envelope version written and accepted.
inline constexpr int64_t currentVersion = 6;

// The saved scan's path; creates its folder when missing.
std::string fileURL();

// Writes the scan atomically; the previous file stays when anything fails.
// Callers ignore the result; it is there for tests and tools.
bool save(const ScanResult& scan);
bool saveTo(const std::string& path, const ScanResult& scan);

// The saved scan, when the file is readable, decodes strictly and has the
// current version; otherwise nothing ("no saved scan"). A file that is there
// but is not a saved scan at all (it does not decode, or is far too large) is
// first kept aside as "snapshot.plist.corrupt" (see keepDamagedFileAside), so
// that the next save does not overwrite it; one of another version is not.
// A file wholly in memory is copied on the reading thread and those of
// `copyHelpers` when given (see MappedFile::open).
std::optional<ScanResult> load();
std::optional<ScanResult> loadFrom(const std::string& path, ThreadCrew* copyHelpers = nullptr);

// Queues a save on one background thread. Saves are written in the order they
// were queued, and a save still waiting when a newer one arrives is dropped,
// so the scan queued last is the one on disk.
//
// The thread starts writing `holdOff` after a save is queued while it is idle:
// a scan is saved just as it is put on show, and encoding it on several
// threads while the window redraws slows the redraw down by a frame or more.
// Waiting for the saves ends the hold-off at once.
inline constexpr Duration saveHoldOff = std::chrono::milliseconds(100);
void saveInBackground(ScanResult scan, Duration holdOff = saveHoldOff);
// Waits until every queued save has been written (tests, tools, shutdown).
void waitForBackgroundSaves();

}  // namespace SnapshotStore

}  // namespace spanwell
