#include "app/AppFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "entry/AllScreens.h"
#include "platform/Layout.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/RecordingAnalyticsClient.h"

namespace spanwell::testing {

AppFixture::AppFixture(bool tray) : trayThere(tray) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        saved_.push_back({name, qgetenv(name)});
    QDir(folder.path()).mkpath(QStringLiteral("home"));
    QDir(folder.path()).mkpath(QStringLiteral("root"));
    qputenv("HOME", home());
    qputenv("XDG_DATA_HOME", path("data"));
    qputenv("XDG_CONFIG_HOME", path("config"));
    qputenv("XDG_CACHE_HOME", path("cache"));
    settings = std::make_unique<Settings>(path("config/settings.json").toStdString());
    Analytics::useClient(std::make_shared<RecordingAnalyticsClient>());
}

AppFixture::~AppFixture() {
    app.reset();
    SnapshotStore::waitForBackgroundSaves();
    Analytics::useClient(nullptr);
    for (const auto& [name, value] : saved_) qputenv(name, value);
}

OstrelApp& AppFixture::makeApp(std::function<void(StorePorts&)> adjustPorts) {
    AppEnvironment environment;
    environment.settings = settings.get();
    environment.layout = Layout::linux(home().toStdString(), path("root").toStdString());
    environment.desktop = std::move(desktop.services);
    environment.screens = allScreens();
    environment.trayAvailable = [this] { return trayThere; };
    environment.adjustPorts = std::move(adjustPorts);
    app = std::make_unique<OstrelApp>(std::move(environment));
    return *app;
}

QByteArray AppFixture::path(const char* relative) const {
    return (folder.path() + QLatin1Char('/') + QLatin1String(relative)).toUtf8();
}

int AppFixture::runEventLoop(const std::function<void()>& start) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60'000);
    QTimer::singleShot(0, start);
    return QCoreApplication::exec();
}

}  // namespace spanwell::testing
