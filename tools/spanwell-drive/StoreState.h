#pragma once

// The central store's state as spanwell-drive store prints it.
#include <string>

#include "Drive.h"
#include "store/OstrelStore.h"

namespace drive {

// Read on the store's main executor.
Json storeStateJson(const spanwell::OstrelStore& store);
// The same as lines of text.
std::string storeStateText(const Json& state);

}  // namespace drive
