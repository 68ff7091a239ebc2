// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Drive.h"
#include "base/ProjectIdentity.h"

namespace drive {

// Pretty-prints with a two-space indent and without escaping non-ASCII. With
// error_handler_t::replace, invalid UTF-8 in a string is replaced instead of making dump throw.
// puts adds the final newline.
void printJson(const Json& value) {
    std::puts(value.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

// For example, notUnderstood("walk", "-x") gives "walk: '-x' is not understood".
std::string notUnderstood(std::string_view command, std::string_view word) {
    return std::string(command) + ": '" + std::string(word) + "' is not understood";
}

// Taking shared_ptr<const void> lets any shared object type be kept. The vector itself is
// allocated once, on the first call, and never deleted.
void keepUntilExit(std::shared_ptr<const void> object) {
    // Never freed, and reachable from here to the end, so no leak checker
    // counts it as lost.
    static auto* kept = new std::vector<std::shared_ptr<const void>>();
    kept->push_back(std::move(object));
}

}  // namespace drive

namespace {

// One row of the subcommand table that main searches by name. run returns the process exit code.
struct Command {
    std::string_view name;
    std::string_view help;
    int (*run)(const drive::Arguments&);
    bool takesWords = false;  // paths and options after the name
};

// One line per subcommand.
constexpr Command commands[] = {
    {"walk", "PATH [--threads N]: measure the folder tree at PATH (not crossing into other file systems)", drive::walk, true},
    {"scan", "a full scan of the layout's roots, saved as the saved scan", drive::scan},
    {"show", "the saved scan's summary", drive::show},
    {"refresh", "PATH...: refresh the saved scan with PATH... as the changed folders", drive::refresh, true},
    {"volumes", "the mounted volumes", drive::volumes},
    {"device", "the internal storage device", drive::device},
    {"snapshots", "the local snapshots", drive::snapshots},
    {"login-items", "the login items of this machine's layout", drive::loginItems},
    {"trash", "PATH...: move items to the Trash", drive::trash, true},
    {"delete", "PATH...: delete items directly", drive::remove, true},
    {"empty-trash", "delete everything in the Trash", drive::emptyTrash, true},
    {"trash-size", "the bytes in the Trash", drive::trashSize, true},
    {"apps", "the installed applications with their support files, last use and agents", drive::apps},
    {"plan", "the health score and the cleanup plan of the saved scan", drive::plan},
    {"history", "the recorded history and the events drawn from it", drive::history},
    {"sample", "[--count N]: N live readings of memory, swap, processor and disks, one a second (5)", drive::sample, true},
    {"duplicates", "[--roots A,B]: identical files of 5 MB or more in A and B (default: the home folders)",
     drive::duplicates, true},
    {"store",
     "OP...: the central store through launch, scan, refresh PATH..., duplicates, stop, state, stage SCREEN "
     "[--select ID...], clean [--trash|--delete], stop-cleanup, close-sheet, auto-clean, empty-trash, "
     "trash-browse PATH and toggle-login LABEL",
     drive::store, true},
};

// Returns 0 when printing to stdout (help was asked for) and 2 for any other stream (a usage
// error). The ".*" precision is needed because string_view data is not null-terminated.
int usage(FILE* out) {
    std::fputs("usage: spanwell-drive COMMAND [ARGUMENTS] [--json]\n"
               "       spanwell-drive --version\n"
               "commands:\n"
               "  help          this text (also -h or --help)\n",
               out);
    for (const Command& c : commands)
        std::fprintf(out, "  %-13.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.help.size()), c.help.data());
    return out == stdout ? 0 : 2;
}

}  // namespace

// Every "--json" is removed wherever it appears, and the first remaining word picks the command.
// No words gives usage on stderr and exit code 2. A command that takes no words fails with 2 when
// given any. An exception from a command gives 1, and an unknown name prints an error plus usage
// and exits with 2.
int main(int argc, char** argv) {
    // "--json" may stand anywhere, before the command too.
    drive::Arguments args;
    std::vector<std::string_view> words;
    // argv[1] to argv[argc - 1] are viewed as string_views without copying the characters.
    // argv[0], the program name, is skipped.
    for (std::string_view word : std::vector<std::string_view>(argv + 1, argv + argc)) {
        if (word == "--json") args.json = true;
        else words.push_back(word);
    }
    if (words.empty()) return usage(stderr);
    if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") return usage(stdout);
    // "--version" counts only when it is alone. With more words it falls through to the command
    // lookup and is reported as an unknown command.
    if (words[0] == "--version" && words.size() == 1) {
        const std::string_view version = spanwell::projectVersion();
        std::printf("spanwell-drive %.*s\n", static_cast<int>(version.size()), version.data());
        return 0;
    }
    // The command name is dropped, so each command sees only its own words.
    args.words.assign(words.begin() + 1, words.end());
    for (const Command& c : commands) {
        if (c.name != words[0]) continue;
        if (!c.takesWords && !args.words.empty()) {
            std::fprintf(stderr, "spanwell-drive: %s (it takes no arguments)\n",
                         drive::notUnderstood(c.name, args.words[0]).c_str());
            return 2;
        }
        try {
            return c.run(args);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "spanwell-drive: %s\n", error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(words[0].size()),
                 words[0].data());
    return usage(stderr);
}
