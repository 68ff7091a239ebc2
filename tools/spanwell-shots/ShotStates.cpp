#include "ShotStates.h"

#include <QHBoxLayout>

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

// The performance report over `days` days of hourly samples, or over `samples` of them.
auto report(int samples) {
    return [samples](OstrelStore& store) {
        scanned(store);
        std::vector<HistorySample> history = ShotFixture::hourlyHistory(30);
        history.erase(history.begin(), history.end() - std::min<size_t>(samples, history.size()));
        store.history.set(std::move(history));
        store.screen.set(Screen::report);
    };
}

VolumeInfo mounted(std::string path, std::string name, int64_t total, int64_t free, std::string format, bool internal) {
    VolumeInfo volume;
    volume.url = FileURL(std::move(path));
    volume.name = std::move(name);
    volume.total = total;
    volume.free = free;
    volume.format = std::move(format);
    volume.isInternal = internal;
    return volume;
}

// The storage health screen over a scan whose volume has `free` bytes free.
auto health(int64_t free) {
    return [free](OstrelStore& store) {
        ScanResult scan = ShotFixture::scannedComputer();
        scan.volume.free = free;
        scan.volumes = {scan.volume};
        scan.device = {"SN730 NVMe 512GB", 512'110'190'592, "NVMe", "PASSED", true, ""};
        store.applyScan(std::move(scan), false);
        store.screen.set(Screen::ssd);
    };
}

// The snapshots and volumes screen with several volumes, one of them nearly full.
void snapshotsAndVolumes(OstrelStore& store) {
    ScanResult scan = ShotFixture::scannedComputer();
    scan.volumes = {
        scan.volume,
        mounted("/home", "home", 1'000'200'000'000, 412'800'000'000, "ext4", true),
        mounted("/boot/efi", "EFI", 536'000'000, 502'000'000, "vfat", true),
        mounted("/media/robin/Archive", "Archive", 2'000'300'000'000, 96'400'000'000, "ext4", false),
        mounted("/media/robin/CAMERA", "CAMERA", 63'900'000'000, 41'200'000'000, "exfat", false),
    };
    scan.volumes[4].isReadOnly = true;
    store.applyScan(std::move(scan), false);
    store.screen.set(Screen::snapshots);
}

template <class Prepare>
auto dark(Prepare prepare) {
    return [prepare](OstrelStore& store) {
        prepare(store);
        store.appearance.set(AppearancePreference::dark);
    };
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
        {"report-empty", "the performance report without any sample", [] { return mainWindow(report(0)); },
         mainSize},
        {"report-empty-one", "the performance report with one sample", [] { return mainWindow(report(1)); },
         mainSize},
        {"report", "the performance report over 30 days of hourly samples",
         [] { return mainWindow(report(30 * 24)); }, mainSize},
        {"report-dark", "the performance report, in the dark palette",
         [] { return mainWindow(dark(report(30 * 24)), ColorScheme::dark); }, mainSize},
        {"report-empty-dark", "the performance report without samples, in the dark palette",
         [] { return mainWindow(dark(report(0)), ColorScheme::dark); }, mainSize},
        {"health", "the storage health screen with room to spare",
         [] { return mainWindow(health(141'300'000'000)); }, mainSize},
        {"health-nearly-full", "the storage health screen of a nearly full volume",
         [] { return mainWindow(health(31'700'000'000)); }, mainSize},
        {"health-narrow", "the storage health screen in a narrow window, nearly full",
         [] { return mainWindow(health(31'700'000'000)); }, QSize(1020, 840)},
        {"health-dark", "the storage health screen of a nearly full volume, in the dark palette",
         [] { return mainWindow(dark(health(31'700'000'000)), ColorScheme::dark); }, mainSize},
        {"snapshots-volumes", "the snapshots and volumes screen: no snapshots, several volumes, one nearly full",
         [] { return mainWindow(snapshotsAndVolumes); }, mainSize},
        {"snapshots-volumes-dark", "the snapshots and volumes screen, in the dark palette",
         [] { return mainWindow(dark(snapshotsAndVolumes), ColorScheme::dark); }, mainSize},
        {"components", "every shared component, in the light and the dark palette", components, {}},
    };
    return states;
}

}  // namespace spanwell::shots
