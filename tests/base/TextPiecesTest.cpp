/*
 * Checks that the ASCII case helpers change or ignore only the letters A to Z. Bytes of UTF-8
 * letters such as É are left as they are, so É and é still compare unequal.
 */
#include <gtest/gtest.h>

#include "base/TextPieces.h"
#include "support/TableRowName.h"

using namespace spanwell;

TEST(TextPieces, AsciiCaseRulesLeaveOtherBytesAlone) {
    EXPECT_EQ(asciiLowercased("Tool-X86_64.AppImage"), "tool-x86_64.appimage");
    EXPECT_EQ(asciiLowercased("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // "ÉTÉ": only the T changes

    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"APP", "app", true}, {"app", "apps", false}, {"", "", true}, {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    }

    // The suffix compares case-insensitively, and a near miss or a shorter text fails.
    EXPECT_TRUE(endsWithIgnoringAsciiCase("Tool.APPIMAGE", ".AppImage"));
    EXPECT_FALSE(endsWithIgnoringAsciiCase("Tool.AppImag", ".AppImage"));
    EXPECT_FALSE(endsWithIgnoringAsciiCase("mage", ".AppImage"));  // shorter than the suffix
}
