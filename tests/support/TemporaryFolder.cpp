/*
 * Gives tests a unique scratch folder that is removed with its contents on destruction, a scoped
 * environment variable that restores the old value, and small whole-file read and write helpers.
 */
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace spanwell::testing {

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when it is absolute; mkdtemp replaces the six X's in place.
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/spanwell-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    // realpath allocates its result, which is freed below; when it fails, the unresolved path is
    // kept.
    char* resolved = realpath(pattern.c_str(), nullptr);
    path_ = resolved ? resolved : pattern;
    free(resolved);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
    // An unset variable leaves saved_ empty, so the destructor unsets it rather than setting it to
    // an empty value.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void writeTestFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // ASSERT_TRUE returns only from this function: the failure is recorded, but the caller goes
    // on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::optional<std::string> readTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace spanwell::testing
