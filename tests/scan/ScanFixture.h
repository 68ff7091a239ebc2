#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/FileScanner.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

namespace spanwell::testing {

// A home folder and a system root in a temporary folder, settings of their
// own, and small helpers to lay out files and read back what a walk made.
class ScanFixture : public ::testing::Test {
protected:
    ScanFixture() {
        makeFolder(home);
        makeFolder(root);
    }

    FileScanner scanner(LayoutKind kind = LayoutKind::linux) {
        return FileScanner(kind == LayoutKind::mac ? Layout::mac(home, root) : Layout::linux(home, root), settings);
    }

    // A file of `bytes` allocated bytes (at least); returns what it really occupies.
    static int64_t file(const std::string& path, int64_t bytes = 4096) { return sizedFile(path, bytes); }

    // `depth` nested folders named "level" below the home folder, each holding
    // a one-byte file and an empty folder beside the chain, so that many
    // levels keep their descriptor while the chain below them is walked.
    void deepChainWithSides(int depth) {
        testing::deepChain(home, "level", depth, [](int fd, int) {
            ::mkdirat(fd, "side", 0755);
            int file = ::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(::write(file, "x", 1), 1);
            ::close(file);
        });
    }

    static uint64_t deviceOf(const std::string& path) {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_dev) : 0;
    }

    TemporaryFolder folder;
    std::string home = folder / "home/alice";
    std::string root = folder / "root";
    Settings settings{folder / "settings.json"};
};

}  // namespace spanwell::testing
