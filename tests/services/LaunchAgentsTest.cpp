// Login items on the mac layout: launch-agent property lists under a fixture
// root and a stand-in for the service manager's tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/BinaryPlistSupport.h"
#include "services/LoginItems.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::readTestFile;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

using Row = std::tuple<std::string, std::string, bool, bool, bool>;  // label, path, runs, user, enabled

std::vector<Row> rows(const std::vector<LoginItem>& items) {
    std::vector<Row> out;
    for (const auto& i : items) out.emplace_back(i.label, i.url.path, i.runsAtLoad, i.isUserScoped, i.isEnabled);
    return out;
}

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string binaryPlist(const bplist::Value& value) {
    auto bytes = bplist::encodeValue(value);
    return std::string(bytes.begin(), bytes.end());
}

class LaunchAgents : public ::testing::Test {
protected:
    // The layout is built from tmp, which works only because tmp is declared before layout and so
    // is constructed first. Every login-item folder is created here, so each test starts with all
    // of them present; a test that needs a folder missing removes it itself.
    LaunchAgents() : layout(Layout::mac(tmp / "home", tmp / "root")) {
        for (const auto& folder : layout.loginItemFolders) std::filesystem::create_directories(folder.path);
    }

    // The stand-in tool records its arguments, prints "disabled.txt" for
    // print-disabled and exits with the status in "status" for a switch.
    void installTool() {
        // The bin folder under the fixture root has to exist before the script can be written into
        // it.
        std::filesystem::create_directories(tmp / "root/bin");
        // Checks that the mac layout places the tool at root/bin/launchctl, so the script lands
        // where the code under test will run it.
        ASSERT_EQ(layout.tools.launchctl, tmp / "root/bin/launchctl");
        // Each call appends its arguments, one bracket per argument, and then a newline to the
        // calls file. A single invocation reads as "[print-disabled][gui/<uid>]", so argument
        // boundaries stay visible even when an argument holds blanks or quotes.
        writeTestFile(layout.tools.launchctl, "#!/bin/sh\n"
                                              "printf '[%s]' \"$@\" >> '" + tmp / "calls" + "'\n"
                                              "echo >> '" + tmp / "calls" + "'\n"
                                              "case \"$1\" in\n"
                                              "  print-disabled) cat '" + tmp / "disabled.txt" + "' ;;\n"
                                              "  *) exit \"$(cat '" + tmp / "status" + "')\" ;;\n"
                                              "esac\n");
        // Without the execute bit the tool could not be started; a test without installTool has no
        // tool at all.
        chmod(layout.tools.launchctl.c_str(), 0755);
        // Defaults are an empty disabled list and status 0, so switches succeed until a test
        // overwrites one of these files.
        writeTestFile(tmp / "disabled.txt", "");
        writeTestFile(tmp / "status", "0");
    }

    // A missing calls file means the tool never ran, and this reads as the empty string.
    std::string calls() const { return readTestFile(tmp / "calls").value_or(""); }

    // Indexes into layout.loginItemFolders with at(), which throws for an index past the end; the
    // scan test names 0, 1 and 2 as user, agents and daemons.
    std::string folder(size_t i) const { return layout.loginItemFolders.at(i).path; }

    TemporaryFolder tmp;
    Layout layout;
    // The domain the tool is expected to receive: "gui/" followed by the numeric user id of the
    // test process.
    const std::string domain = "gui/" + std::to_string(getuid());
};

}  // namespace

// The expected set shows which lines count. A line needs an arrow, a non-empty label and the
// lowercase word true. Blanks and quotes around the label are dropped ("com.c", "com.d"), a
// leading arrow still yields a label ("com.f"), and TRUE, tr or a missing arrow do not count.
// Lines after the closing brace are still read, and the last line needs no trailing newline.
TEST_F(LaunchAgents, DisabledListTakesLabelsMarkedTrue) {
    installTool();
    writeTestFile(tmp / "disabled.txt",
                  "disabled services = {\n"
                  "\t\"com.a\" => true\n"
                  "\t\"com.b\" => false\n"
                  "\n"
                  "  \t \"com.c\"   =>   true  \n"
                  "\"\"com.d\"\"=>is true\n"
                  "com.e=>true=>false\n"
                  "=>com.f=>true\n"
                  "\"com.g\" => TRUE\n"
                  "\"com.h\" => disabled\n"
                  "com.i true without an arrow\n"
                  "=> true\n"
                  "\"com.j\" =>\n"
                  "}\n"
                  "\"com.k\" => tr\n"
                  "\"com.l\" => true");
    EXPECT_EQ(disabledLoginItemLabels(layout),
              (std::set<std::string>{"com.a", "com.c", "com.d", "com.e", "com.f", "com.l"}));
    // print-disabled runs exactly once, with the domain as its single further argument.
    EXPECT_EQ(calls(), "[print-disabled][" + domain + "]\n");
}

TEST_F(LaunchAgents, DisabledListSurvivesAFloodOfOutput) {
    installTool();
    std::string flood;
    // 50000 labels marked false make about 1.3 MB of output, which has to be read through to the
    // end before the one true label.
    for (int i = 0; i < 50000; ++i) flood += "\t\"com.noise." + std::to_string(i) + "\" => false\n";
    // A 100000-character line of '=' sits just before the true label; it must not stop parsing of
    // the line after it.
    writeTestFile(tmp / "disabled.txt", flood + std::string(100000, '=') + "\n\"com.last\" => true\n");
    EXPECT_EQ(disabledLoginItemLabels(layout), (std::set<std::string>{"com.last"}));
}

TEST_F(LaunchAgents, ScanReadsTheThreeFoldersInOrder) {
    installTool();
    // Both "com.shared" items come out disabled, because disabled labels match by label across
    // every folder. "NoLabel" matches the label taken from that file's name.
    writeTestFile(tmp / "disabled.txt", "\"com.shared\" => true\n\"NoLabel\" => true\n");
    const std::string user = folder(0), agents = folder(1), daemons = folder(2);

    writeTestFile(user + "/shared.plist", xmlPlist("<dict><key>Label</key><string>com.shared</string>"
                                                   "<key>RunAtLoad</key><true/></dict>"));
    // The Label is an integer rather than a string, so the item's label comes from the file name
    // "NoLabel". RunAtLoad given as the string "true" leaves runsAtLoad false.
    writeTestFile(user + "/NoLabel.plist", xmlPlist("<dict><key>Label</key><integer>3</integer>"
                                                    "<key>RunAtLoad</key><string>true</string></dict>"));
    writeTestFile(user + "/accent.plist", xmlPlist("<dict><key>Label</key><string>caf\xC3\xA9</string></dict>"));
    writeTestFile(tmp / "elsewhere.plist", xmlPlist("<dict><key>Label</key><string>a.linked</string></dict>"));
    // A symlink to a list outside the folder is followed, but its row reports the link's own path.
    ASSERT_EQ(symlink((tmp / "elsewhere.plist").c_str(), (user + "/linked.plist").c_str()), 0);
    // Passed over: not "plist" exactly, hidden, top-level array, not a property list, a folder, a FIFO.
    writeTestFile(user + "/Upper.PLIST", xmlPlist("<dict/>"));
    writeTestFile(user + "/.hidden.plist", xmlPlist("<dict/>"));
    writeTestFile(user + "/notes.txt", xmlPlist("<dict/>"));
    writeTestFile(user + "/array.plist", xmlPlist("<array><string>Label</string></array>"));
    writeTestFile(user + "/broken.plist", "Label = com.broken;");
    std::filesystem::create_directories(user + "/folder.plist");
    // Opening a FIFO for reading blocks until a writer appears, so the scan has to pass it over
    // without opening it.
    ASSERT_EQ(mkfifo((user + "/pipe.plist").c_str(), 0644), 0);

    // Binary format, with the keys in a different order; it is read the same as the XML lists.
    writeTestFile(agents + "/shared.plist",
                  binaryPlist(bplist::Value{bplist::Value::Dict{
                      {"RunAtLoad", bplist::Value{true}}, {"Label", bplist::Value{std::string("com.shared")}}}}));
    // Canonically equivalent to the user's "café": equal labels keep folder order.
    writeTestFile(agents + "/decomposed.plist",
                  binaryPlist(bplist::Value{bplist::Value::Dict{{"Label", bplist::Value{std::string("cafe\xCC\x81")}},
                                                                {"RunAtLoad", bplist::Value{int64_t{1}}}}}));
    // A data value has no place in the tree but leaves the other keys readable.
    writeTestFile(daemons + "/zeta.plist",
                  xmlPlist("<dict><key>Blob</key><data>AAAA</data><key>Label</key><string>Zeta</string>"
                           "<key>RunAtLoad</key><true/></dict>"));

    // Rows are sorted by label, case-sensitive with uppercase first. Canonically equal labels and
    // equal labels keep folder order: user, then agents, then daemons. isUserScoped is true only
    // for folder 0, and an integer RunAtLoad of 1 still leaves runsAtLoad false.
    EXPECT_EQ(rows(scanLoginItems(layout)), (std::vector<Row>{
                                                {"NoLabel", user + "/NoLabel.plist", false, true, false},
                                                {"Zeta", daemons + "/zeta.plist", true, false, true},
                                                {"a.linked", user + "/linked.plist", false, true, true},
                                                {"caf\xC3\xA9", user + "/accent.plist", false, true, true},
                                                {"cafe\xCC\x81", agents + "/decomposed.plist", false, false, true},
                                                {"com.shared", user + "/shared.plist", true, true, false},
                                                {"com.shared", agents + "/shared.plist", true, false, false},
                                            }));
    // The tool runs once per scan.
    EXPECT_EQ(calls(), "[print-disabled][" + domain + "]\n");
}

TEST_F(LaunchAgents, MissingFoldersAndToolGiveEnabledItemsAndFailedSwitches) {
    // With the agents and daemons folders gone, the scan still returns the user folder's item
    // instead of failing.
    std::filesystem::remove_all(folder(1));
    std::filesystem::remove_all(folder(2));
    writeTestFile(folder(0) + "/agent.plist", xmlPlist("<dict><key>Label</key><string>com.agent</string></dict>"));
    // No tool is installed, so no label is disabled and the item reads as enabled.
    EXPECT_EQ(rows(scanLoginItems(layout)),
              (std::vector<Row>{{"com.agent", folder(0) + "/agent.plist", false, true, true}}));
    EXPECT_TRUE(disabledLoginItemLabels(layout).empty());
    // Without a runnable tool, switching fails in both directions.
    EXPECT_FALSE(setLoginItemEnabled(layout, false, "com.agent"));
    EXPECT_FALSE(setLoginItemEnabled(layout, true, "com.agent"));
}

TEST_F(LaunchAgents, SwitchPassesTheServiceAndReadsTheExitStatus) {
    installTool();
    // The label holds a blank, a semicolon, a command substitution and both quote kinds; the log
    // must show it inside a single bracket.
    const std::string label = "com.example agent;$(touch pwned)\"'";
    EXPECT_TRUE(setLoginItemEnabled(layout, false, label));
    EXPECT_TRUE(setLoginItemEnabled(layout, true, label));
    // A non-zero exit status makes the switch report failure, though the call is still logged.
    writeTestFile(tmp / "status", "3");
    EXPECT_FALSE(setLoginItemEnabled(layout, true, label));
    // Each switch passes its verb and then "domain/label" as one argument.
    EXPECT_EQ(calls(), "[disable][" + domain + "/" + label + "]\n" + "[enable][" + domain + "/" + label + "]\n" +
                           "[enable][" + domain + "/" + label + "]\n");
    // No "pwned" file may appear, neither in the working directory nor in tmp, showing that the
    // label never went through a shell.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "pwned"));
}
