#include "ShotStates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "ShotFixture.h"
#include "app/Appearance.h"
#include "app/ComponentGallery.h"
#include "app/MainWindow.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/tray/MenuBarPanel.h"

namespace spanwell::shots {

namespace {

// Every shared component twice: in the light palette, then in the dark one.
std::unique_ptr<QWidget> components() {
    auto sheet = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(sheet.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto* gallery = new ComponentGallery(scheme);
        gallery->setFixedWidth(640);
        row->addWidget(gallery);
    }
    return sheet;
}

// The main window over a fixture store that `prepare` has put in a state.
template <class Prepare>
std::unique_ptr<QWidget> mainWindow(Prepare prepare, ColorScheme scheme = ColorScheme::light) {
    auto* fixture = new ShotFixture;
    prepare(fixture->store());
    auto window = std::make_unique<MainWindow>(fixture->context(), fixture->screens());
    fixture->setParent(window.get());  // goes after the views that read it
    applyScheme(*window, scheme);
    return window;
}

ScanProgress walking(double fraction) {
    ScanProgress progress;
    progress.stage = "Walking the filesystem";
    progress.currentPath = "~/Projects/spanwell/build/src/app";
    progress.directoriesVisited = 48'213;
    progress.bytesMeasured = 96'400'000'000;
    progress.fraction = fraction;
    return progress;
}

void scanned(OstrelStore& store) {
    store.applyScan(ShotFixture::scannedComputer(), false);
    store.duplicates.set(ShotFixture::duplicateGroups());
}

// One reading of a busy afternoon.
SystemSample liveSample() {
    SystemSample sample = SystemSample::zero();
    sample.memoryPressure = 64;
    sample.swapUsed = 1'900'000'000;
    sample.swapTotal = 8'000'000'000;
    sample.physicalMemory = 16'000'000'000;
    sample.cpuUsage = 23;
    sample.readRate = 48'300'000;
    sample.writeRate = 12'700'000;
    return sample;
}

// The tray panel as it pops up (a hairline frame round it), in the light and
// then the dark palette, over a fixture store that `prepare` has put in a state.
template <class Prepare>
std::unique_ptr<QWidget> panels(Prepare prepare) {
    auto sheet = std::make_unique<QWidget>();
    auto* fixture = new ShotFixture;
    prepare(*fixture);
    auto* row = new QHBoxLayout(sheet.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto* backdrop = new QWidget;
        applyScheme(*backdrop, scheme);
        backdrop->setAutoFillBackground(true);
        auto* around = new QVBoxLayout(backdrop);
        around->setContentsMargins(24, 24, 24, 24);
        // A hairline round the panel, as a popup has.
        auto* frame = new QWidget;
        QPalette hairline = palette(scheme);
        hairline.setColor(QPalette::Window, themeColors(scheme).separator);
        frame->setPalette(hairline);
        frame->setAutoFillBackground(true);
        auto* framed = new QVBoxLayout(frame);
        framed->setContentsMargins(1, 1, 1, 1);
        auto* panel = new MenuBarPanel(fixture->context());
        applyScheme(*panel, scheme);
        panel->setSampleSource(liveSample);
        framed->addWidget(panel);
        around->addWidget(frame, 0, Qt::AlignTop);
        row->addWidget(backdrop);
    }
    fixture->setParent(sheet.get());  // goes after the views that read it
    return sheet;
}

// The settings window over a fixture store, on one tab.
std::unique_ptr<SettingsWindow> settingsWindow(ShotFixture* fixture, int tab, ColorScheme scheme) {
    auto window = std::make_unique<SettingsWindow>(fixture->context(), std::vector<std::string>{});
    window->tabs()->setCurrentIndex(tab);
    applyScheme(*window, scheme);
    return window;
}

std::unique_ptr<QWidget> settings(int tab, void (*prepare)(ShotFixture&) = nullptr) {
    auto* fixture = new ShotFixture;
    if (prepare) prepare(*fixture);
    auto window = settingsWindow(fixture, tab, ColorScheme::light);
    fixture->setParent(window.get());
    return window;
}

// The four tabs in the dark palette, two by two.
std::unique_ptr<QWidget> darkSettings() {
    auto sheet = std::make_unique<QWidget>();
    auto* fixture = new ShotFixture;
    scanned(fixture->store());
    fixture->store().appearance.set(AppearancePreference::dark);
    fixture->context().settings.set("autoClean", true);
    fixture->context().settings.set("excludedPaths", std::vector<std::string>{"/home/robin/Videos"});
    auto* grid = new QGridLayout(sheet.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int tab = 0; tab < 4; ++tab) {
        auto window = settingsWindow(fixture, tab, ColorScheme::dark);
        window->setWindowFlags(Qt::Widget);
        grid->addWidget(window.release(), tab / 2, tab % 2);
    }
    fixture->setParent(sheet.get());  // goes after the views that read it
    return sheet;
}

// The General tab scrolled to its end, once it is laid out.
std::unique_ptr<QWidget> generalFacts() {
    auto window = settings(0, [](ShotFixture& fixture) { scanned(fixture.store()); });
    auto* scroll = static_cast<SettingsWindow*>(window.get())->general()->findChild<QScrollArea*>();
    QTimer::singleShot(0, scroll, [scroll] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); });
    return window;
}

void automationOn(ShotFixture& fixture) { fixture.context().settings.set("autoClean", true); }

void someExclusions(ShotFixture& fixture) {
    fixture.context().settings.set("excludedPaths",
                                   std::vector<std::string>{"/home/robin/.local/share/Steam", "/home/robin/Videos",
                                                            "/home/robin/VirtualBox VMs", "/srv/backups"});
}

}  // namespace

const std::vector<ShotState>& shotStates() {
    static const std::vector<ShotState> states = {
        {"main-idle", "the main window before any scan", [] { return mainWindow([](OstrelStore&) {}); }, mainSize},
        {"main-running", "the first scan running, its tree partly shown",
         [] {
             return mainWindow([](OstrelStore& store) {
                 ScanResult partial = ScanResult::empty();
                 partial.volume = ShotFixture::scannedComputer().volume;
                 partial.tree = ShotFixture::partialTree();
                 store.scan.set(std::move(partial));
                 store.hasScanned.set(true);
                 store.scanState.set(ScanState::running(walking(0.42)));
             });
         },
         mainSize},
        {"main-refreshing", "the restored scan being refreshed at launch",
         [] {
             return mainWindow([](OstrelStore& store) {
                 ScanResult restored = ShotFixture::scannedComputer();
                 restored.scannedAt = Date::now().adding(-3 * 3600.0 - 60);
                 store.applyScan(std::move(restored), true);
                 ScanProgress progress;
                 progress.stage = "Checking for changes";
                 progress.directoriesVisited = 1'204;
                 progress.fraction = 0.12;
                 store.scanState.set(ScanState::running(progress));
             });
         },
         mainSize},
        {"main-failed", "the first scan failed",
         [] {
             return mainWindow([](OstrelStore& store) {
                 store.scanState.set(ScanState::failed(
                     "The scan ran out of memory after 1,200,000 folders.",
                     "Exclude the largest folders in Settings \u2192 Exclusions and scan again. Build output and "
                     "package cache folders are usually the cause."));
             });
         },
         mainSize},
        {"main-cancelled", "the first scan was stopped",
         [] { return mainWindow([](OstrelStore& store) { store.scanState.set(ScanState::cancelled()); }); },
         mainSize},
        {"main-scanned", "a scan on show, with badges", [] { return mainWindow(scanned); }, mainSize},
        {"main-dark", "a scan on show, in the dark palette, on another screen",
         [] {
             return mainWindow(
                 [](OstrelStore& store) {
                     scanned(store);
                     store.appearance.set(AppearancePreference::dark);
                     store.screen.set(Screen::largeFiles);
                 },
                 ColorScheme::dark);
         },
         mainSize},
        {"components", "every shared component, in the light and the dark palette", components, {}},
        {"panel-empty", "the tray panel before any scan, light and dark",
         [] { return panels([](ShotFixture&) {}); }, {}},
        {"panel-scanned", "the tray panel over a scan, light and dark",
         [] {
             return panels([](ShotFixture& fixture) {
                 scanned(fixture.store());
                 // Two plan items approved, so that the cleanup row carries its figure.
                 std::unordered_set<UUID> chosen;
                 for (const PlanItem& item : fixture.store().plan.get())
                     if (chosen.size() < 2) chosen.insert(item.id);
                 fixture.store().selectedPlanItems.set(chosen);
             });
         },
         {}},
        {"panel-scanning", "the tray panel while a scan runs, light and dark",
         [] {
             return panels([](ShotFixture& fixture) {
                 scanned(fixture.store());
                 fixture.store().scanState.set(ScanState::running(walking(0.42)));
             });
         },
         {}},
        {"panel-nearly-full", "the tray panel with under 10 % free, memory hidden, light and dark",
         [] {
             return panels([](ShotFixture& fixture) {
                 ScanResult full = ShotFixture::scannedComputer();
                 full.volume.free = 31'200'000'000;
                 fixture.store().applyScan(std::move(full), false);
                 fixture.context().settings.set("menuBarMemory", false);
             });
         },
         {}},
        {"settings-general", "the settings window, General tab, over a scan",
         [] { return settings(0, [](ShotFixture& fixture) { scanned(fixture.store()); }); }, {}},
        {"settings-general-end", "the settings window, General tab, scrolled to its last section", generalFacts, {}},
        {"settings-automation", "the settings window, Automation tab, automatic cleaning on",
         [] { return settings(1, automationOn); }, {}},
        {"settings-menubar", "the settings window, tray tab", [] { return settings(2); }, {}},
        {"settings-exclusions", "the settings window, Exclusions tab, four folders",
         [] { return settings(3, someExclusions); }, {}},
        {"settings-exclusions-empty", "the settings window, Exclusions tab, nothing excluded",
         [] { return settings(3); }, {}},
        {"settings-dark", "the four settings tabs in the dark palette", darkSettings, {}},
    };
    return states;
}

}  // namespace spanwell::shots
