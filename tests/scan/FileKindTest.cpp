#include <gtest/gtest.h>

#include <string>

#include "scan/FileKind.h"

using namespace spanwell;

namespace {

struct KindCase {
    std::string name;
    bool isPackage;
    std::string kind;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name << (c.isPackage ? " (package)" : ""); }

class FileKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKindTest, KindFromTheLastExtension) {
    const KindCase& c = GetParam();
    EXPECT_EQ(fileKind(c.name, c.isPackage), c.kind) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileKindTest,
    ::testing::Values(
        // Only the last extension counts, compared in lower case.
        KindCase{"archive.tar.gz", false, "Archive"}, KindCase{"Photo.JPG", false, "Image"},
        KindCase{"backup.7z", false, "Archive"}, KindCase{"Installer.dmg", false, "Disk image"},
        KindCase{"vm.QCOW2", false, "Disk image"}, KindCase{"clip.mkv", false, "Video"},
        KindCase{"store.sqlite3", false, "Database"}, KindCase{"Report.PDF", false, "PDF"},
        KindCase{"logo.ai", false, "Design"},
        // No extension.
        KindCase{"README", false, "File"}, KindCase{"notes.", false, "File"}, KindCase{".", false, "File"},
        KindCase{"", false, "File"},
        // Unknown extensions come back upper-cased; a leading full stop starts one.
        KindCase{".bashrc", false, "BASHRC"}, KindCase{"notes.Txt", false, "TXT"}, KindCase{"a.b.c", false, "C"},
        // A package is a package whatever its name.
        KindCase{"Bundle.zip", true, "Package"}, KindCase{"Tool", true, "Package"},
        // Names are bytes: only ASCII letters change case, other bytes stay.
        KindCase{"caf\xc3\xa9.\xc3\x89xt", false, "\xc3\x89XT"}, KindCase{"broken.\xff" "ab", false, "\xff" "AB"}));

}  // namespace
