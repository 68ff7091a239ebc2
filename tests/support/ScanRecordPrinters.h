/*
 * printValue is an overload set chosen by each value's static type; optionals, vectors and stored
 * records go through templates that call the others recursively. forEachField hands each field's
 * key and member pointer to a callback. Both the record printer and differingFields use that same
 * list, so a newly stored field shows up in both at once. The PrintTo overloads in spanwell are
 * what gtest calls to show these records.
 */
#pragma once

// Prints the records of a scan for gtest, each field under its stored key, by
// the field lists of the saved scan: a failed comparison of whole records
// shows every field, one added later too, and can name the fields that
// differ. A tree prints as its root's id.

#include <iomanip>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "model/RawValueEnum.h"
#include "scan/SnapshotFields.h"

namespace spanwell {

namespace record_printing {

// PrintToString quotes and escapes the text, so empty strings and control characters stay visible.
inline void printValue(std::ostream& out, const std::string& text) { out << ::testing::PrintToString(text); }
inline void printValue(std::ostream& out, const NodeText& text) { printValue(out, std::string(text)); }
inline void printValue(std::ostream& out, int64_t v) { out << v; }
inline void printValue(std::ostream& out, uint64_t v) { out << v; }
inline void printValue(std::ostream& out, bool v) { out << (v ? "true" : "false"); }
inline void printValue(std::ostream& out, Date d) {
    // max_digits10 lets two dates that differ only in the last bit print differently; the
    // precision stays set on the stream afterwards.
    out << std::setprecision(std::numeric_limits<double>::max_digits10) << "Date{" << d.seconds << "}";
}
inline void printValue(std::ostream& out, CategoryColor c) { out << rawValue(c); }
inline void printValue(std::ostream& out, const FileURL& url) { printValue(out, url.absoluteString()); }
inline void printValue(std::ostream& out, const NodePtr& tree) {
    if (!tree) {
        out << "no tree";
        return;
    }
    out << "tree ";
    // Only the root's id is printed, so a tree of any size prints at a fixed length.
    printValue(out, tree->id);
}
inline void printValue(std::ostream& out, const SizeIndex& index) {
    out << '{';
    // Every entry, the last included, is followed by ", "; an empty index prints as {}.
    for (const auto& [path, bytes] : index) out << ::testing::PrintToString(path) << ": " << bytes << ", ";
    out << '}';
}
// The templates are declared before any is defined, because ordinary lookup at definition sees
// only earlier declarations. This lets each body call the others, as for an optional vector of
// records.
template <class T>
void printValue(std::ostream& out, const std::optional<T>& value);
template <class T, class A>
void printValue(std::ostream& out, const std::vector<T, A>& items);
template <snapshot::StoredRecord R>
void printValue(std::ostream& out, const R& record);

template <class T>
void printValue(std::ostream& out, const std::optional<T>& value) {
    if (value)
        printValue(out, *value);
    else
        out << "absent";
}

template <class T, class A>
void printValue(std::ostream& out, const std::vector<T, A>& items) {
    out << '[';
    for (const T& item : items) printValue(out, item), out << ", ";
    out << ']';
}

template <snapshot::StoredRecord R>
void printValue(std::ostream& out, const R& record) {
    out << '{';
    snapshot::forEachField<R>([&](const auto& field, size_t i) {
        // i is the field's position, so only the first field goes without a separator.
        out << (i ? ", " : "") << field.key << ": ";
        printValue(out, record.*(field.member));
    });
    out << '}';
}

}  // namespace record_printing

// The keys of the stored fields in which two records differ, for the message
// of a failed comparison.
template <snapshot::StoredRecord R>
std::string differingFields(const R& a, const R& b) {
    std::string keys;
    snapshot::forEachField<R>([&](const auto& field, size_t) {
        // Only operator== is needed; differing keys gather in field order, as in "name, size".
        if (!(a.*(field.member) == b.*(field.member))) keys += (keys.empty() ? "" : ", ") + std::string(field.key);
    });
    return keys.empty() ? "none of the stored fields" : keys;
}

inline void PrintTo(const SnapshotEnvelope& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const ScanResult& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const VolumeInfo& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const DeviceInfo& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const StorageCategory& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const LargeFile& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const TempItem& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const InstalledApp& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const LoginItem& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const Snapshot& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const VolumeRoot& r, std::ostream* out) { record_printing::printValue(*out, r); }
inline void PrintTo(const CountedLink& r, std::ostream* out) { record_printing::printValue(*out, r); }

}  // namespace spanwell
