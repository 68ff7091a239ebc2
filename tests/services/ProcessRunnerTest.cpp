#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// A shell script standing in for a system tool.
std::string tool(const TemporaryFolder& folder, const std::string& name, const std::string& body) {
    std::string path = folder / name;
    spanwell::testing::writeTestFile(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

TEST(ProcessRunner, OutputAndStatusModes) {
    TemporaryFolder folder;
    struct Case {
        const char* body;
        bool returnsStatus;
        std::string expected;
    } cases[] = {
        {"exit 0", false, ""},
        {"exit 0", true, "0"},
        {"echo hello; exit 3", true, "3"},
        {"echo partial; exit 3", false, "partial\n"},
        {"printf 'a\\377b\\n'", false, "a\xEF\xBF\xBD" "b\n"},
        {"printf '  spaced\\n\\n'", false, "  spaced\n\n"},
        {"kill -9 $$", true, "9"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        std::string path = tool(folder, "tool" + std::to_string(i++), c.body);
        EXPECT_EQ(runProcess(path, {}, c.returnsStatus), c.expected) << c.body;
    }
}

TEST(ProcessRunner, ArgumentsReachTheToolLiterally) {
    TemporaryFolder folder;
    std::string path = tool(folder, "args", "printf '[%s]\\n' \"$@\"");
    std::vector<std::string> args = {"two words", "it's \"quoted\"", "a;b", "$(touch pwned)", "`id`", "*", ""};
    EXPECT_EQ(runProcess(path, args, false),
              "[two words]\n[it's \"quoted\"]\n[a;b]\n[$(touch pwned)]\n[`id`]\n[*]\n[]\n");
    struct stat st {};
    EXPECT_NE(stat((folder / "pwned").c_str(), &st), 0);
}

TEST(ProcessRunner, ToolsThatCannotRunGiveNothing) {
    TemporaryFolder folder;
    std::string notExecutable = folder / "plain";
    spanwell::testing::writeTestFile(notExecutable, "#!/bin/sh\necho hi\n");
    for (const std::string& path : {folder / "missing", notExecutable, folder.path()}) {
        EXPECT_EQ(runProcess(path, {}, false), "") << path;
        EXPECT_EQ(runProcess(path, {}, true), "") << path;
    }
}

TEST(ProcessRunner, LargeOutputOnBothStreamsCompletes) {
    TemporaryFolder folder;
    // 800 KB to standard error first: a pipe left unread would stall the tool.
    std::string path = tool(folder, "flood",
                            "head -c 800000 /dev/zero | tr '\\0' e >&2; head -c 600000 /dev/zero | tr '\\0' o");
    std::string out = runProcess(path, {}, false);
    EXPECT_EQ(out.size(), 600000u);
    EXPECT_EQ(out.find_first_not_of('o'), std::string::npos);
}

TEST(ProcessRunner, AToolThatHangsIsKilledAtTheTimeLimit) {
    TemporaryFolder folder;
    std::string hangs = tool(folder, "hangs", "echo started; exec sleep 60");
    std::string silentAfterClose = tool(folder, "closes", "exec >&-; exec sleep 60");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runProcess(hangs, {}, false, std::chrono::milliseconds(300)), "");
    EXPECT_EQ(runProcess(silentAfterClose, {}, true, std::chrono::milliseconds(300)), "");
    // Both were stopped near their limit, long before the tools would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Standard output is kept up to the limit; a tool that writes more is ended
// and gives nothing, as one that could not run. The status mode keeps none of
// it, so there a flood does not matter.
TEST(ProcessRunner, OutputBeyondTheLimitGivesNothing) {
    TemporaryFolder folder;
    const std::string limit = std::to_string(processOutputLimit);
    const std::string atLimit = tool(folder, "at", "head -c " + limit + " /dev/zero | tr '\\0' o");
    const std::string over = tool(folder, "over", "head -c $((" + limit + " + 1)) /dev/zero | tr '\\0' o");
    const std::string overThenFails = tool(folder, "fails", "head -c $((" + limit + " * 2)) /dev/zero; exit 4");

    EXPECT_EQ(runProcess(atLimit, {}, false).size(), processOutputLimit);
    EXPECT_EQ(runProcess(over, {}, false).size(), 0u);  // the size: the text would be megabytes
    EXPECT_EQ(runProcess(overThenFails, {}, true), "4");
}
