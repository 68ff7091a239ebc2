/*
 * Joins the tick count with formatBytes' text: a count of 3 gives "3 selected · " followed by the
 * formatted size.
 */
#include "app/components/lists/SelectionBarLook.h"

#include "model/Formatters.h"

namespace spanwell {

std::string selectionSummary(size_t count, int64_t bytes) {
    return std::to_string(count) + " selected \u00B7 " + formatBytes(bytes);
}

}  // namespace spanwell
