#include "ShotStates.h"

#include <QHBoxLayout>

#include "BrowseShots.h"
#include "ShotFixture.h"
#include "app/Appearance.h"
#include "app/ComponentGallery.h"
#include "app/MainWindow.h"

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

// The shell's own states: the main window as the scan goes, and the components.
std::vector<ShotState> shellStates() {
    return {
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
    };
}

}  // namespace

const std::vector<ShotState>& shotStates() {
    static const std::vector<ShotState> states = [] {
        std::vector<ShotState> all = shellStates();
        for (ShotState& state : browseShotStates()) all.push_back(std::move(state));
        return all;
    }();
    return states;
}

}  // namespace spanwell::shots
