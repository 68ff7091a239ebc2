/*
 * Runs the built spanwell-drive binary as a child process and checks how it answers on the command
 * line: help and version, unknown commands, a missing command, wrong arguments, and where --json
 * may stand. Each check compares an exit status and printed text from fx::runProgram. Going by the
 * comment on the no-command test, runs passed true read what went to standard error, while the
 * others read standard output. Table-driven tests put each row's name into SCOPED_TRACE, so a
 * failure names the row that broke.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/TableRowName.h"

namespace fx = spanwell::testing;

// What the driver says about itself: its usage, from every way of asking, and its version.
TEST(DriveUsage, HelpAndVersionAreAnsweredOnStandardOutput) {
    // Every way of asking for help must print the usage starting with exactly this first line.
    const std::string usageStart = "usage: spanwell-drive COMMAND [ARGUMENTS] [--json]\n";
    const struct {
        std::vector<std::string> words;
        int status;
        std::string starts;
    } cases[] = {
        {{"help"}, 0, usageStart},
        {{"help", "--json"}, 0, usageStart},
        {{"--help"}, 0, usageStart},
        {{"-h"}, 0, usageStart},
        {{"--version"}, 0, std::string("spanwell-drive ") + SPANWELL_PROJECT_VERSION + "\n"},
    };
    // SCOPED_TRACE stays active for the loop body, so every failing expectation below is tagged
    // with this row's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const std::string asked = c.words[0];
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, c.words);
        EXPECT_EQ(run.status, c.status) << asked;
        // Only the start is compared exactly; for help, the rest of the usage is checked by
        // finding the walk command's line in it.
        EXPECT_EQ(run.output.substr(0, c.starts.size()), c.starts) << asked;
        // --version must print its single line and nothing more, while every help form must print
        // the full command list, which includes "  walk ".
        if (c.words.size() == 1 && c.words[0] == "--version") EXPECT_EQ(run.output, c.starts);
        else EXPECT_NE(run.output.find("  walk "), std::string::npos) << asked;
    }
}

TEST(DriveUsage, AnUnknownCommandIsAnErrorWithTheUsage) {
    // Each word is a near miss of a real option or command; all must give status 2, quote the
    // word, and still print the usage.
    for (const std::string word : {"--versions", "-x", "versions"}) {
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, {word}, true);
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_NE(run.output.find("spanwell-drive: unknown command '" + word + "'"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: spanwell-drive"), std::string::npos) << run.output;
    }
}

// Without a command there is nothing to do: the usage goes to standard error.
TEST(DriveUsage, NoCommandIsAnErrorWithTheUsageOnStandardError) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"--json"}}) {
        const std::string asked = ::testing::PrintToString(words);
        // Read the other way, the same run must print nothing at all, so the usage appears only on
        // the error side.
        EXPECT_EQ(fx::runProgram(SPANWELL_DRIVE_PATH, words).output, "") << asked;
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, words, true);
        EXPECT_EQ(run.status, 2) << asked;
        // rfind with position 0 returns 0 only when the output begins with the given text, so this
        // checks a prefix.
        EXPECT_EQ(run.output.rfind("usage: spanwell-drive COMMAND", 0), 0u) << run.output;
    }
}

// A word a command does not take is named, whatever the command.
TEST(DriveUsage, AWrongArgumentIsNamed) {
    // Rows give status 2 or 1 depending on the command. The named word is the first one that does
    // not fit: for walk the first word is taken as the folder, so "more" is named; for duplicates
    // "--roots a b" names "b", the word after the single list it accepts.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string says;
    } cases[] = {
        {{"show", "extra"}, 2, "show: 'extra' is not understood"},
        {{"plan", "--json", "--bogus"}, 2, "plan: '--bogus' is not understood"},
        {{"empty-trash", "gone"}, 2, "empty-trash: 'gone' is not understood"},
        {{"trash-size", "--", "x"}, 2, "trash-size: '--' is not understood"},
        {{"walk", "nowhere", "more"}, 2, "walk: 'more' is not understood"},
        {{"sample", "--count", "0"}, 1, "sample: '0' is not understood"},
        {{"sample", "--every", "2"}, 1, "sample: '--every' is not understood"},
        {{"duplicates", "--roots", "a", "b"}, 1, "duplicates: 'b' is not understood"},
        {{"store", "state", "nowhere"}, 1, "store: 'nowhere' is not understood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const fx::ProgramRun run = fx::runProgram(SPANWELL_DRIVE_PATH, c.words, true);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find("spanwell-drive: " + c.says), std::string::npos) << run.output;
    }
}

// "--json" before the command is the same as after it.
TEST(DriveUsage, JsonMayComeBeforeTheCommand) {
    const fx::ProgramRun before = fx::runProgram(SPANWELL_DRIVE_PATH, {"--json", "snapshots"});
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.output, fx::runProgram(SPANWELL_DRIVE_PATH, {"snapshots", "--json"}).output);
    // Plain output must differ from the --json output, which shows the flag was applied in both
    // positions rather than ignored.
    EXPECT_NE(before.output, fx::runProgram(SPANWELL_DRIVE_PATH, {"snapshots"}).output);
}
