#include "app/OstrelApp.h"

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/DetailView.h"
#include "app/LaunchEvent.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/bridge/QtMainExecutor.h"
#include "app/RootView.h"
#include "app/bridge/StoreBridge.h"
#include "app/settings/SettingsWindow.h"
#include "app/style/Texts.h"
#include "app/tray/TrayIcon.h"
#include "base/ProjectIdentity.h"
#include "model/Formatters.h"
#include "model/UserSettings.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "store/Automation.h"
#include "store/SystemStorePorts.h"

namespace spanwell {

namespace {

// The store's ports over this machine, showing items through the desktop's
// revealer (kept by the application's environment), reading the saved scan
// with readSavedScan.
StorePorts applicationPorts(const std::shared_ptr<LiveMonitor>& monitor, const Layout& layout, Settings& settings,
                            FileRevealer* revealer) {
    StorePorts ports = systemStorePorts(monitor, layout, settings);
    if (revealer) ports.reveal = [revealer](const FileURL& item) { revealer->reveal(item.path); };
    ports.loadSnapshot = [load = std::move(ports.loadSnapshot)] {
        return readSavedScan(SnapshotStore::fileURL(), load);
    };
    return ports;
}

}  // namespace

AppEnvironment AppEnvironment::ofThisSession(ScreenTable screens, QPalette platformPalette) {
    AppEnvironment environment;
    environment.settings = &Settings::shared();
    environment.layout = Layout::current();
    environment.desktop = DesktopServices::forSession();
    environment.screens = std::move(screens);
    environment.platformPalette = std::move(platformPalette);
    return environment;
}

QPalette setUpApplication(QApplication& app) {
    // No fast bins: a tree the main thread made and a worker frees would
    // leave its million small blocks in them, for the main thread's next
    // large allocation to merge all in one go.
    mallopt(M_MXFAST, 0);
    QApplication::setApplicationName(QStringLiteral("Spanwell"));
    QApplication::setApplicationDisplayName(QStringLiteral("Spanwell"));
    QApplication::setDesktopFileName(fromUtf8(applicationId()));
    QApplication::setWindowIcon(applicationIcon());
    QPalette platformPalette = QApplication::palette();
    installStyle(app);
    installIconTheme();
    return platformPalette;
}

MainExecutor& applicationExecutor() {
    static auto* executor = new QtMainExecutor;
    return *executor;
}

OstrelApp::OstrelApp(AppEnvironment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
    Settings& settings = *env_.settings;
    MainExecutor& main = applicationExecutor();
    WorkerExecutor& workers = applicationWorkers();

    // 1. The scheduler, which asks the desktop's idle monitor how long the
    //    person has been away; it begins its checks at launch.
    automation_ = Automation::create(main, workers, systemAutomationPorts(env_.desktop.idle, env_.layout, settings));
    // 2. The settings the application reads are read where they are needed.
    tellStartProblems();
    // 3. The analytics client, before any event.
    Analytics::configure(settings);
    // 4. The live monitor, sampling from now on.
    auto metrics = env_.metrics ? env_.metrics : std::make_shared<SystemMetricsReader>();
    monitor_ = LiveMonitor::create(main, workers, std::move(metrics));
    // 5. The store, which reads the history.
    StorePorts ports = applicationPorts(monitor_, env_.layout, settings, env_.desktop.revealer.get());
    if (env_.adjustPorts) env_.adjustPorts(ports);
    store_ = OstrelStore::create(main, workers, std::move(ports), monitor_);
    // 6. The saved scan is read on a worker while the windows are made (a
    //    read the program began before anything else, or one begun now);
    //    the launch shows it.
    if (env_.savedScanRead) store_->prefetchSnapshot(std::move(env_.savedScanRead));
    else store_->prefetchSnapshot();

    bridge_ = std::make_unique<StoreBridge>(store_);
    context_ = std::make_unique<ViewContext>(ViewContext{*bridge_, env_.desktop, settings});
    actions_ = attachActions(*context_);
    connect(actions_->quit(), &QAction::triggered, this, &OstrelApp::quit);
    QCoreApplication::instance()->installEventFilter(this);
    appearance_ = std::make_unique<AppearanceManager>(env_.desktop.colorScheme.get(), env_.platformPalette);
    window_ = std::make_unique<MainWindow>(*context_, env_.screens);
    appearance_->addWindow(window_.get());
    connect(bridge_.get(), &StoreBridge::appearanceChanged, this,
            [this] { appearance_->setPreference(store_->appearance.get()); });
    connect(window_.get(), &MainWindow::settingsRequested, this, &OstrelApp::openSettings);
    window_->setSettingsAvailable(true);

    // The tray keeps the application reachable while the main window is
    // hidden; the application ends only when asked, or when the main window
    // closes with no tray to bring it back.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (trayAvailable()) {
        tray_ = new TrayIcon(*context_, env_.desktop.colorScheme.get(), env_.platformPalette, this);
        connect(tray_, &TrayIcon::openMainWindowRequested, this, &OstrelApp::openMainWindow);
        tray_->show();
        watchTray();
    }
    window_->setHideOnClose([this] { return tray_ && trayAvailable(); });
    connect(window_.get(), &MainWindow::closed, this, &OstrelApp::quit);

    // A change of live sampling made anywhere in the process starts or stops the monitor.
    settingsObserver_ = settings.addObserver([this](const std::string& key) {
        if (key == setting::liveSampling.key)
            QMetaObject::invokeMethod(this, [this] { if (launched_) applyLiveSampling(); }, Qt::QueuedConnection);
    });
}

OstrelApp::~OstrelApp() {
    QCoreApplication::instance()->removeEventFilter(this);
    env_.settings->removeObserver(settingsObserver_);
    delete settings_.data();
    delete tray_;
    // The window's views go before the bridge and the store they read.
    window_.reset();
}

void OstrelApp::launch() {
    if (launched_) return;
    launched_ = true;
    Settings& settings = *env_.settings;
    applyLiveSampling();
    automation_->start(store_);
    // Made while the worker still reads the saved scan; shown once it is applied.
    window_->rootView()->detail()->prepareScreen();
    paintUnseenWhileReading();
    // While the worker still reads, the formats the first picture shows are
    // made, one at a time: made after the read, they would delay the picture.
    for (size_t step = 0; store_->isReadingSnapshot() && prepareScreenFormat(step); ++step) {
    }
    store_->restoreSnapshot(settings.get(setting::scanOnLaunch));
    Analytics::client()->capture("app_launched", nonEmpty(appLaunchedProperties(settings)));
    if (env_.desktop.notifications) env_.desktop.notifications->requestPermission();
}

SettingsWindow* OstrelApp::settingsWindow() const { return settings_.data(); }

void OstrelApp::openSettings() {
    if (!settings_) {
        // A window of its own, kept over the main window by the window manager.
        settings_ = new SettingsWindow(*context_, env_.layout.existingScanRoots(), window_.get());
        settings_->setAttribute(Qt::WA_DeleteOnClose);
        appearance_->addWindow(settings_);
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

void OstrelApp::openMainWindow() {
    if (quitting_) return;
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool OstrelApp::trayAvailable() const {
    return env_.trayAvailable ? env_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void OstrelApp::watchTray() {
    // Qt tells nobody when the tray goes; a hidden window would be out of reach.
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        if (!quitting_ && !window_->isVisible() && !trayAvailable()) openMainWindow();
    });
    watch->start(2000);
}

void OstrelApp::quit() {
    if (quitting_) return;
    quitting_ = true;
    if (tray_) tray_->hide();
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    // The sheet does not come back for the run's last steps.
    QObject::disconnect(bridge_.get(), &StoreBridge::cleanupPhaseChanged, window_->rootView(), nullptr);
    // Stopped like the sheet's Stop button: the run ends before its next
    // item and its outcome is applied as usual, so the saved scan lists
    // nothing that is gone.
    if (store_->isCleanupWorking()) store_->stopCleanup();
    endWhenCleanupIsApplied();
}

bool OstrelApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // A window-modal message box is a sheet. Not popups: a menu would list it.
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
            !widget->actions().contains(actions_->quit()))
            widget->addAction(actions_->quit());
    }
    return QObject::eventFilter(watched, event);
}

void OstrelApp::endWhenCleanupIsApplied() {
    const std::optional<TaskHandle>& run = store_->cleanupTask.get();
    if (run && !run->isFinished()) {
        QTimer::singleShot(20, this, &OstrelApp::endWhenCleanupIsApplied);
        return;
    }
    if (env_.quit) env_.quit();
    // Not QCoreApplication::quit(): that first asks every window to close,
    // and gives up when one declines, as the main window does while a tray
    // exists and the cleanup sheet does while a run goes on.
    else QCoreApplication::exit(0);
}

void OstrelApp::paintUnseenWhileReading() {
    // No saved file: the read ends at once, and nothing would be gained.
    if (window_->isVisible() || !store_->hasPrefetchedSnapshot() || !savedScanIsThere(SnapshotStore::fileURL())) return;
    // Drawn into the window's own backing store, made now and not shown:
    // its memory (several megabytes, new to the process) is then ready
    // when the first paint comes.
    window_->winId();
    QBackingStore* store = window_->backingStore();
    if (!store) return;
    store->resize(window_->size());
    const QRegion all(QRect(QPoint(), window_->size()));
    store->beginPaint(all);
    window_->render(store->paintDevice(), QPoint(), all, QWidget::DrawChildren);
    store->endPaint();
    ++unseenPaints_;
}

void OstrelApp::applyLiveSampling() { monitor_->setSampling(env_.settings->get(setting::liveSampling)); }


void OstrelApp::tellStartProblems() const {
    const Settings& settings = *env_.settings;
    settings.get(setting::scanOnLaunch);  // reads the file, so that its state is known
    switch (settings.fileState()) {
    case Settings::FileState::unreadable:
        qWarning("Spanwell: the settings file %s cannot be read; settings changed now hold until Spanwell quits",
                 settings.filePath().c_str());
        break;
    case Settings::FileState::setAside:
        qWarning("Spanwell: the settings file %s was damaged; it was kept aside and the defaults are used",
                 settings.filePath().c_str());
        break;
    case Settings::FileState::missing:
    case Settings::FileState::loaded: break;
    }
}

}  // namespace spanwell
