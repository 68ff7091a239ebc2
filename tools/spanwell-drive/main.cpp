// spanwell-drive: the headless driver of the engine, for tests, benchmarks and
// reviewers. Each subcommand prints plain text, or JSON with --json.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage(FILE* out) {
    std::fputs(
        "usage: spanwell-drive COMMAND [--json]\n"
        "commands:\n"
        "  help        this text\n",
        out);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help") return usage(stdout);
    std::fprintf(stderr, "spanwell-drive: unknown command '%.*s'\n", static_cast<int>(args[0].size()),
                 args[0].data());
    return usage(stderr);
}
