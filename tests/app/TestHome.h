#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/DesktopFakes.h"
#include "app/OstrelApp.h"
#include "app/PlaceholderScreens.h"
#include "app/ScreenTable.h"
#include "platform/Settings.h"
#include "services/RecordingAnalyticsClient.h"

namespace spanwell::testing {

// A home, data, config and cache folder of the test's own, set in the
// environment for as long as it lives (the saved scan, the history and the
// Trash are found through it), the settings file in its config folder, a
// recording analytics client, fake desktop services, and the application
// made over them.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path(const char* relative) const { return folder.path() + QLatin1Char('/') + relative; }
    QString home() const { return path("home"); }

    // Makes the application over this home with `screens`; `adjust` may change its environment first.
    OstrelApp& makeApp(const std::function<void(AppEnvironment&)>& adjust = {});

    QTemporaryDir folder;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<RecordingAnalyticsClient> analytics;
    FakeDesktop desktop;
    ScreenTable screens = placeholderScreens();  // unless a test sets the real screens
    std::unique_ptr<OstrelApp> app;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace spanwell::testing
