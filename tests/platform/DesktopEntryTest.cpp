/*
 * Tests DesktopEntryFile, which parses and edits desktop entry text, and splitExecLine, which
 * turns an Exec value into arguments. Parsing gives either a whole file or nothing for damaged
 * text. Values are read back through rawValue, string, boolean and stringList, each given a group
 * and a key, and rawValue also an optional locale. Edits through setRawValue must leave every
 * other line exactly as written, so each edit case compares the whole text() and then parses it
 * again. The table-driven cases trace their row with SCOPED_TRACE, so a failure names the row that
 * broke.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopEntry.h"
#include "support/TableRowName.h"

using namespace spanwell;
using Strings = std::vector<std::string>;

namespace {

// The group most lookups read, kept as a string_view so every call can take it without building a
// string.
constexpr std::string_view entry = "Desktop Entry";

// Records a test failure when parsing gives nothing, yet still returns a usable file, so the
// remaining expectations run and report instead of the test stopping on an empty optional.
DesktopEntryFile parsed(std::string_view text) {
    auto file = DesktopEntryFile::parse(text);
    EXPECT_TRUE(file.has_value()) << text;
    // Falls back to the file parsed from empty text, which DamagedFilesGiveNothing shows is
    // accepted, so this dereference always has a value.
    return file.value_or(*DesktopEntryFile::parse(""));
}

}  // namespace

// The text mixes a leading comment, a blank line, a CRLF line ending, an indented key, an indented
// comment and a reopened group with trailing blanks after its bracket, and all of it must parse.
TEST(DesktopEntryFile, ReadsGroupsKeysAndLocales) {
    auto file = parsed(
        "# Written by hand\n"
        "\n"
        "[Desktop Entry]\r\n"
        "Type=Application\n"
        "Name=Clock\n"
        "Name[de]=Uhr\n"
        "Name[sr@latin]=Sat\n"
        "  Exec = /usr/bin/clock --tray  \n"
        "Hidden[de]=true\n"
        "   # an indented comment\n"
        "X-GNOME-Autostart-enabled=false\n"
        "X-GNOME-Autostart-enabled=true\n"
        "[Desktop Action quit]\n"
        "Exec=/usr/bin/clock --quit\n"
        "[Desktop Entry]  \n"
        "Comment=Shows the time\n");
    EXPECT_TRUE(file.hasGroup(entry));
    EXPECT_TRUE(file.hasGroup("Desktop Action quit"));
    // Group names match whole: "Desktop Action" is only the start of a real group name and is not
    // found.
    EXPECT_FALSE(file.hasGroup("Desktop Action"));
    EXPECT_EQ(file.rawValue(entry, "Type"), "Application");
    EXPECT_EQ(file.rawValue(entry, "Name"), "Clock");
    EXPECT_EQ(file.rawValue(entry, "Name", "de"), "Uhr");
    EXPECT_EQ(file.rawValue(entry, "Name", "sr@latin"), "Sat");
    // A locale with no line of its own gives nothing; rawValue does not fall back to the
    // unlocalized "Clock".
    EXPECT_EQ(file.rawValue(entry, "Name", "fr"), std::nullopt);
    // Blanks around "=" are not part of the key or the value; trailing ones stay.
    EXPECT_EQ(file.rawValue(entry, "Exec"), "/usr/bin/clock --tray  ");
    // The same key in another group is kept apart from the Desktop Entry one.
    EXPECT_EQ(file.rawValue("Desktop Action quit", "Exec"), "/usr/bin/clock --quit");
    // A localized key is another key.
    EXPECT_EQ(file.boolean(entry, "Hidden"), std::nullopt);
    // The later line of a repeated key wins; a repeated group merges.
    EXPECT_EQ(file.boolean(entry, "X-GNOME-Autostart-enabled"), true);
    // Comment comes from the second "[Desktop Entry]" block but is still found under the one group
    // name.
    EXPECT_EQ(file.rawValue(entry, "Comment"), "Shows the time");
}

// Each row gives a raw value and what string, boolean and stringList must make of it, with nullopt
// meaning the decoder refuses it. "a\;b;c" fails as a string because "\;" is accepted only in
// lists, where it splits at the bare ';' into "a;b" and "c". A trailing ';' ends the last element
// without adding an empty one, while ";;" inside keeps an empty element, and an empty value is an
// empty list. Booleans take only lowercase true/false and 1/0, with trailing blanks allowed.
TEST(DesktopEntryFile, DecodesTypedValues) {
    struct Case {
        const char* raw;
        std::optional<std::string> string;
        std::optional<bool> boolean;
        std::optional<Strings> list;
    } cases[] = {
        {"plain", "plain", std::nullopt, Strings{"plain"}},
        {R"(a\sb\tc\nd\re\\f)", "a b\tc\nd\re\\f", std::nullopt, Strings{"a b\tc\nd\re\\f"}},
        {R"(bad\xescape)", std::nullopt, std::nullopt, std::nullopt},
        {R"(ends\)", std::nullopt, std::nullopt, std::nullopt},
        {R"(a\;b;c)", std::nullopt, std::nullopt, Strings{"a;b", "c"}},
        {"GNOME;KDE;", "GNOME;KDE;", std::nullopt, Strings{"GNOME", "KDE"}},
        {"a;;b", "a;;b", std::nullopt, Strings{"a", "", "b"}},
        {"", "", std::nullopt, Strings{}},
        {"true", "true", true, Strings{"true"}},
        {"1", "1", true, Strings{"1"}},
        {"false  ", "false  ", false, Strings{"false  "}},
        {"0", "0", false, Strings{"0"}},
        {"True", "True", std::nullopt, Strings{"True"}},
        {"yes", "yes", std::nullopt, Strings{"yes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // Each case is a one-key file, so the raw text reaches the decoders as written; the
        // rawValue check confirms the parser stored it unchanged.
        auto file = parsed(std::string("[Desktop Entry]\nKey=") + c.raw + "\n");
        EXPECT_EQ(file.rawValue(entry, "Key"), c.raw);
        EXPECT_EQ(file.string(entry, "Key"), c.string);
        EXPECT_EQ(file.boolean(entry, "Key"), c.boolean);
        EXPECT_EQ(file.stringList(entry, "Key"), c.list);
    }
    // An absent key, or an absent group, gives nothing from every decoder rather than an empty
    // value.
    auto file = parsed("[Desktop Entry]\n");
    EXPECT_EQ(file.string(entry, "Missing"), std::nullopt);
    EXPECT_EQ(file.stringList(entry, "Missing"), std::nullopt);
    EXPECT_EQ(file.string("Other", "Key"), std::nullopt);
}

// Each text is broken in one way: a key before any group, a line without '=', an unclosed header
// or junk after it, an empty or nested group name, an empty key, a bad locale bracket, a control
// byte in a key, or a NUL byte in a value. Any of these makes parse give nothing at all, never a
// partial file.
TEST(DesktopEntryFile, DamagedFilesGiveNothing) {
    const std::string cases[] = {
        "Type=Application\n[Desktop Entry]\n",
        "[Desktop Entry]\nthis line has no equals sign\n",
        "[Desktop Entry\nType=Application\n",
        "[Desktop Entry]junk\n",
        "[]\n",
        "[Desk[top]\n",
        "[Desktop Entry]\n=value\n",
        "[Desktop Entry]\nName[=x\n",
        "[Desktop Entry]\nName[]=x\n",
        "[Desktop Entry]\nName[de]x=y\n",
        "[Desktop Entry]\nNa\x01me=x\n",
        "[Desktop Entry]\nName] =x\n",
        std::string("[Desktop Entry]\nName=a\0b\n", 24),
    };
    // The NUL case is built with an explicit length so that its zero byte reaches parse instead of
    // ending the literal.
    for (const std::string& text : cases) EXPECT_FALSE(DesktopEntryFile::parse(text).has_value()) << text;

    // Odd but sound files are read.
    for (const char* text : {"", "\n", "# only a comment", "[Group]\t \n", "[Desktop Entry]\nKey With Space=v\n"})
        EXPECT_TRUE(DesktopEntryFile::parse(text).has_value()) << text;
}

// Each edit sets Hidden to true in the Desktop Entry group and may change only the lines it must.
// An existing line keeps its blanks around '=' and its CRLF. Every Hidden line in the group's
// blocks is rewritten, while the same key in another group and Hidden[de] stay as they are. A
// missing key goes right after the group's last entry, ahead of blank lines and comments. Without
// a final newline, the new line gets a newline before it and none after.
TEST(DesktopEntryFile, EditsKeepEveryOtherLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"rewritten in place",
         "# keep me\n[Desktop Entry]\nName=A\nHidden = false\nHidden[de]=false\nExec=a\n",
         "# keep me\n[Desktop Entry]\nName=A\nHidden = true\nHidden[de]=false\nExec=a\n"},
        {"every line of a repeated key",
         "[Desktop Entry]\nHidden=false\n[Desktop Action x]\nHidden=false\n[Desktop Entry]\nHidden=0\r\n",
         "[Desktop Entry]\nHidden=true\n[Desktop Action x]\nHidden=false\n[Desktop Entry]\nHidden=true\r\n"},
        {"added after the group's last entry",
         "[Desktop Entry]\nName=A\n\n# next\n[Desktop Action x]\nName=B\n",
         "[Desktop Entry]\nName=A\nHidden=true\n\n# next\n[Desktop Action x]\nName=B\n"},
        {"added to a group with no entry", "[Desktop Entry]\n[Other]\nA=b\n", "[Desktop Entry]\nHidden=true\n[Other]\nA=b\n"},
        {"no final newline", "[Desktop Entry]\nName=A", "[Desktop Entry]\nName=A\nHidden=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = parsed(c.before);
        // Reading and writing back with no edit must reproduce the input byte for byte before any
        // edit is judged.
        EXPECT_EQ(file.text(), c.before);
        ASSERT_TRUE(file.setRawValue(entry, "Hidden", "true"));
        EXPECT_EQ(file.text(), c.after);
        EXPECT_EQ(file.boolean(entry, "Hidden"), true);
        // The edited text must itself parse again.
        EXPECT_TRUE(DesktopEntryFile::parse(file.text()).has_value());
    }
    // Setting a key in a group that is not there returns false and leaves the text alone; the
    // group is never created.
    auto file = parsed("[Other]\nA=b\n");
    EXPECT_FALSE(file.setRawValue(entry, "Hidden", "true"));
    EXPECT_EQ(file.text(), "[Other]\nA=b\n");
    // A value holding a newline is refused, and the text stays untouched.
    EXPECT_FALSE(file.setRawValue("Other", "A", "two\nlines"));
    EXPECT_EQ(file.text(), "[Other]\nA=b\n");
}

TEST(DesktopEntryFile, SplitsExecLines) {
    struct Case {
        const char* exec;
        std::optional<Strings> arguments;
    } cases[] = {
        {"/usr/bin/clock", Strings{"/usr/bin/clock"}},
        {"  clock   --tray\t-v ", Strings{"clock", "--tray", "-v"}},
        {"clock %U", Strings{"clock"}},
        {"clock --open=%u %i %c %k", Strings{"clock", "--open="}},
        {"clock 100%%", Strings{"clock", "100%"}},
        {"clock 5%", Strings{"clock", "5%"}},
        {R"("/opt/My App/run" --name "a \"b\" \$HOME \\ \`x\` \q")",
         Strings{"/opt/My App/run", "--name", R"(a "b" $HOME \ `x` \q)"}},
        {R"(clock "" end)", Strings{"clock", "", "end"}},
        {R"(sh -c "sleep 5; exec clock")", Strings{"sh", "-c", "sleep 5; exec clock"}},
        {R"(run\ me now)", Strings{"run me", "now"}},
        {"", Strings{}},
        {"%U", Strings{}},
        {R"(clock "unterminated)", std::nullopt},
        {R"(clock trailing\)", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each failure is traced with a row name built from the case and its table.
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(splitExecLine(c.exec), c.arguments) << c.exec;
    }
}
