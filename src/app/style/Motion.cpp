#include "app/style/Motion.h"

namespace spanwell {

namespace {
bool enabled = true;  // main thread only, like every widget
}

bool animationsEnabled() { return enabled; }
void setAnimationsEnabled(bool value) { enabled = value; }

}  // namespace spanwell
