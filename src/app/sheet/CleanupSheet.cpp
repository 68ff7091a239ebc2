/*
 * Builds the cleanup sheet's content for one store phase. Each of the confirm, progress and
 * summary steps gets the same fixed width, so the sheet keeps one width from phase to phase.
 */
#include "app/sheet/CleanupSheet.h"

#include "model/UserSettings.h"
#include "platform/Settings.h"
#include "app/sheet/ConfirmStep.h"
#include "app/sheet/ProgressStep.h"
#include "app/sheet/SummaryStep.h"

namespace spanwell {

namespace {
constexpr int sheetWidth = 540;
}  // namespace

QWidget* makeCleanupSheet(CleanupPhase phase, const ViewContext& context) {
    QWidget* step = nullptr;
    switch (phase) {
        case CleanupPhase::confirming:
            // The confirm step reads the Trash setting once, here. A later change to the setting
            // does not reach a step that is already made.
            step = new ConfirmStep(context, context.settings.get(setting::useTrash));
            break;
        case CleanupPhase::running: step = new ProgressStep(context); break;
        case CleanupPhase::finished: step = new SummaryStep(context); break;
    }
    step->setFixedWidth(sheetWidth);
    return step;
}

}  // namespace spanwell
