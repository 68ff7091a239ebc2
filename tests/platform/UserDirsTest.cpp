/*
 * Checks how user-dirs.dirs text becomes a UserDirs value: which entries replace the home-based
 * defaults, which are ignored, and when an entry switches a folder off. Table cases start from
 * defaultUserDirs and change one field, so each case also asserts that every other field keeps its
 * default. readUserDirs is checked on a config folder that lacks the file, holds it as a link, or
 * holds a FIFO in its place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/UserDirs.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

const std::string home = "/home/u";

struct Case {
    const char* what;
    std::string text;
    // Pointer to the one UserDirs member the case expects to change; it is applied to a copy of
    // the defaults.
    std::string UserDirs::*field;
    std::string expected;  // "" = switched off
};

}  // namespace

TEST(UserDirs, EntriesOverrideTheDefaults) {
    // Values may be quoted or bare and may use $HOME or ${HOME}. Escaped quotes are unescaped and
    // trailing slashes dropped, and a value equal to home or to one of its ancestors leaves the
    // field empty.
    const Case cases[] = {
        {"quoted below $HOME", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", &UserDirs::music, "/home/u/Tunes"},
        {"braced variable", "XDG_MUSIC_DIR=\"${HOME}/Tunes\"", &UserDirs::music, "/home/u/Tunes"},
        {"absolute", "XDG_VIDEOS_DIR=\"/data/Films\"\n", &UserDirs::videos, "/data/Films"},
        {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/dl\n", &UserDirs::download, "/home/u/dl"},
        {"escaped quote and space", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" x\"", &UserDirs::documents,
         "/home/u/My \"Docs\" x"},
        {"trailing slashes", "XDG_PICTURES_DIR=\"$HOME/Pics//\"", &UserDirs::pictures, "/home/u/Pics"},
        {"later line wins", "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", &UserDirs::music,
         "/home/u/B"},
        {"blanks, export, CRLF and a trailing comment",
         "  export XDG_DESKTOP_DIR=\"$HOME/Bureau\" # set by hand\r\n", &UserDirs::desktop, "/home/u/Bureau"},
        {"raw bytes kept", "XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"", &UserDirs::music, "/home/u/M\xfcsik"},
        {"home itself switches it off", "XDG_DESKTOP_DIR=\"$HOME/\"", &UserDirs::desktop, ""},
        {"an ancestor of home switches it off", "XDG_MUSIC_DIR=\"/\"", &UserDirs::music, ""},
        {"absolute home switches it off", "XDG_MUSIC_DIR=\"/home/u\"", &UserDirs::music, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        UserDirs expected = defaultUserDirs(home);
        expected.*c.field = c.expected;
        EXPECT_EQ(parseUserDirs(c.text, home), expected) << c.what;
    }
}

TEST(UserDirs, UnusableEntriesLeaveTheDefaults) {
    // Each text must leave every field at its default. The last one fails on key names: no folder
    // part, a blank before the equals sign, and no XDG_ prefix.
    const char* texts[] = {
        "",
        "# XDG_MUSIC_DIR=\"$HOME/Commented\"\n",
        "XDG_MUSIC_DIR=\"Tunes\"\n",                // relative
        "XDG_MUSIC_DIR=\"\"\n",                     // empty
        "XDG_MUSIC_DIR=\"$HOMEDIR/Tunes\"\n",       // another variable
        "XDG_MUSIC_DIR=\"$HOME/Tunes\n",            // unterminated quote
        "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n",  // a folder the layout does not use
        "XDG_DIR=\"/x\"\nXDG_MUSIC_DIR =\"/x\"\nMUSIC_DIR=\"/x\"\n",
    };
    for (const char* text : texts) EXPECT_EQ(parseUserDirs(text, home), defaultUserDirs(home)) << text;
}

TEST(UserDirs, DefaultsNameTheUsualFolders) {
    // Field order in the aggregate is desktop, documents, download, music, pictures, videos.
    EXPECT_EQ(defaultUserDirs(home), (UserDirs{"/home/u/Desktop", "/home/u/Documents", "/home/u/Downloads",
                                               "/home/u/Music", "/home/u/Pictures", "/home/u/Videos"}));
}

TEST(UserDirs, MissingFileGivesDefaults) {
    // A config folder that does not exist is treated like a missing file.
    EXPECT_EQ(readUserDirs("/nonexistent-spanwell-config", home), defaultUserDirs(home));
}

// The file is read through a link (configurations are often linked in), and
// a FIFO in its place gives the defaults instead of blocking the reader.
TEST(UserDirs, ReadsTheFileThroughALinkButNeverAFifo) {
    TemporaryFolder config;
    // readUserDirs takes the config folder and reads user-dirs.dirs inside it.
    writeTestFile(config / "elsewhere.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    ASSERT_EQ(::symlink((config / "elsewhere.dirs").c_str(), (config / "user-dirs.dirs").c_str()), 0);
    EXPECT_EQ(readUserDirs(config.path(), home).music, "/home/u/Tunes");

    TemporaryFolder fifoConfig;
    ASSERT_EQ(::mkfifo((fifoConfig / "user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(readUserDirs(fifoConfig.path(), home), defaultUserDirs(home));
}
