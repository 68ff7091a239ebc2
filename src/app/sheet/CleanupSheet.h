#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"
#include "store/StoreStates.h"

namespace spanwell {

// The cleanup sheet's content for a phase, 540 wide: the confirm, progress or
// summary step.
QWidget* makeCleanupSheet(CleanupPhase phase, const ViewContext& context);

}  // namespace spanwell
