/*
 * Builds the storage-category rows from the size index: each layout category sums its terms, and
 * each term is one folder's indexed bytes less its listed inner folders, all with saturating
 * arithmetic. Whatever the categories leave of the total becomes an "Other" row, then empty rows
 * are dropped and the rest sorted by size.
 */
#include "scan/StorageCategories.h"

#include <algorithm>

#include "model/CategoryColor.h"
#include "base/SaturatingMath.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

int64_t sizeOf(const SizeIndex& index, const std::string& path) {
    auto found = index.find(path);
    return found == index.end() ? 0 : found->second;
}

// A folder's bytes less those of the folders inside it that belong elsewhere;
// never negative, since the index may hold the inner folder but not the outer.
int64_t termBytes(const SizeIndex& index, const CategoryTerm& term) {
    int64_t bytes = sizeOf(index, term.path);
    for (const auto& inner : term.minus) bytes = saturatingSubtract(bytes, sizeOf(index, inner));
    return std::max<int64_t>(0, bytes);
}

}  // namespace

std::vector<StorageCategory> storageCategories(const SizeIndex& sizeIndex, int64_t totalBytes,
                                               const Layout& layout) {
    std::vector<StorageCategory> rows;
    int64_t sum = 0;
    for (const auto& category : layout.categories) {
        int64_t bytes = 0;
        for (const auto& term : category.terms) bytes = saturatingAdd(bytes, termBytes(sizeIndex, term));
        sum = saturatingAdd(sum, bytes);
        // A color name that does not parse falls back to gray.
        rows.push_back({localized(category.name), bytes,
                        fromRawValue<CategoryColor>(category.colorName).value_or(CategoryColor::gray)});
    }
    // Categories can overlap the total: with 100 total bytes and a sum of 120, this gives -20 and
    // no "Other" row.
    int64_t other = saturatingSubtract(totalBytes, sum);
    if (other >= 1) rows.push_back({localized("Other"), other, CategoryColor::gray});

    std::erase_if(rows, [](const StorageCategory& row) { return row.bytes <= 0; });
    // Stable, so equal sizes keep layout order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StorageCategory& a, const StorageCategory& b) { return a.bytes > b.bytes; });
    return rows;
}

}  // namespace spanwell
