#include <gtest/gtest.h>

#include "platform/Localization.h"

using namespace spanwell;

TEST(Localization, EnglishKeyIsTheText) { EXPECT_EQ(localized("Never"), "Never"); }

TEST(Localization, PlaceholdersAreFilledInOrder) {
    EXPECT_EQ(localizedFormat("Version %@", {std::string("2.1")}), "Version 2.1");
    EXPECT_EQ(localizedFormat("%lld copies · identical SHA-256", {3LL}), "3 copies · identical SHA-256");
    EXPECT_EQ(localizedFormat("%@ of %@ (100%%)", {std::string("a"), std::string("b")}), "a of b (100%)");
    // A missing argument leaves the place empty rather than reading past the list.
    EXPECT_EQ(localizedFormat("Scanning %@", {}), "Scanning ");
}

TEST(Localization, InflectedNounsAgreeWithTheirCount) {
    struct Case {
        long long count;
        const char* expected;
    } cases[] = {{0, "0 agents"}, {1, "1 agent"}, {3, "3 agents"}, {-1, "-1 agents"}, {11, "11 agents"}};
    for (const auto& c : cases)
        EXPECT_EQ(localizedFormat("^[%lld agent](inflect: true)", {c.count}), c.expected) << c.count;
    EXPECT_EQ(localizedFormat("Found ^[%lld copy](inflect: true) in %@", {2LL, std::string("~")}),
              "Found 2 copies in ~");
}

TEST(Localization, EnglishPlurals) {
    EXPECT_EQ(englishPlural("agent"), "agents");
    EXPECT_EQ(englishPlural("copy"), "copies");
    EXPECT_EQ(englishPlural("day"), "days");
    EXPECT_EQ(englishPlural("box"), "boxes");
    EXPECT_EQ(englishPlural("match"), "matches");
}

TEST(Localization, TextsNamingAnotherPlatformTakeThisBuildsWording) {
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"This Mac", "This Computer"},
        {"Local Time Machine snapshots", "Local snapshots"},
        {"Quick Look thumbnails", "Thumbnails"},  // a catalogue row's name
        {"Empty the Trash", "Empty the Trash"},  // no other platform named: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(localized(c.key), c.shown) << c.key;
    // Formatted keys are looked up the same way before their placeholders are filled.
    EXPECT_EQ(localizedFormat("This Mac", {}), "This Computer");
}
