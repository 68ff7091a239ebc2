/*
 * Chooses what an empty filtered list shows and builds the unavailable view from that content.
 */
#include "app/components/NoMatches.h"

#include "app/style/Texts.h"

namespace spanwell {

NoMatchesContent noMatchesContent(bool searching) {
    if (searching) return {"magnifyingglass", "No Results", "Check the spelling or try a new search."};
    return {"checkmark.circle", "Nothing to show", "No items match the current filter."};
}


// Each of the three calls yields the same content; the title and description keys are localized,
// while the symbol name is passed on unchanged.
NoMatches::NoMatches(bool searching, QWidget* parent)
    : UnavailableView(noMatchesContent(searching).symbol, localizedText(noMatchesContent(searching).title),
                      localizedText(noMatchesContent(searching).description), parent) {}

}  // namespace spanwell
