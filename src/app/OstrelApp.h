#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/AppearanceManager.h"
#include "app/ScreenTable.h"
#include "app/bridge/ViewContext.h"
#include "app/desktop/DesktopServices.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "services/LiveMonitor.h"
#include "services/SystemMetrics.h"
#include "store/OstrelStore.h"
#include "store/SavedScanRead.h"

class QApplication;

namespace spanwell {

class AppActions;
class Automation;
class MainWindow;
class SettingsWindow;
class StoreBridge;
class TrayIcon;

// What the application is made over: this machine's in the program, stand-ins
// in tests.
struct AppEnvironment {
    Settings* settings = nullptr;  // the user's settings; never null
    Layout layout;
    DesktopServices desktop;
    ScreenTable screens;
    std::shared_ptr<SystemMetricsReader> metrics;  // null: this machine's
    QPalette platformPalette;                      // the platform's, before ours was set
    // Whether the desktop has a tray now; null: asks the desktop.
    std::function<bool()> trayAvailable;
    // Ends the event loop once the application has done what quitting asks;
    // null: leaves Qt's event loop.
    std::function<void()> quit;
    // Changes the store's ports before the store is made (tests); null: none.
    std::function<void(StorePorts&)> adjustPorts;
    // The saved scan's read, begun before the application was made; the
    // store takes it over. Null: the store begins reading as it is made.
    SavedScanRead savedScanRead;

    // This user's settings and layout and the session's desktop services.
    static AppEnvironment ofThisSession(ScreenTable screens, QPalette platformPalette);
};

// Names the application, gives it its icon, its style and the icon theme,
// and has the allocator merge each freed small block at once; returns the
// palette the platform gave it before ours.
QPalette setUpApplication(QApplication& app);

// The application: made once per process, it creates the long-lived objects
// in their order (the scheduler, the analytics client's set-up, the live
// monitor, the store, which begins reading the saved scan on a worker), then
// the one main window and, where the desktop has a
// tray, the tray icon with its panel. launch() runs the launch sequence,
// once: the window is hidden on close while a tray exists, so its content is
// never made anew (and shown again should the tray go away); without a tray,
// closing it ends the application. quit() is the one way it ends.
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
    // How often the launch drew the main window unseen, ahead of its first paint.
    int unseenPaints() const { return unseenPaints_; }

    MainWindow& mainWindow() const { return *window_; }
    StoreBridge& bridge() const { return *bridge_; }
    OstrelStore& store() const { return *store_; }
    LiveMonitor& monitor() const { return *monitor_; }
    AppearanceManager& appearance() const { return *appearance_; }
    // The scheduler, whose idle source is the desktop's idle monitor.
    Automation& automation() const { return *automation_; }

    // Shows the settings window: the one that is open, raised, or a new one
    // (it goes when it is closed, so the next one reads everything afresh).
    void openSettings();
    // The open settings window; null when none is open.
    SettingsWindow* settingsWindow() const;
    // The tray icon; null where the desktop had no tray at start.
    TrayIcon* trayIcon() const { return tray_; }
    // Brings the main window forward (shown again when it was hidden);
    // nothing once the application quits.
    void openMainWindow();

    // The one way the application ends, whatever window, sheet or panel is
    // shown: Quit in the menu and the panel, closing the main window with no
    // tray, and the termination signals all come here. It marks the
    // application as quitting, hides the tray icon and every window, stops a
    // running cleanup through its token and lets the run's outcome be
    // applied (the model follows it and the scan is saved) with nothing
    // coming back on screen meanwhile, then ends the event loop. Later calls
    // do nothing.
    void quit();
    bool isQuitting() const { return quitting_; }

protected:
    // Gives Quit to each window as it is shown, so that its shortcut reaches
    // from there: a window-modal sheet or box blocks the main window, whose
    // menu carries it, and a window of its own has no menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLiveSampling();
    // While the saved scan is still being read and the window was never
    // shown, draws it once, unseen, into its own backing store: the fonts,
    // glyphs, icons and layouts its first paint needs, and the backing
    // store's memory, are made while the main thread would only wait.
    void paintUnseenWhileReading();
    void tellStartProblems() const;
    bool trayAvailable() const;
    // Ends the event loop once no cleanup run is left to finish.
    void endWhenCleanupIsApplied();
    // A hidden main window comes back when the tray it was left in goes.
    void watchTray();

    AppEnvironment env_;
    std::shared_ptr<Automation> automation_;
    std::shared_ptr<LiveMonitor> monitor_;
    std::shared_ptr<OstrelStore> store_;
    std::unique_ptr<StoreBridge> bridge_;
    std::unique_ptr<ViewContext> context_;
    std::unique_ptr<AppActions> actions_;
    std::unique_ptr<AppearanceManager> appearance_;
    std::unique_ptr<MainWindow> window_;
    QPointer<SettingsWindow> settings_;
    TrayIcon* tray_ = nullptr;
    int settingsObserver_ = 0;
    bool launched_ = false;
    int unseenPaints_ = 0;
    bool quitting_ = false;
};

// The main executor of the application's store: made on first use in the Qt
// event loop of the calling thread, and kept for the rest of the process,
// since worker threads and the change replay may still post to it after the
// store they worked for is gone.
MainExecutor& applicationExecutor();

}  // namespace spanwell
