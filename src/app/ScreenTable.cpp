#include "app/ScreenTable.h"

#include "app/SidebarModel.h"
#include "app/style/Texts.h"
#include "app/components/UnavailableView.h"
#include "model/RawValueEnum.h"

namespace spanwell {

namespace {

size_t indexOf(Screen screen) {
    constexpr auto screens = allCases<Screen>();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return i;
    return 0;
}

}  // namespace

void ScreenTable::set(Screen screen, ScreenFactory factory) { screens_[indexOf(screen)] = std::move(factory); }

void ScreenTable::setCleanupSheet(CleanupSheetFactory factory) { cleanupSheet_ = std::move(factory); }

bool ScreenTable::hasOwnView(Screen screen) const { return static_cast<bool>(screens_[indexOf(screen)]); }

QWidget* ScreenTable::makeScreen(Screen screen, const ViewContext& context) const {
    const ScreenFactory& factory = screens_[indexOf(screen)];
    return factory ? factory(context) : standInScreen(screen)(context);
}

QWidget* ScreenTable::makeCleanupSheet(CleanupPhase phase, const ViewContext& context) const {
    return cleanupSheet_ ? cleanupSheet_(phase, context) : standInCleanupSheet()(phase, context);
}

ScreenFactory standInScreen(Screen screen) {
    return [screen](const ViewContext&) -> QWidget* {
        auto* view = new UnavailableView(std::string(sidebarRowLook(screen).symbol), fromUtf8(title(screen)),
                                         localizedText("This view is not part of this version yet."));
        view->setObjectName(QStringLiteral("standIn-") + fromUtf8(rawValue(screen)));
        return view;
    };
}

CleanupSheetFactory standInCleanupSheet() {
    return [](CleanupPhase phase, const ViewContext&) -> QWidget* {
        const char* description = "";
        switch (phase) {
        case CleanupPhase::confirming: description = "The items chosen for removal wait for your approval."; break;
        case CleanupPhase::running: description = "Cleaning up…"; break;
        case CleanupPhase::finished: description = "The cleanup has finished."; break;
        }
        auto* view = new UnavailableView("trash", localizedText("Clean Up"), localizedText(description));
        view->setObjectName(QStringLiteral("standIn-cleanup-") + fromUtf8(rawValue(phase)));
        return view;
    };
}

}  // namespace spanwell
