#pragma once

#include <type_traits>

#include "store/OstrelStore.h"

namespace spanwell {

// The store operations of the cleanup road that the shell calls: staging a
// cleanup, closing the cleanup sheet and emptying the Trash. Each shell caller goes through here,
// so that the store's own operation is the one place that acts. Where the
// store does not offer an operation, the call does nothing and the entry that
// leads to it is disabled (see the `has…` values).
//
// TODO(store): once the store has prepareCleanup(), closeCleanupSheet() and
// emptyTrash(), call them directly and drop this header.

template <class Store = OstrelStore>
constexpr bool storePreparesCleanup = requires(Store& store) { store.prepareCleanup(); };

template <class Store = OstrelStore>
constexpr bool storeClosesCleanupSheet = requires(Store& store) { store.closeCleanupSheet(); };

template <class Store = OstrelStore>
constexpr bool storeEmptiesTrash = requires(Store& store) { store.emptyTrash(); };

// Stages the current screen's chosen items; the store opens the sheet when
// anything was staged.
template <class Store = OstrelStore>
void prepareCleanup(Store& store) {
    if constexpr (storePreparesCleanup<Store>) store.prepareCleanup();
}

// Every dismissal of the cleanup sheet: the store stops a running cleanup,
// drops its outcome and clears the phase.
template <class Store = OstrelStore>
void closeCleanupSheet(Store& store) {
    if constexpr (storeClosesCleanupSheet<Store>) store.closeCleanupSheet();
}

// "Empty Trash": the store empties the Trash in a task of its own and updates
// itself if it still exists; the caller does not wait.
template <class Store = OstrelStore>
void emptyTrash(Store& store) {
    if constexpr (storeEmptiesTrash<Store>) {
        static_assert(std::is_void_v<decltype(store.emptyTrash())>,
                      "emptyTrash() hands back its task: start and keep it here, holding the store weakly");
        store.emptyTrash();
    }
}

}  // namespace spanwell
