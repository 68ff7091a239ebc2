#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/TableRowName.h"

namespace fx = spanwell::testing;

// What the driver says about itself: its usage, from every way of asking, and its version.
TEST(DriveUsage, HelpAndVersionAreAnsweredOnStandardOutput) {
    const std::string usageStart = "usage: spanwell-drive COMMAND [ARGUMENTS] [--json]\n";
    const struct {
        std::vector<std::string> words;
        int status;
        std::string starts;
    } cases[] = {
        {{}, 0, usageStart},
        {{"help"}, 0, usageStart},
        {{"--help"}, 0, usageStart},
        {{"-h"}, 0, usageStart},
        {{"--version"}, 0, std::string("spanwell-drive ") + SPANWELL_PROJECT_VERSION + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const std::string asked = c.words.empty() ? "(nothing)" : c.words[0];
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, c.words);
        EXPECT_EQ(run.status, c.status) << asked;
        EXPECT_EQ(run.output.substr(0, c.starts.size()), c.starts) << asked;
        if (c.words.size() == 1 && c.words[0] == "--version") EXPECT_EQ(run.output, c.starts);
        else EXPECT_NE(run.output.find("  walk "), std::string::npos) << asked;
    }
}

TEST(DriveUsage, AnUnknownCommandIsAnErrorWithTheUsage) {
    for (const std::string word : {"--versions", "-x", "versions"}) {
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, {word}, true);
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_NE(run.output.find("spanwell-drive: unknown command '" + word + "'"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: spanwell-drive"), std::string::npos) << run.output;
    }
}
