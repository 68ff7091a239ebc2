#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/FileURL.h"
#include "model/RawValueEnum.h"
#include "model/UUID.h"
#include "base/Date.h"

namespace spanwell {

// Whether a plan line may run without review.
enum class CleanupRisk : uint8_t { safe, review };

template <>
struct RawValues<CleanupRisk> {
    static constexpr std::array<std::pair<CleanupRisk, std::string_view>, 2> cases{{
        {CleanupRisk::safe, "Safe"},
        {CleanupRisk::review, "Review"},
    }};
};

// What the Cleaner does for one plan line.
struct PlanAction {
    // Remove every item inside each folder; the folders stay.
    struct DeleteContents {
        std::vector<FileURL> urls;
        friend bool operator==(const DeleteContents&, const DeleteContents&) = default;
    };
    // Take each item away (to the Trash or deleted directly).
    struct Trash {
        std::vector<FileURL> urls;
        friend bool operator==(const Trash&, const Trash&) = default;
    };
    // Thin the local snapshots.
    struct ThinSnapshots {
        friend bool operator==(const ThinSnapshots&, const ThinSnapshots&) = default;
    };

    std::variant<DeleteContents, Trash, ThinSnapshots> value{};

    static PlanAction deleteContents(std::vector<FileURL> urls) { return {DeleteContents{std::move(urls)}}; }
    static PlanAction trash(std::vector<FileURL> urls) { return {Trash{std::move(urls)}}; }
    static PlanAction thinSnapshots() { return {ThinSnapshots{}}; }

    // The same case and, for the list cases, the same URLs in the same order.
    friend bool operator==(const PlanAction&, const PlanAction&) = default;
};

// Same count and pairwise equal in order.
bool planActionListsEqual(const std::vector<PlanAction>& a, const std::vector<PlanAction>& b);

// One line of the cleanup plan. Identity: id (fresh each time the plan is built).
struct PlanItem {
    UUID id{};
    std::string name{};
    std::string detail{};
    int64_t bytes = 0;
    CleanupRisk risk = CleanupRisk::review;
    PlanAction action{};
};

// One copy in a group of identical files. Identity: url.
struct DuplicateCopy {
    FileURL url{};
    Date modified{};
    bool isKeeper = false;
    // Which file the search read, when it tells.
    std::optional<uint64_t> device{};
    std::optional<uint64_t> inode{};
    // The file's status change time (ctime, nanoseconds since the Unix epoch)
    // when the search read its contents, when it tells.
    std::optional<int64_t> statusChanged{};

    friend bool operator==(const DuplicateCopy&, const DuplicateCopy&) = default;
};

// Files with identical contents. Identity: id, the SHA-256 digest in lowercase hex.
struct DuplicateGroup {
    std::string id{};
    std::string name{};  // the file name of the kept copy
    int64_t eachBytes = 0;
    std::vector<DuplicateCopy> copies{};  // the kept one first

    // "3 copies · identical SHA-256".
    std::string subtitle() const;
    // Whether `copy` is another hard link of the keeper's file: removing it
    // frees nothing and leaves nothing of the keeper behind, so it is kept.
    bool sharesKeeperFile(const DuplicateCopy& copy) const;
    // Every copy that is neither a keeper nor a link of the keeper's file, in order.
    std::vector<FileURL> removableURLs() const;
    // The files beyond the one kept: the distinct files less one (copies
    // that are links of one file count as one), 0 without copies.
    int64_t extraCopies() const;
    // The bytes those files hold (eachBytes times extraCopies, held at the int64 limits).
    int64_t extraBytes() const;

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

}  // namespace spanwell

// Feeds the case number (0, 1, 2), then for the list cases the count and each URL.
template <>
struct std::hash<spanwell::PlanAction> {
    std::size_t operator()(const spanwell::PlanAction& action) const noexcept;
};
