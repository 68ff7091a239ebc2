#pragma once

#include <string>

#include "app/components/UnavailableView.h"

namespace spanwell {

struct NoMatchesContent {
    std::string symbol;
    std::string title;        // a localization key
    std::string description;  // a localization key
    friend bool operator==(const NoMatchesContent&, const NoMatchesContent&) = default;
};

// What an empty filtered list shows: the standard no-results view while a
// search narrows the list, else "Nothing to show".
NoMatchesContent noMatchesContent(bool searching);

// The empty state of a filtered list, placed by each use over its list or in a frame.
class NoMatches : public UnavailableView {
    Q_OBJECT
public:
    explicit NoMatches(bool searching, QWidget* parent = nullptr);
};

}  // namespace spanwell
