#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spanwell::testing {

// A fresh folder for one test's fixtures, removed with everything in it at the
// end of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's path, resolved through symbolic links.
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Sets an environment variable (or unsets it, for nothing) until the end of
// the scope, then restores the old value.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, std::optional<std::string> value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Writes `content` to `path` (plainly), failing the test when it cannot.
void writeTestFile(const std::string& path, std::string_view content);
// The content of `path`, or nothing when it cannot be read.
std::optional<std::string> readTestFile(const std::string& path);

}  // namespace spanwell::testing
