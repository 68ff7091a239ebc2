#include "ShotStates.h"

#include <QHBoxLayout>

#include "BrowseShots.h"
#include "ShotFixture.h"
#include "app/Appearance.h"
#include "app/ComponentGallery.h"
#include "app/MainWindow.h"
#include "screens/cleanup/CleanupSheet.h"
#include <QToolButton>
#include <QVBoxLayout>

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

// The dashboard over a scan with two weeks of history.
void dashboard(OstrelStore& store) {
    scanned(store);
    store.history.set(ShotFixture::history(store.healthScore.get()));
}

// The cleanup sheet alone, as its window shows it, for a phase.
template <class Prepare>
std::unique_ptr<QWidget> sheet(CleanupPhase phase, Prepare prepare, ColorScheme scheme = ColorScheme::light) {
    auto window = std::make_unique<QWidget>();
    auto* fixture = new ShotFixture;
    fixture->setParent(window.get());
    OstrelStore& store = fixture->store();
    store.applyScan(ShotFixture::scannedComputer(), false);
    store.cleanupPhase.set(phase);
    prepare(store, *fixture);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeCleanupSheet(phase, fixture->context()));
    applyScheme(*window, scheme);
    return window;
}

// The rows a dashboard plan of caches, the Trash and unused apps stages.
void stagedPlan(OstrelStore& store, int64_t extraBytes) {
    store.pendingSummary.set({
        {"Application and browser caches", "~/.cache, ~/.npm/_cacache and 2 more", 6'280'000'000},
        {"Developer caches and derived data", "~/.gradle/caches", 1'130'000'000},
        {"Empty the Trash", "Removes what is already in the Trash for good", 1'240'000'000},
        {"Unused apps and their leftovers", "Inkscape, Krita, Audacity and Darktable", 888'000'000 + extraBytes},
    });
}

CleanupOutcome outcome(int64_t bytes, int64_t items) {
    CleanupOutcome done;
    done.bytesFreed = bytes;
    done.itemsRemoved = items;
    return done;
}

void finished(OstrelStore& store, ShotFixture& fixture, const CleanupOutcome& done, bool usedTrash,
              std::optional<int64_t> freed) {
    fixture.context().settings.set("useTrash", usedTrash);
    store.lastOutcome.set(done);
    store.finishedCleanup.set(FinishedCleanup{done, false, usedTrash});
    store.lastFreedOnDisk.set(freed);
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
        {"dashboard", "the dashboard over a scan, with the plan and the live figures",
         [] { return mainWindow(dashboard); }, mainSize},
        {"dashboard-narrow", "the dashboard in a window of the smallest width: its cards stacked",
         [] { return mainWindow(dashboard); }, QSize(1020, 1240)},
        {"dashboard-empty-plan", "the dashboard when the scan found nothing to reclaim",
         [] {
             return mainWindow([](OstrelStore& store) {
                 dashboard(store);
                 store.plan.set({});
                 store.selectedPlanItems.set({});
             });
         },
         mainSize},
        {"dashboard-nearly-full", "the dashboard of a volume with 4 % free",
         [] {
             return mainWindow([](OstrelStore& store) {
                 ScanResult scan = ShotFixture::scannedComputer();
                 scan.volume.free = 20'400'000'000;
                 scan.volumes = {scan.volume};
                 store.applyScan(std::move(scan), false);
                 store.history.set(ShotFixture::history(store.healthScore.get()));
             });
         },
         mainSize},
        {"dashboard-dark", "the dashboard in the dark palette",
         [] {
             return mainWindow(
                 [](OstrelStore& store) {
                     dashboard(store);
                     store.appearance.set(AppearancePreference::dark);
                 },
                 ColorScheme::dark);
         },
         mainSize},
        {"sheet-confirm", "the cleanup sheet asking to confirm, with the Trash",
         [] {
             return sheet(CleanupPhase::confirming, [](OstrelStore& store, ShotFixture& fixture) {
                 fixture.context().settings.set("useTrash", true);
                 stagedPlan(store, 0);
             });
         },
         {}},
        {"sheet-confirm-large", "the cleanup sheet deleting directly, more rows than fit",
         [] {
             return sheet(
                 CleanupPhase::confirming,
                 [](OstrelStore& store, ShotFixture& fixture) {
                     fixture.context().settings.set("useTrash", false);
                     std::vector<PendingSummaryRow> rows;
                     for (int i = 0; i < 14; ++i)
                         rows.push_back({"clip-" + std::to_string(i) + ".mkv",
                                         "~/Videos/Holidays/2019/Unsorted camera imports/" + std::to_string(i),
                                         1'200'000'000 - i * 31'000'000});
                     rows.push_back({"Local snapshots", "3 snapshots older than 24 h", 0});
                     store.pendingSummary.set(std::move(rows));
                 },
                 ColorScheme::dark);
         },
         {}},
        {"sheet-progress", "the cleanup sheet while the cleanup runs",
         [] {
             return sheet(CleanupPhase::running, [](OstrelStore& store, ShotFixture&) {
                 stagedPlan(store, 0);
                 store.cleanupStage.set("Removing ~/.cache/mozilla/firefox/cache2");
                 store.cleanupProgress.set(0.42);
             });
         },
         {}},
        {"sheet-summary-trash", "the summary of a cleanup to the Trash, measured",
         [] {
             return sheet(CleanupPhase::finished, [](OstrelStore& store, ShotFixture& fixture) {
                 finished(store, fixture, outcome(9'538'000'000, 214), true, 7'410'000'000);
             });
         },
         {}},
        {"sheet-summary-deleted", "the summary of a direct deletion before the measurement",
         [] {
             return sheet(
                 CleanupPhase::finished,
                 [](OstrelStore& store, ShotFixture& fixture) {
                     finished(store, fixture, outcome(7'410'000'000, 1'318), false, std::nullopt);
                 },
                 ColorScheme::dark);
         },
         {}},
        {"sheet-summary-failures", "the summary of a cleanup that could not remove 120 items",
         [] {
             auto shown = sheet(CleanupPhase::finished, [](OstrelStore& store, ShotFixture& fixture) {
                 CleanupOutcome done = outcome(2'113'000'000, 96);
                 done.needsAdministrator = true;
                 for (int i = 0; i < 120; ++i)
                     done.failures.push_back("~/.local/share/containers/storage/overlay/" + std::to_string(1000 + i) +
                                             "/diff/usr/lib/locale/C.utf8/LC_CTYPE");
                 finished(store, fixture, done, false, 1'902'000'000);
             });
             // The list opened.
             if (auto* toggle = shown->findChild<QToolButton*>()) toggle->click();
             return shown;
         },
         {}},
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
