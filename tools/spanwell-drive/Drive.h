#pragma once

// Shared pieces of spanwell-drive's subcommands. Each subcommand lives in its
// own source file and is listed once in main.cpp.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/CleanupOutcome.h"

namespace drive {

using Json = nlohmann::ordered_json;

// A subcommand's words after its name, without the "--json" flag.
struct Arguments {
    std::vector<std::string_view> words;
    bool json = false;
};

// "COMMAND: 'WORD' is not understood", for the word of a command's arguments that is wrong.
std::string notUnderstood(std::string_view command, std::string_view word);

// Prints JSON as UTF-8 text whatever bytes the paths hold (invalid bytes show as U+FFFD).
void printJson(const Json& value);

// Keeps `object` (a scan's tree) until the process ends: a command that has
// printed its answer exits without taking a million nodes apart one by one.
void keepUntilExit(std::shared_ptr<const void> object);

// While it lives, SIGTERM, SIGINT and SIGHUP do not end the process:
// the first one calls `stop` with its number, on a thread of this object's
// own, and the command ends its work before its next item, the way a
// stopped cleanup ends.
class StopOnSignals {
public:
    explicit StopOnSignals(std::function<void(int signal)> stop);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // Hears no more signals: they are still caught, but nothing stops.
    void finish();
    bool stopped() const { return signal_.load() != 0; }
    // 128 and the signal's number, as a shell reports a process a signal ended.
    int exitStatus() const;
    // "spanwell-drive: stopped by SIGTERM", and what a removal did before it
    // stopped when there is `outcome`.
    std::string stoppedLine(const spanwell::CleanupOutcome* outcome) const;

private:
    std::atomic<int> signal_ = 0;
    int signals_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

int volumes(const Arguments& args);
int device(const Arguments& args);
int snapshots(const Arguments& args);
int loginItems(const Arguments& args);
int walk(const Arguments& args);
int apps(const Arguments& args);
int scan(const Arguments& args);
int show(const Arguments& args);
int refresh(const Arguments& args);
int trash(const Arguments& args);
int remove(const Arguments& args);
int emptyTrash(const Arguments& args);
int trashSize(const Arguments& args);
int sample(const Arguments& args);
int plan(const Arguments& args);
int history(const Arguments& args);
int duplicates(const Arguments& args);
int store(const Arguments& args);

}  // namespace drive
