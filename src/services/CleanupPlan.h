#pragma once

#include <vector>

#include "model/PlanRecords.h"
#include "base/Date.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// The suggested cleanup plan, at most six lines in this order: developer
// caches, other caches, local snapshots, the Trash, unused applications with
// their leftovers, duplicate files. A folder of a caches line that lies
// within another of the same line is emptied and counted once, with it. A
// line that would free nothing is left out, except snapshot thinning, whose
// gain nothing measures. Every line gets a fresh id. Reads the disk only for
// the unused applications' leftovers; `now` decides which applications count
// as unused.
std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates,
                                       const Layout& layout, Date now = Date::now());

// The folders to empty for catalogue rows that may nest (the application
// caches hold the browser and thumbnail caches): each outermost place once,
// in row order, and per row the bytes that no other place's figure already
// holds, so that what lies within another folder is counted once.
struct CachePlaces {
    std::vector<FileURL> urls;
    std::vector<int64_t> ownBytes;  // one per row, in order
};
CachePlaces cachePlaces(const std::vector<const TempItem*>& rows, const ScanResult& scan, const Layout& layout);

// The bytes of `rows` with every folder counted once (the sum of
// cachePlaces' own bytes).
int64_t cacheBytesCountedOnce(const std::vector<const TempItem*>& rows, const ScanResult& scan, const Layout& layout);

// Per plan item, the bytes that no other of `items` already counts: a place
// an item empties or removes that lies within a place of another item is
// that one's, when the scan's size index holds the outer place's figure.
// Their sum counts every folder once.
std::vector<int64_t> planOwnBytes(const std::vector<const PlanItem*>& items, const ScanResult& scan);

// buildCleanupPlan with the current user's layout.
std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates);

}  // namespace spanwell
