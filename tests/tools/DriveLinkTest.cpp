#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The libraries a 64-bit ELF file names as needed (its DT_NEEDED entries), in
// order; a file that is not one fails the test.
std::vector<std::string> neededLibraries(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << path << " is not a 64-bit ELF file";
        return {};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](size_t index) {
        Elf64_Shdr s{};
        size_t at = header.e_shoff + index * header.e_shentsize;
        if (index < header.e_shnum && at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    std::vector<std::string> needed;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        Elf64_Shdr strings = section(dynamic.sh_link);
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size &&
                                            at + sizeof(Elf64_Dyn) <= bytes.size();
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            size_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < bytes.size())
                needed.emplace_back(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
        }
    }
    return needed;
}

// The HTTP library, with the two dozen libraries it needs in turn, is loaded
// when a post is first made: a driver that links it pays for them on every
// start.
TEST(DriveLink, TheDriverDoesNotLinkTheHttpLibrary) {
    std::vector<std::string> needed = neededLibraries(SPANWELL_DRIVE_PATH);
    ASSERT_FALSE(needed.empty()) << "no needed libraries read from " << SPANWELL_DRIVE_PATH;
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const std::string& library : needed) EXPECT_NE(library.rfind("libcurl", 0), 0u) << library;
}

}  // namespace
