#pragma once

// Shared pieces of spanwell-drive's subcommands. Each subcommand lives in its
// own source file and is listed once in main.cpp.
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace drive {

using Json = nlohmann::ordered_json;

// A subcommand's words after its name, without the "--json" flag.
struct Arguments {
    std::vector<std::string_view> words;
    bool json = false;
};

// Prints JSON as UTF-8 text whatever bytes the paths hold (invalid bytes show as U+FFFD).
void printJson(const Json& value);

// Keeps `object` (a scan's tree) until the process ends: a command that has
// printed its answer exits without taking a million nodes apart one by one.
void keepUntilExit(std::shared_ptr<const void> object);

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
