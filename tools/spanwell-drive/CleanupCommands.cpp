// spanwell-drive trash | delete | empty-trash | trash-size
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Drive.h"
#include "model/Formatters.h"
#include "platform/Settings.h"
#include "services/Cleaner.h"
#include "store/SystemEngine.h"

namespace drive {

namespace {

// Prints the outcome either as JSON or as tab-separated lines with one line per failure. Returns 1
// when any failure was recorded, else 0, so a cancelled run without failures still returns 0 here.
int printOutcome(const spanwell::CleanupOutcome& outcome, bool json) {
    if (json) {
        printJson(Json{{"bytesFreed", outcome.bytesFreed},
                       {"itemsRemoved", outcome.itemsRemoved},
                       {"failures", outcome.failures},
                       {"needsAdministrator", outcome.needsAdministrator},
                       {"cancelled", outcome.cancelled}});
    } else {
        std::printf("bytesFreed\t%lld (%s)\nitemsRemoved\t%lld\n", static_cast<long long>(outcome.bytesFreed),
                    spanwell::formatBytes(outcome.bytesFreed).c_str(), static_cast<long long>(outcome.itemsRemoved));
        for (const auto& failure : outcome.failures) std::printf("failure\t%s\n", failure.c_str());
        std::printf("needsAdministrator\t%s\ncancelled\t%s\n", outcome.needsAdministrator ? "true" : "false",
                    outcome.cancelled ? "true" : "false");
    }
    return outcome.failures.empty() ? 0 : 1;
}

// `trash PATH…` and `delete PATH…` take the paths as given (absolute: the
// cleaner refuses relative ones); "--" ends the options. The status is 1
// when a step failed.
int cleanupCommand(std::string_view command, const Arguments& args) {
    const bool json = args.json;
    bool optionsEnded = false;
    std::vector<spanwell::FileURL> paths;
    // Only the first "--" is dropped; a later "--" and any word starting with a dash become paths,
    // so words {"--", "--"} give the one path "--".
    for (std::string_view word : args.words) {
        if (!optionsEnded && word == "--")
            optionsEnded = true;
        else
            paths.emplace_back(std::string(word));
    }
    const bool takesPaths = command == "trash" || command == "delete";
    // trash and delete with no paths stop with status 2 before any cleaner is built.
    if (takesPaths && paths.empty()) {
        std::fprintf(stderr, "spanwell-drive: %.*s needs at least one path\n", static_cast<int>(command.size()),
                     command.data());
        return 2;
    }
    // This check uses args.words, not the parsed paths, so "trash-size -- x" names "--" as not
    // understood even though "--" would only end the options.
    if (!takesPaths && !args.words.empty()) {
        std::fprintf(stderr, "spanwell-drive: %s (it takes no paths)\n", notUnderstood(command, args.words[0]).c_str());
        return 2;
    }
    const spanwell::Cleaner cleaner =
        spanwell::systemCleaner(spanwell::Layout::current(), spanwell::Settings::shared());
    spanwell::CleanupToken token;
    // trash-size only measures the trash, so it returns before any signal handling or cleanup
    // token is needed.
    if (command == "trash-size") {
        const int64_t bytes = cleaner.trashBytes();
        if (json)
            printJson(Json{{"bytes", bytes}});
        else
            std::printf("%lld (%s)\n", static_cast<long long>(bytes), spanwell::formatBytes(bytes).c_str());
        return 0;
    }
    // A signal stops the run before its next item: what was removed is
    // printed, and the status says the run was stopped.
    StopOnSignals signals([&token](int) { token.stop(); });
    // empty-trash empties the trash; trash and delete both run one trash action over the paths,
    // and the boolean that is true only for trash is what separates the two.
    const spanwell::CleanupOutcome outcome =
        command == "empty-trash"
            ? cleaner.emptyTrash(token)
            : cleaner.run({spanwell::PlanAction::trash(std::move(paths))}, token, command == "trash", {});
    // Stops listening before printing, so a signal that arrives while the outcome is printed no
    // longer marks the run as stopped.
    signals.finish();
    const int status = printOutcome(outcome, json);
    if (!signals.stopped()) return status;
    // stdout is flushed before the stopped line goes to stderr, so the outcome comes out ahead of
    // it when both reach one terminal; the 128-plus-signal status then replaces printOutcome's
    // status.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", signals.stoppedLine(&outcome).c_str());
    return signals.exitStatus();
}

}  // namespace

// Each entry point passes its command name, which selects the branch in cleanupCommand and appears
// in its messages.
int trash(const Arguments& args) { return cleanupCommand("trash", args); }
int remove(const Arguments& args) { return cleanupCommand("delete", args); }
int emptyTrash(const Arguments& args) { return cleanupCommand("empty-trash", args); }
int trashSize(const Arguments& args) { return cleanupCommand("trash-size", args); }

}  // namespace drive
