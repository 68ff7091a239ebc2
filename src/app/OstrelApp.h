#pragma once

#include <QObject>
#include <QPalette>
#include <functional>
#include <memory>

#include "app/AppearanceManager.h"
#include "app/ScreenTable.h"
#include "app/ViewContext.h"
#include "app/desktop/DesktopServices.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "services/LiveMonitor.h"
#include "services/SystemMetrics.h"
#include "store/OstrelStore.h"

class QApplication;

namespace spanwell {

class Automation;
class MainWindow;
class StoreBridge;

// What the application is made over: this machine's in the program, stand-ins
// in tests.
struct AppEnvironment {
    Settings* settings = nullptr;  // the user's settings; never null
    Layout layout;
    DesktopServices desktop;
    ScreenTable screens;
    std::shared_ptr<SystemMetricsReader> metrics;  // null: this machine's
    QPalette platformPalette;                      // the platform's, before ours was set

    // This user's settings and layout and the session's desktop services.
    static AppEnvironment ofThisSession(ScreenTable screens, QPalette platformPalette);
};

// Names the application, gives it its icon, its style and the icon theme;
// returns the palette the platform gave it before ours.
QPalette setUpApplication(QApplication& app);

// The application: made once per process, it creates the long-lived objects
// in their order (the scheduler, the analytics client's set-up, the live
// monitor, the store), then the one main window. launch() runs the launch
// sequence, once: the window is hidden on close where a tray exists, so its
// content is never made anew.
class OstrelApp : public QObject {
    Q_OBJECT
public:
    explicit OstrelApp(AppEnvironment environment, QObject* parent = nullptr);
    ~OstrelApp() override;

    // The launch sequence: live sampling as set, the scheduler, the saved
    // scan restored (or a scan started), "app_launched", and the question
    // whether notifications can be shown. A second call does nothing.
    void launch();
    bool hasLaunched() const { return launched_; }

    MainWindow& mainWindow() const { return *window_; }
    StoreBridge& bridge() const { return *bridge_; }
    OstrelStore& store() const { return *store_; }
    LiveMonitor& monitor() const { return *monitor_; }
    AppearanceManager& appearance() const { return *appearance_; }
    const ViewContext& viewContext() const { return *context_; }
    // The scheduler, whose idle source is the desktop's idle monitor.
    Automation& automation() const { return *automation_; }

private:
    void applyLiveSampling();
    void tellStartProblems() const;

    AppEnvironment env_;
    std::shared_ptr<Automation> automation_;
    std::shared_ptr<LiveMonitor> monitor_;
    std::shared_ptr<OstrelStore> store_;
    std::unique_ptr<StoreBridge> bridge_;
    std::unique_ptr<ViewContext> context_;
    std::unique_ptr<AppearanceManager> appearance_;
    std::unique_ptr<MainWindow> window_;
    int settingsObserver_ = 0;
    bool launched_ = false;
};

// The main executor of the application's store: made on first use in the Qt
// event loop of the calling thread, and kept for the rest of the process,
// since worker threads and the change replay may still post to it after the
// store they worked for is gone.
MainExecutor& applicationExecutor();
// Threads for the store's long jobs, for the rest of the process.
WorkerExecutor& applicationWorkers();

}  // namespace spanwell
