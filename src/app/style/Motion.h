#pragma once

namespace spanwell {

// Whether our widgets animate their changes. Off for pictures and tests that
// must see the final state at once.
bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

}  // namespace spanwell
