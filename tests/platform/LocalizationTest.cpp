/*
 * Checks how texts are looked up and formatted. localized returns this build's wording for a whole
 * key, or the key itself when it has none. localizedFormat looks the key up first, then fills %@
 * (string) and %lld (count) placeholders in order, and makes the noun inside each ^[...](inflect:
 * true) phrase agree with its count by English rules, whatever the current locale. pluralCategory
 * exposes ICU's per-language categories and englishPlural forms English plurals. The test that
 * switches locales puts en_US back before it ends.
 */
#include <gtest/gtest.h>

#include "platform/CurrentLocale.h"
#include "platform/Localization.h"
#include "support/TableRowName.h"

using namespace spanwell;

// A key with no entry in the wording table comes back unchanged.
TEST(Localization, EnglishKeyIsTheText) { EXPECT_EQ(localized("Never"), "Never"); }

TEST(Localization, PlaceholdersAreFilledInOrder) {
    EXPECT_EQ(localizedFormat("Version %@", {std::string("2.1")}), "Version 2.1");
    EXPECT_EQ(localizedFormat("%lld copies · identical SHA-256", {3LL}), "3 copies · identical SHA-256");
    // The doubled percent sign is printed as one, and the two %@ take their arguments left to
    // right.
    EXPECT_EQ(localizedFormat("%@ of %@ (100%%)", {std::string("a"), std::string("b")}), "a of b (100%)");
    // A missing argument leaves the place empty rather than reading past the list.
    EXPECT_EQ(localizedFormat("Scanning %@", {}), "Scanning ");
}

// Only a count of exactly 1 is singular: 0, -1 and 11 all take the plural.
TEST(Localization, InflectedNounsAgreeWithTheirCount) {
    struct Case {
        long long count;
        const char* expected;
    } cases[] = {{0, "0 launch agents"}, {1, "1 launch agent"}, {3, "3 launch agents"}, {-1, "-1 launch agents"},
                 {11, "11 launch agents"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // This bare key has no table entry, so its own noun, the phrase's last word "agent", is
        // the one inflected.
        EXPECT_EQ(localizedFormat("^[%lld launch agent](inflect: true)", {c.count}), c.expected) << c.count;
    }
    // A key of this build's wording table agrees in its own noun.
    const struct {
        long long count;
        const char* expected;
    } entries[] = {{0, "0 entries"}, {1, "1 entry"}, {2, "2 entries"}};
    for (const auto& c : entries)
        EXPECT_EQ(localizedFormat("^[%lld agent](inflect: true)", {c.count}), c.expected) << c.count;
    // The whole key, including the text around the phrase, is one table entry, so the inflected
    // noun is the table's "entry" and not "agent".
    EXPECT_EQ(localizedFormat("Runs at login \u00B7 ^[%lld launch agent](inflect: true)", {1LL}),
              "Runs at login \u00B7 1 autostart entry");
    EXPECT_EQ(localizedFormat("Runs at login \u00B7 ^[%lld launch agent](inflect: true)", {3LL}),
              "Runs at login \u00B7 3 autostart entries");
    // The count drives only the bracketed phrase, and the following %@ takes the second argument.
    EXPECT_EQ(localizedFormat("Found ^[%lld copy](inflect: true) in %@", {2LL, std::string("~")}),
              "Found 2 copies in ~");
}

// The noun is the phrase's last word; a number is all of its characters.
TEST(Localization, InflectionTakesTheNounOfThePhrase) {
    const struct {
        const char* key;
        // Either a count or a string, so a %@ placeholder can carry the number as text.
        LocalizedArg count;
        const char* expected;
    } cases[] = {
        {"^[%lld extra copy](inflect: true)", 1LL, "1 extra copy"},
        {"^[%lld extra copy](inflect: true)", 2LL, "2 extra copies"},
        {"^[%lld launch agent](inflect: true) at login", 1LL, "1 launch agent at login"},
        {"^[%lld launch agent](inflect: true) at login", 3LL, "3 launch agents at login"},
        {"%lld of ^[%lld app](inflect: true) untouched", 1LL, "1 of 1 app untouched"},
        {"^[%@ file](inflect: true) considered", std::string("1.2K"), "1.2K files considered"},
        {"^[%@ file](inflect: true) considered", std::string("1"), "1 file considered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // Each row's value is passed twice, so keys with two placeholders have both filled and
        // keys with one ignore the extra. In "%lld of ^[%lld app]" the first 1 stays plain and the
        // second makes "app" singular; "1.2K" is not entirely a number, so "file" takes the
        // plural.
        EXPECT_EQ(localizedFormat(c.key, {c.count, c.count}), c.expected) << c.key;
    }
    // Each inflected phrase agrees with its own count: 3 gives "files" and 1 gives "group".
    EXPECT_EQ(localizedFormat("^[%lld file](inflect: true) in ^[%lld group](inflect: true)", {3LL, 1LL}),
              "3 files in 1 group");
}

// ICU's plural rules, languages with more forms than English among them.
TEST(Localization, PluralCategoriesFollowEachLanguagesRules) {
    const struct {
        const char* language;
        const char* number;
        const char* category;
    } cases[] = {
        {"en", "1", "one"},    {"en", "0", "other"},  {"en", "2", "other"},  {"en", "1.0", "other"},
        {"en", "1.5", "other"}, {"en", "-1", "other"}, {"en", "1.2K", "other"}, {"en", "", "other"},
        {"pl", "1", "one"},    {"pl", "2", "few"},    {"pl", "4", "few"},    {"pl", "5", "many"},
        {"pl", "12", "many"},  {"pl", "22", "few"},   {"pl", "25", "many"},  {"pl", "0", "many"},
        {"pl", "1.5", "other"}, {"ru", "21", "one"},  {"ru", "11", "many"},  {"ru", "101", "one"},
        {"ar", "0", "zero"},   {"ar", "2", "two"},    {"ar", "3", "few"},    {"ar", "11", "many"},
        {"ar", "100", "other"}, {"fr", "0", "one"},   {"fr", "1.5", "one"},  {"fr", "2", "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // The number is passed as text, so visible fraction digits count: English "1.0" and "1.5"
        // are "other", as are an empty string and "1.2K".
        EXPECT_EQ(pluralCategory(c.number, icu::Locale(c.language)), c.category) << c.language << " " << c.number;
    }
}

// The texts are English: their nouns agree by English rules in any locale
// (French would make 0 singular, Polish has forms English lacks).
TEST(Localization, CountedNounsFollowEnglishInAnyLocale) {
    const struct {
        const char* locale;
        long long count;
        const char* expected;
    } cases[] = {
        {"fr_FR", 0, "0 launch agents"},  {"fr_FR", 1, "1 launch agent"},   {"pl_PL", 22, "22 launch agents"},
        {"pl_PL", 5, "5 launch agents"},  {"ar_EG", 2, "2 launch agents"},  {"ru_RU", 21, "21 launch agents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // This sets the global locale; inflection must still give English forms, e.g. French 0
        // stays "agents" and Polish 22 stays plural.
        setCurrentLocale(c.locale);
        EXPECT_EQ(localizedFormat("^[%lld launch agent](inflect: true)", {c.count}), c.expected) << c.locale;
    }
    // Restores the default locale so later tests do not inherit ru_RU from the last row.
    setCurrentLocale("en_US");
    // Matches the English "1.0" row above: a visible fraction makes the count plural.
    EXPECT_EQ(localizedFormat("^[%@ file](inflect: true) considered", {std::string("1.0")}), "1.0 files considered");
}

// A consonant followed by y becomes -ies, a vowel followed by y just adds -s, and words ending in
// x or ch take -es.
TEST(Localization, EnglishPlurals) {
    EXPECT_EQ(englishPlural("agent"), "agents");
    EXPECT_EQ(englishPlural("copy"), "copies");
    EXPECT_EQ(englishPlural("day"), "days");
    EXPECT_EQ(englishPlural("box"), "boxes");
    EXPECT_EQ(englishPlural("match"), "matches");
}

// Keys naming another platform's tools map to this build's wording. Only an exact whole-key match
// is replaced, so a trailing blank leaves a key as written.
TEST(Localization, TextsNamingAnotherPlatformTakeThisBuildsWording) {
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"This Mac", "This Computer"},
        {"Local Time Machine snapshots", "Local snapshots"},
        {"Scan This Mac", "Scan This Computer"},
        {"Rescan this Mac", "Rescan this computer"},
        {"Reveal in Finder", "Show in File Manager"},
        {"Reveal Selected Folder in Finder", "Show Selected Folder in File Manager"},
        {"Quick Look thumbnails", "Thumbnails"},
        {"As reported by IOKit", "As reported by the kernel"},
        {"System agents need administrator rights", "System entries need administrator rights"},
        {"User agent", "Your entry"},
        {"System agent", "System entry"},
        {"Enable or disable this agent", "Turn this entry on or off"},
        {"Sizes include containers, caches and preferences that survive a drag to the Trash.",
         "Sizes include the settings, caches and data it leaves in your home folder."},
        {"Movies", "Videos"},
        {"Movie", "Video"},
        {"Read from LaunchAgents and LaunchDaemons. User agents can be toggled here; system ones need administrator "
         "rights.",
         "Read from the autostart folders. Each switch here applies to you only: system entries stay as installed "
         "for other users."},
        {"Spanwell measures your home folder, applications and system caches. Grant Full Disk Access for a "
         "complete picture.",
         "Spanwell measures your home folder, applications and system caches."},
        {"A full walk covers your home folder, /Applications, /Library, /private/var, /opt and /usr/local.",
         "A full walk covers your home folder, /usr, /opt, /var and /srv."},
        {"Empty the Trash", "Empty the Trash"},  // no other platform named: unchanged
        {"Reveal in Finder ", "Reveal in Finder "},  // only the whole key is replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(localized(c.key), c.shown) << c.key;
    }
    // Formatted keys are looked up the same way before their placeholders are filled.
    EXPECT_EQ(localizedFormat("This Mac", {}), "This Computer");
    // A lone % that starts no known placeholder stays as written, both right after %@ and in
    // "10%".
    EXPECT_EQ(localizedFormat("Only %@% free. macOS needs about 10% free to keep the disk fast and avoid stalls.",
                              {std::string("7.5")}),
              "Only 7.5% free. The system needs about 10% free to keep the disk fast and avoid stalls.");
    // The replaced wording keeps the key's placeholders, so both arguments fill the table's text
    // in order.
    EXPECT_EQ(localizedFormat("Since booting %@ ago this Mac has written %@ to the internal drive.",
                              {std::string("2 days"), std::string("14 GB")}),
              "Since booting 2 days ago this computer has written 14 GB to the internal drive.");
}
