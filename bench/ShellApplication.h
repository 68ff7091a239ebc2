#pragma once

#include <QApplication>
#include <QPalette>
#include <memory>

#include "app/OstrelApp.h"
#include "entry/AllScreens.h"

namespace bench {

// The application as the program makes it, offscreen, over `savedScanRead`
// (null: the store begins reading as it is made).
inline std::unique_ptr<spanwell::OstrelApp> makeApplication(QApplication& app,
                                                           spanwell::SavedScanRead savedScanRead = nullptr) {
    using namespace spanwell;
    const QPalette platformPalette = setUpApplication(app);
    AppEnvironment environment = AppEnvironment::ofThisSession(allScreens(), platformPalette);
    environment.savedScanRead = std::move(savedScanRead);
    return std::make_unique<OstrelApp>(std::move(environment));
}

}  // namespace bench
