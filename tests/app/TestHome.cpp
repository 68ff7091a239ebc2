/*
 * Gives each test its own home. The constructor saves HOME and the XDG data, config and cache
 * variables, makes home and root folders inside a temporary folder, and points the variables
 * there. It also creates the settings and installs a recording analytics client. The destructor
 * undoes this, and makeApp builds the application over that home.
 */
#include "app/TestHome.h"

#include <QDir>

#include "platform/Layout.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"

namespace spanwell::testing {

TestHome::TestHome() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        saved_.push_back({name, qgetenv(name)});
    QDir(folder.path()).mkpath(QStringLiteral("home"));
    QDir(folder.path()).mkpath(QStringLiteral("root"));
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_DATA_HOME", path("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    qputenv("XDG_CACHE_HOME", path("cache").toUtf8());
    settings = std::make_unique<Settings>(path("config/settings.json").toStdString());
    // Nothing leaves the machine.
    analytics = std::make_shared<RecordingAnalyticsClient>();
    Analytics::useClient(analytics);
}

TestHome::~TestHome() {
    // The app is destroyed and background saves are awaited before the variables are restored,
    // while the temporary folder still exists.
    app.reset();
    SnapshotStore::waitForBackgroundSaves();
    Analytics::useClient(nullptr);
    for (const auto& [name, value] : saved_) qputenv(name, value);
}

OstrelApp& TestHome::makeApp(const std::function<void(AppEnvironment&)>& adjust) {
    AppEnvironment environment;
    environment.settings = settings.get();
    environment.layout = Layout::linux(home().toStdString(), path("root").toStdString());
    environment.desktop = std::move(desktop.services);
    environment.screens = screens;
    if (adjust) adjust(environment);
    app = std::make_unique<OstrelApp>(std::move(environment));
    return *app;
}

}  // namespace spanwell::testing
