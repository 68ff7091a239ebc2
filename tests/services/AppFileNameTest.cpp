/*
 * Table tests for two name helpers. splitAppFileName splits a file stem into an application name
 * and a version, dropping architecture tags and a platform word that appears alongside them.
 * appIdFromName lowercases a name and keeps only the characters an id may contain.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "services/AppFileName.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace spanwell {
// Lets gtest print AppFileName values when an equality fails. Argument-dependent lookup finds it
// only because it sits in the spanwell namespace.
void PrintTo(const AppFileName& n, std::ostream* out) { *out << '{' << n.name << ", " << n.version << '}'; }
}  // namespace spanwell

TEST(AppFileName, SplitsNameVersionAndArchitecture) {
    struct Case {
        std::string stem, name, version;
    };
    // The rows show these rules. A "v" or "V" before the digits is dropped. A version needs a
    // non-empty name before it and at least one digit. Architecture tags are removed in any letter
    // case even when there is no version. "linux" is dropped only next to an architecture.
    const Case cases[] = {
        {"Tool-1.2.3-x86_64", "Tool", "1.2.3"},
        {"Tool-1.2.3", "Tool", "1.2.3"},
        {"Tool_v2.0_amd64", "Tool", "2.0"},
        {"Tool-V3", "Tool", "3"},
        {"MuseScore-Studio-4.2.1.240230938-x86_64", "MuseScore-Studio", "4.2.1.240230938"},
        {"blender-4.0.2-linux-x64", "blender", "4.0.2"},
        {"Tool-1.0-x86_64-linux", "Tool", "1.0"},
        {"Tool-1.0-beta.2-aarch64", "Tool", "1.0-beta.2"},
        {"Tool 2 Go", "Tool", "2 Go"},
        {"appimagetool-x86_64", "appimagetool", ""},
        {"appimagetool-ARM64", "appimagetool", ""},
        {"Tool-linux", "Tool-linux", ""},  // no architecture: "linux" is part of the name
        {"Tool.x86_64", "Tool", ""},
        {"nvim", "nvim", ""},
        {"7zip-1.0", "7zip", "1.0"},
        {"1.2.3", "1.2.3", ""},
        {"-1.0", "-1.0", ""},  // a version needs a name before it
        {"Tool-v", "Tool-v", ""},
        {"Tool-", "Tool-", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(splitAppFileName(c.stem), (AppFileName{c.name, c.version})) << c.stem;
    }
}

TEST(AppFileName, IdsKeepOnlyTheCharactersAnIdMayHold) {
    struct Case {
        std::string name, id;
    };
    // Letters are lowercased. Digits, '.', '_' and '-' are kept. Non-ASCII bytes, blanks, '/', '+'
    // and NUL are removed. A name made only of dots yields an empty id, while "a..b" keeps its
    // dots.
    const Case cases[] = {
        {"Tool", "tool"},
        {"Firefox Developer Edition", "firefoxdeveloperedition"},
        {"org.Example.App_2-x", "org.example.app_2-x"},
        {"caf\xC3\xA9", "caf"},
        {"a/../b", "a..b"},  // no "/" survives, so the id stays one name
        {"..", ""},
        {".", ""},
        {"+ +", ""},
        {"", ""},
        {std::string("a\0b", 3), "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(appIdFromName(c.name), c.id) << c.name;
    }
}
