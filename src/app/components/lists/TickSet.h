#pragma once

#include <utility>

namespace spanwell {

// `ticks` with `key` toggled: taken out when it is in, put in when it is
// not. The list screens' check boxes change the store's sets only this way,
// whatever state the control reports.
template <class Set, class Key>
Set toggledTick(Set ticks, const Key& key) {
    if (!ticks.erase(key)) ticks.insert(key);
    return ticks;
}

}  // namespace spanwell
