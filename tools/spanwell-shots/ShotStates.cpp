/*
 * Defines every named picture state of the shell. Each ShotState pairs a name and a description
 * with a factory that builds the widget to photograph, plus the size to give it, or an empty size.
 * Most factories create a ShotFixture, let a prepare function put its store or the whole fixture
 * into a state, build the view over the fixture's context, and only then make the fixture a child
 * of the returned widget. The prepare helpers build on each other: scanned sits under dashboard,
 * report and withDuplicates, and inDark and dark wrap any of them. shotStates joins these states
 * with the browse states once and keeps the list for the run.
 */
#include "ShotStates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolTip>
#include <QHBoxLayout>
#include <optional>
#include <unordered_set>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "BrowseShots.h"
#include "ComponentGallery.h"
#include "ShotFixture.h"
#include "app/style/Appearance.h"
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SidebarView.h"
#include "app/components/ActionButton.h"
#include "app/sheet/CleanupSheet.h"
#include "model/UserSettings.h"
#include <QToolButton>
#include <QVBoxLayout>
#include "platform/Paths.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/tray/MenuBarPanel.h"

namespace spanwell::shots {

namespace {

// Every shared component twice: in the light palette, then in the dark one.
std::unique_ptr<QWidget> components() {
    // Places two 640-wide galleries, light on the left and dark on the right, with no margins or
    // spacing, so the sheet is 1280 wide and its halves meet edge to edge.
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
    // The store is prepared before the window exists, so the views are built over data already in
    // its state. Qt deletes a widget's children in the order they were added, so reparenting the
    // fixture only after the window has built its views makes it the last to go.
    auto* fixture = new ShotFixture;
    prepare(fixture->store());
    auto window = std::make_unique<MainWindow>(fixture->context(), fixture->screens());
    fixture->setParent(window.get());  // goes after the views that read it
    // The scheme goes to the whole window once the views are built.
    applyScheme(*window, scheme);
    return window;
}

// The folder count and bytes shown here equal partialTree's root figure of 96.4 GB. The
// main-running and panel-scanning states both use it at 0.42.
ScanProgress walking(double fraction) {
    ScanProgress progress;
    progress.stage = "Walking the filesystem";
    progress.currentPath = "~/Projects/spanwell/build/src/app";
    progress.directoriesVisited = 48'213;
    progress.bytesMeasured = 96'400'000'000;
    progress.fraction = fraction;
    return progress;
}

// Most states start from here. It applies the full sample scan with the false flag
// (main-refreshing passes true for a restored scan) and sets the 12 sample duplicate groups.
void scanned(OstrelStore& store) {
    store.applyScan(ShotFixture::scannedComputer(), false);
    store.duplicates.set(ShotFixture::duplicateGroups());
}

// The dashboard over a scan with two weeks of history.
void dashboard(OstrelStore& store) {
    scanned(store);
    // healthScore is read after scanned has applied the scan, so the two weeks of history end at
    // the score derived from that scan.
    store.history.set(ShotFixture::history(store.healthScore.get()));
}
// The performance report over `days` days of hourly samples, or over `samples` of them.
auto report(int samples) {
    // Starts from the same 720-sample month every time and erases all but the newest samples.
    // report(0) leaves none, report(1) keeps only the last hour, and 720 keeps the whole month; a
    // count above 720 keeps all. Shorter reports are therefore the tail of the long one.
    return [samples](OstrelStore& store) {
        scanned(store);
        std::vector<HistorySample> history = ShotFixture::hourlyHistory(30);
        history.erase(history.begin(), history.end() - std::min<size_t>(samples, history.size()));
        store.history.set(std::move(history));
        store.screen.set(Screen::report);
    };
}
// One reading of a busy afternoon.
SystemSample liveSample() {
    // Serves as the panel's sample source: 1.9 of 8 GB of swap in use, 64 % memory pressure, 23 %
    // CPU, 48.3 MB/s read and 12.7 MB/s written. Every other field stays at zero.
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
    // One fixture feeds both panels, so both halves show the same state. prepare receives the
    // whole fixture, so it can change settings as well as the store.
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
        // The frame paints the scheme's separator colour as its window background and keeps a 1 px
        // margin, so only a one-pixel ring of it shows round the panel.
        QPalette hairline = palette(scheme);
        hairline.setColor(QPalette::Window, themeColors(scheme).separator);
        frame->setPalette(hairline);
        frame->setAutoFillBackground(true);
        auto* framed = new QVBoxLayout(frame);
        framed->setContentsMargins(1, 1, 1, 1);
        auto* panel = new MenuBarPanel(fixture->context());
        applyScheme(*panel, scheme);
        // Both panels take their figures from the same liveSample function.
        panel->setSampleSource(liveSample);
        framed->addWidget(panel);
        // AlignTop keeps the panel at its own height at the top of the backdrop, even when a
        // taller half stretches the row.
        around->addWidget(frame, 0, Qt::AlignTop);
        row->addWidget(backdrop);
    }
    fixture->setParent(sheet.get());  // goes after the views that read it
    return sheet;
}

// The settings window over a fixture store, on one tab.
std::unique_ptr<SettingsWindow> settingsWindow(ShotFixture* fixture, int tab, ColorScheme scheme) {
    // The window is built with an empty list. The waiting jobs run right after construction,
    // before the tab is chosen and the scheme applied, so the first picture already shows the
    // answer.
    auto window = std::make_unique<SettingsWindow>(fixture->context(), std::vector<std::string>{});
    fixture->runWaitingJobs();  // the access row's answer
    window->tabs()->setCurrentIndex(tab);
    applyScheme(*window, scheme);
    return window;
}

// prepare is an optional plain function. When given, it sees the fixture before the window is
// built. Every window made here is light.
std::unique_ptr<QWidget> settings(int tab, void (*prepare)(ShotFixture&) = nullptr) {
    auto* fixture = new ShotFixture;
    if (prepare) prepare(*fixture);
    auto window = settingsWindow(fixture, tab, ColorScheme::light);
    fixture->setParent(window.get());
    return window;
}

// The four tabs in the dark palette, two by two.
std::unique_ptr<QWidget> darkSettings() {
    // One fixture feeds all four windows, and its state is set once before any window is built: a
    // scan, dark appearance, automatic cleaning on and one excluded folder.
    auto sheet = std::make_unique<QWidget>();
    auto* fixture = new ShotFixture;
    scanned(fixture->store());
    fixture->store().appearance.set(AppearancePreference::dark);
    fixture->context().settings.put(setting::autoClean, true);
    fixture->context().settings.put(setting::excludedPaths, std::vector<std::string>{"/home/robin/Videos"});
    auto* grid = new QGridLayout(sheet.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // tab / 2 and tab % 2 place tabs 0 to 3 at (0,0), (0,1), (1,0) and (1,1). The Qt::Widget flag
    // turns each top-level settings window into a plain child, and release hands it to the grid,
    // which parents it to the sheet.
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
    // The zero-delay timer fires once the event loop runs, after the window is shown and laid out,
    // when the scroll bar's maximum is known. scroll is the timer's context object, so the call is
    // dropped if the scroll area is deleted first.
    auto window = settings(0, [](ShotFixture& fixture) { scanned(fixture.store()); });
    auto* scroll = static_cast<SettingsWindow*>(window.get())->general()->findChild<QScrollArea*>();
    QTimer::singleShot(0, scroll, [scroll] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); });
    return window;
}

void automationOn(ShotFixture& fixture) { fixture.context().settings.put(setting::autoClean, true); }

// Four exclusions, the last of them outside the home folder, to fill the Exclusions tab's list.
void someExclusions(ShotFixture& fixture) {
    fixture.context().settings.put(setting::excludedPaths,
                                   std::vector<std::string>{"/home/robin/.local/share/Steam", "/home/robin/Videos",
                                                            "/home/robin/VirtualBox VMs", "/srv/backups"});
}


// Fills the fields passed in; every other VolumeInfo field keeps its default.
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
    // Only the main volume's free space changes, and volumes is reset to that single volume so the
    // two agree. 141.3 GB free of 511.9 GB is about 28 %, and 31.7 GB is about 6 %.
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
    // Lists the main volume plus four more. The fifth volume, at index 4, is the only one marked
    // read-only. The Archive volume has 96.4 of 2,000.3 GB free, under 5 %, which makes it the
    // nearly full one.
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
auto inDark(Prepare prepare) {
    // Returns a new prepare in which the wrapped one runs first and dark appearance is set last,
    // so nothing in prepare can undo it. The caller still passes ColorScheme::dark to mainWindow
    // for the palette. Unlike dark below, this returns a prepare rather than a factory.
    return [prepare](OstrelStore& store) {
        prepare(store);
        store.appearance.set(AppearancePreference::dark);
    };
}


// The main window over a scan with its Scan menu open, in `scheme` (the
// application's palette, as the running application sets it), as one
// picture: the menu is a window of its own.
std::unique_ptr<QWidget> openScanMenu(ColorScheme scheme) {
    // The application and tooltip palettes are saved first and restored at the end, because
    // applyToApplication changes them for the whole process, and every later state would otherwise
    // be drawn in this scheme.
    const QPalette application = QApplication::palette();
    const QPalette tips = QToolTip::palette();
    applyToApplication(scheme);
    auto window = mainWindow(
        [scheme](OstrelStore& store) {
            scanned(store);
            if (scheme == ColorScheme::dark) store.appearance.set(AppearancePreference::dark);
        },
        scheme);
    auto* main = static_cast<MainWindow*>(window.get());
    // With this attribute the window can be shown, laid out and given its menus without appearing
    // on the screen.
    main->setAttribute(Qt::WA_DontShowOnScreen);
    main->resize(mainSize);
    main->show();
    // Pending events are processed twice before the menu is touched and once after it is opened,
    // so that the grabs see a laid-out window and an open menu.
    QApplication::processEvents();
    QApplication::processEvents();
    // Takes the menu bar's second action; at() needs at least two actions in the bar.
    QAction* scan = main->menuBar()->actions().at(1);
    main->menuBar()->setActiveAction(scan);
    QApplication::processEvents();
    QPixmap picture = main->grab();
    // The menu is a window of its own, so main->grab() leaves it out. Its own grab is painted onto
    // the picture at its global position mapped into the window. If the menu did not open, the
    // picture is the window alone.
    if (QMenu* menu = scan->menu(); menu && menu->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(main->mapFromGlobal(menu->pos()), menu->grab());
        menu->close();
    }
    // Only the pixmap survives in the label; the window is destroyed along with its unique_ptr
    // when the function returns, so the picture no longer follows the layout.
    main->hide();
    QApplication::setPalette(application);
    QToolTip::setPalette(tips);
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    return label;
}

// `window` with the keyboard's focus on what `focused` picks, once it shows.
template <class Pick>
std::unique_ptr<QWidget> withFocus(std::unique_ptr<QWidget> window, Pick focused) {
    // The zero-delay timer runs once the loop starts, after the window is shown. The window is
    // activated first so that focus can land in it. TabFocusReason gives focus as the Tab key
    // would, so keyboard focus indicators are drawn. A picker that returns null leaves focus
    // alone, and nothing runs if the window is gone.
    QWidget* shown = window.get();
    QTimer::singleShot(0, shown, [shown, focused] {
        QApplication::setActiveWindow(shown);
        if (QWidget* target = focused(shown)) target->setFocus(Qt::TabFocusReason);
    });
    return window;
}

// The main window over a scan with the keyboard on the header's Rescan, or on the sidebar's screens.
std::unique_ptr<QWidget> mainFocused(ColorScheme scheme, bool onRescan) {
    // The prepare matches main-scanned, or main-dark's dark appearance, but it stays on the
    // default screen. The picker chooses either the detail's Rescan button or the sidebar's list.
    auto prepare = [scheme](OstrelStore& store) {
        scanned(store);
        if (scheme == ColorScheme::dark) store.appearance.set(AppearancePreference::dark);
    };
    return withFocus(mainWindow(prepare, scheme),
                     [onRescan](QWidget* window) -> QWidget* {
                         RootView* root = static_cast<MainWindow*>(window)->rootView();
                         if (onRescan) return root->detail()->rescanButton();
                         return root->sidebar()->list();
                     });
}

// The settings window's General tab with the keyboard on the theme's second choice.
std::unique_ptr<QWidget> settingsFocused(ColorScheme scheme) {
    // value(1) is the second button of the theme group. QList::value returns null when there is no
    // such button, and withFocus then leaves focus alone.
    auto* fixture = new ShotFixture;
    scanned(fixture->store());
    auto window = settingsWindow(fixture, 0, scheme);
    fixture->setParent(window.get());
    return withFocus(std::move(window), [](QWidget* window) -> QWidget* {
        return static_cast<SettingsWindow*>(window)->general()->themeGroup()->buttons().value(1);
    });
}

// The large files of a well-used home: several kinds, folders and ages
// (two left alone for more than a year), two of them ticked.
void largeFilesShown(OstrelStore& store) {
    // Nine named files of several kinds, aged 190 to 900 days, come first, and the 23 sample clips
    // follow, 32 files in all. The two ticked URLs are built from the same home string as the
    // files, so each matches one file exactly.
    ScanResult scan = ShotFixture::scannedComputer();
    const Date at = scan.scannedAt;
    const std::string home = "/home/robin/";
    auto file = [&](const std::string& path, int64_t bytes, int days, const char* kind) {
        return LargeFile{FileURL(home + path), bytes, at.adding(-86'400.0 * days), kind};
    };
    std::vector<LargeFile> files = {
        file("VMs/windows-11.qcow2", 24'600'000'000, 215, "QCOW2"),
        file("Backups/photos-2023.tar.zst", 12'900'000'000, 340, "ZST"),
        file("Videos/family-trip-2023.mkv", 8'400'000'000, 610, "Video"),
        file("Downloads/ubuntu-24.04-desktop-amd64.iso", 6'100'000'000, 420, "Disk image"),
        file(".android/avd/Pixel_8.avd/userdata-qemu.img", 5'800'000'000, 270, "Disk image"),
        file("Projects/ml/data/train.parquet", 3'200'000'000, 240, "PARQUET"),
        file("Videos/screen-recording-2024-05-02.webm", 2'300'000'000, 190, "WEBM"),
        file("Music/Recordings/podcast-raw-ep41.wav", 1'900'000'000, 395, "WAV"),
        file("Downloads/node-v18-docs.zip", 420'000'000, 900, "ZIP"),
    };
    // The clips are moved onto the end of the list, and the list then replaces the scan's own.
    for (LargeFile& clip : scan.largeFiles) files.push_back(std::move(clip));
    scan.largeFiles = std::move(files);
    store.applyScan(std::move(scan), false);
    store.selectedLargeFiles.set({FileURL(home + "Videos/family-trip-2023.mkv"),
                                  FileURL(home + "Downloads/node-v18-docs.zip")});
    store.screen.set(Screen::largeFiles);
}

// The cleanable locations of a developer's home: safe ones ticked by the
// scan, some that cost a rebuild or a download.
void temporaryShown(OstrelStore& store) {
    ScanResult scan = ShotFixture::scannedComputer();
    // Each item starts with an empty URL list, which is then filled from its paths. Two of the
    // seven items carry two paths each.
    auto item = [](const char* name, std::vector<std::string> paths, int64_t bytes, const char* cost) {
        TempItem made{name, {}, bytes, cost};
        for (std::string& path : paths) made.urls.push_back(FileURL(std::move(path)));
        return made;
    };
    // Each item's last field is its cost text: either the "Safe" label or what cleaning it costs.
    scan.temporaryItems = {
        item("Docker images and volumes", {"/var/lib/docker"}, 18'700'000'000, "Re-pulls images"),
        item("npm, yarn and pnpm caches", {"/home/robin/.npm/_cacache", "/home/robin/.cache/yarn"}, 3'410'000'000,
             "Safe"),
        item("Application caches", {"/home/robin/.cache"}, 2'870'000'000, "Safe"),
        item("Browser caches", {"/home/robin/.cache/mozilla/firefox"}, 1'460'000'000, "Safe"),
        item("Gradle and Maven caches", {"/home/robin/.gradle/caches", "/home/robin/.m2/repository"},
             1'130'000'000, "Re-downloads dependencies"),
        item("User logs", {"/home/robin/.local/state/log"}, 318'000'000, "Safe"),
        item("Quick Look thumbnails", {"/home/robin/.cache/thumbnails"}, 212'000'000, "Safe"),
    };
    store.applyScan(std::move(scan), false);
    store.screen.set(Screen::temporary);
}

// Applications of every kind: unused and recent, with and without agents,
// versions and support files; one ticked. And the login items beside them.
void withApps(OstrelStore& store) {
    // The base scan comes first. Its apps and login items are then replaced in place through
    // scan.modify, and every date counts back from the scan's time. monthsAgo uses 30.5-day
    // months, so 14 months is 427 days. std::nullopt marks the two apps with no last opening, and
    // an empty string gives an app no version.
    scanned(store);
    const Date now = store.scan->scannedAt;
    const auto monthsAgo = [&now](int months) { return now.adding(-86'400.0 * 30.5 * months); };
    struct Listed {
        const char* name;
        const char* version;
        int64_t bytes, support;
        std::optional<Date> opened;
        int64_t agents;
    };
    const Listed listed[] = {
        {"Blender", "4.1.1", 1'240'000'000, 310'000'000, monthsAgo(0), 0},
        {"Krita", "5.2.2", 412'000'000, 96'000'000, monthsAgo(14), 0},
        {"Zoom", "", 388'000'000, 640'000'000, monthsAgo(7), 2},
        {"Inkscape", "1.3", 214'000'000, 18'000'000, std::nullopt, 0},
        {"Audacity", "3.4.2", 96'000'000, 4'000'000, monthsAgo(5), 0},
        {"Signal", "7.2.0", 402'000'000, 1'120'000'000, monthsAgo(1), 1},
        {"Darktable", "4.6.1", 168'000'000, 210'000'000, monthsAgo(26), 0},
        {"Obsidian", "1.5.12", 254'000'000, 42'000'000, monthsAgo(9), 0},
        {"Kdenlive", "", 310'000'000, 0, std::nullopt, 0},
    };
    std::vector<InstalledApp> apps;
    for (const Listed& l : listed) {
        InstalledApp app;
        app.url = FileURL(std::string("/home/robin/Applications/") + l.name + ".AppImage");
        app.name = l.name;
        app.version = l.version;
        app.bytes = l.bytes;
        app.supportBytes = l.support;
        app.lastOpened = l.opened;
        app.backgroundAgents = l.agents;
        apps.push_back(std::move(app));
    }
    // Autostart entries as the system lists them: by file name, most with a name of their own.
    const std::vector<LoginItem> logins = {
        {"org.gnome.SettingsDaemon.Wacom.desktop",
         FileURL("/etc/xdg/autostart/org.gnome.SettingsDaemon.Wacom.desktop"), true, false, true,
         "GNOME Settings Daemon's wacom plugin"},
        {"signal-desktop.desktop", FileURL("/home/robin/.config/autostart/signal-desktop.desktop"), true, true, true,
         "Signal"},
        {"tracker-miner-fs-3.desktop", FileURL("/etc/xdg/autostart/tracker-miner-fs-3.desktop"), true, false, true,
         "Tracker File System Miner"},
        {"zoom-tray.desktop", FileURL("/home/robin/.config/autostart/zoom-tray.desktop"), true, true, false},
        {"zoom-updater.desktop", FileURL("/home/robin/.config/autostart/zoom-updater.desktop"), true, true, true,
         "Zoom Updater"},
    };
    // The fourth login entry is the only one built without a display name.
    store.scan.modify([&](ScanResult& scan) {
        scan.apps = apps;
        scan.loginItems = logins;
    });
    // The third and fourth apps in the list are ticked, by their URLs.
    store.selectedApps.set({apps[2].url, apps[3].url});
    store.screen.set(Screen::apps);
}

// Groups of copies as a search over a home folder finds them.
std::vector<DuplicateGroup> foundDuplicates() {
    // The paths are built under the running user's home from homeDirectory(). Each id is the same
    // fixed prefix followed by the serial 1 to 6. Copy dates count back from a fixed Unix time by
    // 35 days per copy and 9 per group: group 1's first copy is 9 days back and its second 44.
    // Only the copy in the first folder carries the true flag.
    const std::string home = homeDirectory();
    struct Found {
        const char* name;
        int64_t bytes;
        std::vector<const char*> folders;  // the keeper's first
    };
    const Found found[] = {
        {"Ubuntu 24.04 LTS.iso", 6'114'656'256, {"Downloads", "Downloads/old"}},
        {"wedding-highlights.mp4", 1'840'000'000, {"Videos/2023", "Desktop", "Downloads"}},
        {"DSC_4410.NEF", 48'200'000, {"Pictures/2024/Iceland", "Pictures/Import"}},
        {"thesis-final-v3.pdf", 28'400'000, {"Documents/University", "Downloads", "Desktop/old stuff"}},
        {"Field Recording 12.wav", 96'100'000, {"Music/Recordings", "Documents/Audio backup"}},
        {"backup-2023-11.tar.zst", 2'310'000'000, {"Documents/Backups", "Downloads"}},
    };
    std::vector<DuplicateGroup> groups;
    int serial = 0;
    for (const Found& f : found) {
        DuplicateGroup group;
        group.id = std::string("9f2c4e") + std::to_string(++serial);
        group.name = f.name;
        group.eachBytes = f.bytes;
        for (size_t i = 0; i < f.folders.size(); ++i)
            group.copies.push_back({FileURL(home + "/" + f.folders[i] + "/" + f.name),
                                    Date::fromUnix(1'716'000'000.0 - 86'400.0 * (35 * i + 9 * serial)), i == 0});
        groups.push_back(std::move(group));
    }
    return groups;
}

void withDuplicates(OstrelStore& store) {
    scanned(store);
    const std::vector<DuplicateGroup> groups = foundDuplicates();
    store.duplicates.set(groups);
    // Every group starts expanded; the third is then removed from the set, so the picture shows
    // one closed group among the open ones.
    std::unordered_set<std::string> expanded;
    for (const DuplicateGroup& group : groups) expanded.insert(group.id);
    expanded.erase(groups[2].id);  // one closed by the user
    store.expandedDuplicateGroups.set(expanded);
    store.screen.set(Screen::duplicates);
}

// A running duplicate search is laid over the finished groups from withDuplicates, at 64 % and
// with no bytes measured.
void searchingDuplicates(OstrelStore& store) {
    withDuplicates(store);
    ScanProgress progress;
    progress.stage = "Hashing";
    progress.currentPath = "~/Pictures/2024/Iceland/DSC_4410.NEF";
    progress.directoriesVisited = 18'420;
    progress.fraction = 0.64;
    store.duplicateState.set(ScanState::running(progress));
}

void noDuplicates(OstrelStore& store) {
    scanned(store);
    // The explicit empty list replaces the 12 groups that scanned set.
    store.duplicates.set({});
    store.screen.set(Screen::duplicates);
}

// Unlike inDark, this returns a whole factory that builds the main window in the dark scheme, with
// dark appearance set after prepare. The state table uses it directly as a factory.
template <class Prepare>
auto dark(Prepare prepare) {
    return [prepare] {
        return mainWindow(
            [prepare](OstrelStore& store) {
                prepare(store);
                store.appearance.set(AppearancePreference::dark);
            },
            ColorScheme::dark);
    };
}

// The cleanup sheet alone, as its window shows it, for a phase.
template <class Prepare>
std::unique_ptr<QWidget> sheet(CleanupPhase phase, Prepare prepare, ColorScheme scheme = ColorScheme::light) {
    // The fixture becomes the window's child first. The scan and the phase are set before prepare
    // runs, so prepare can rely on a scanned store and overwrite that phase's data. The sheet is
    // made for the given phase and fills the window without margins.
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
    // extraBytes adds only to the apps row, and every caller here passes 0. The four summary rows
    // come with four staged actions.
    store.pendingSummary.set({
        {"Application and browser caches", "~/.cache, ~/.npm/_cacache and 2 more", 6'280'000'000},
        {"Developer caches and derived data", "~/.gradle/caches", 1'130'000'000},
        {"Empty the Trash", "Removes what is already in the Trash for good", 1'240'000'000},
        {"Unused apps and their leftovers", "Inkscape, Krita, Audacity and Darktable", 888'000'000 + extraBytes},
    });
    // The caches and the Trash are emptied in place, the applications taken away whole.
    const std::string home = "/home/alex";
    store.stagedActions.set({
        PlanAction::deleteContents({FileURL(home + "/.cache"), FileURL(home + "/.npm/_cacache")}),
        PlanAction::deleteContents({FileURL(home + "/.gradle/caches")}),
        PlanAction::deleteContents({FileURL(home + "/.local/share/Trash/files")}),
        PlanAction::trash({FileURL(home + "/Applications/Inkscape.AppImage")}),
    });
}

// `trashed` of the `items` (taking `trashedBytes`) went to the Trash, the rest were deleted.
CleanupOutcome outcome(int64_t bytes, int64_t items, int64_t trashed = 0, int64_t trashedBytes = 0) {
    // With the defaults, trashed is 0, so every removed item counts as deleted.
    CleanupOutcome done;
    done.bytesFreed = bytes;
    done.itemsRemoved = items;
    done.itemsTrashed = trashed;
    done.bytesTrashed = trashedBytes;
    return done;
}

// A nullopt for freed stands for a figure not yet measured, which the "before the measurement"
// states use; 0 or a value is a measured result. useTrash goes into the settings as well as into
// FinishedCleanup, so the two agree.
void finished(OstrelStore& store, ShotFixture& fixture, const CleanupOutcome& done, bool usedTrash,
              std::optional<int64_t> freed) {
    fixture.context().settings.put(setting::useTrash, usedTrash);
    store.lastOutcome.set(done);
    store.finishedCleanup.set(FinishedCleanup{done, false, usedTrash});
    store.lastFreedOnDisk.set(freed);
}

// The shell's own states: the main window as the scan goes, and the components.
std::vector<ShotState> shellStates() {
    // Each entry is a name, a description, a factory and a size: mainSize for the main window, a
    // smaller width for the narrow states, and {} for sheets, panels, settings, menus and
    // components. The list's order is the order of the states.
    return {
        {"main-idle", "the main window before any scan", [] { return mainWindow([](OstrelStore&) {}); }, mainSize},
        {"main-running", "the first scan running, its tree partly shown",
         [] {
             // Sets the scan directly, with only the volume and the partial tree, and marks
             // hasScanned, instead of going through applyScan. The scan then shows nothing else
             // that a finished scan would have.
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
             // The scan is dated 3 h 1 min before now and applied with the restored flag set to
             // true, with a check for changes running at 12 % over it.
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
             // dashboard fills the plan and its selection first, and both are then emptied.
             return mainWindow([](OstrelStore& store) {
                 dashboard(store);
                 store.plan.set({});
                 store.selectedPlanItems.set({});
             });
         },
         mainSize},
        {"dashboard-nearly-full", "the dashboard of a volume with 4 % free",
         [] {
             // 20.4 GB free of 511.9 GB is 3.99 %, the 4 % in the description. Unlike dashboard,
             // no duplicate groups are set here.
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
             // The Trash setting is turned on before the plan is staged.
             return sheet(CleanupPhase::confirming, [](OstrelStore& store, ShotFixture& fixture) {
                 fixture.context().settings.put(setting::useTrash, true);
                 stagedPlan(store, 0);
             });
         },
         {}},
        {"sheet-confirm-large", "the cleanup sheet deleting directly, more rows than fit",
         [] {
             // Builds 14 clips with long detail paths plus a zero-byte snapshot row, 15 rows in
             // all, with the Trash setting off, in the dark scheme.
             return sheet(
                 CleanupPhase::confirming,
                 [](OstrelStore& store, ShotFixture& fixture) {
                     fixture.context().settings.put(setting::useTrash, false);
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
        {"sheet-confirm-apps", "the cleanup sheet uninstalling two apps, each place they take named",
         [] {
             // Lists two apps, each with its support files, and one zero-byte menu entry.
             return sheet(CleanupPhase::confirming, [](OstrelStore& store, ShotFixture& fixture) {
                 fixture.context().settings.put(setting::useTrash, true);
                 store.pendingSummary.set({
                     {"Krita", "~/Applications/krita-5.2.2-x86_64.AppImage", 312'000'000},
                     {"Support files of Krita", "~/.config/krita", 1'200'000},
                     {"Support files of Krita", "~/.local/share/krita", 48'000'000},
                     {"Menu entry of Krita", "~/.local/share/applications/appimagekit-krita.desktop", 0},
                     {"Darktable", "~/Applications/Darktable-4.6.1-x86_64.AppImage", 154'000'000},
                     {"Support files of Darktable", "~/.cache/darktable", 96'000'000},
                 });
             });
         },
         {}},
        {"sheet-progress", "the cleanup sheet while the cleanup runs",
         [] {
             // Puts a stage text and 42 % progress over the staged plan.
             return sheet(CleanupPhase::running, [](OstrelStore& store, ShotFixture&) {
                 stagedPlan(store, 0);
                 store.cleanupStage.set("Removing ~/.cache/mozilla/firefox/cache2");
                 store.cleanupProgress.set(0.42);
             });
         },
         {}},
        {"sheet-summary-trash", "the summary of caches deleted and files moved to the Trash, measured",
         [] {
             // 9.538 GB was freed from 214 items, 14 of which (2.128 GB) went to the Trash, and
             // 7.41 GB was measured free on disk.
             return sheet(CleanupPhase::finished, [](OstrelStore& store, ShotFixture& fixture) {
                 finished(store, fixture, outcome(9'538'000'000, 214, 14, 2'128'000'000), true, 7'410'000'000);
             });
         },
         {}},
        {"sheet-summary-both", "the summary of caches deleted and files moved to the Trash, before the measurement",
         [] {
             // The same outcome as sheet-summary-trash, but with nullopt for the unmeasured disk
             // figure.
             return sheet(CleanupPhase::finished, [](OstrelStore& store, ShotFixture& fixture) {
                 finished(store, fixture, outcome(9'538'000'000, 214, 14, 2'128'000'000), true, std::nullopt);
             });
         },
         {}},
        {"sheet-summary-emptied", "the summary after \u201CEmpty Trash\u201D, once everything had gone to the Trash",
         [] {
             // finished first records the emptied Trash's own outcome, with all 14 items trashed.
             // lastOutcome is then overwritten with a 31-item outcome, and the scan's Trash bytes
             // are set to zero.
             return sheet(CleanupPhase::finished, [](OstrelStore& store, ShotFixture& fixture) {
                 finished(store, fixture, outcome(2'128'000'000, 14, 14, 2'128'000'000), true, 0);
                 store.lastOutcome.set(outcome(2'410'000'000, 31));
                 store.scan.modify([](ScanResult& scan) { scan.trashBytes = 0; });
             });
         },
         {}},
        {"sheet-summary-deleted", "the summary of a direct deletion before the measurement",
         [] {
             // 1,318 items were deleted directly with the Trash off, before any measurement, in
             // the dark scheme.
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
             // Builds 120 failures with long paths and a need for administrator rights. Once the
             // sheet is built, the first QToolButton found is clicked to open the list; without
             // one, the sheet stays as it was built.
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
        {"large-files", "the large and old files, two ticked", [] { return mainWindow(largeFilesShown); }, mainSize},
        {"large-files-filtered", "the large files narrowed by a search, the ticks kept",
         [] {
             // The search and the any-age filter narrow the rows, while the two ticks set by
             // largeFilesShown stay in the store.
             return mainWindow([](OstrelStore& store) {
                 largeFilesShown(store);
                 store.searchText.set("~/Downloads");
                 store.ageFilter.set(AgeFilter::any);
             });
         },
         mainSize},
        {"large-files-dark", "the large and old files, in the dark palette",
         [] { return mainWindow(largeFilesShown, ColorScheme::dark); }, mainSize},
        {"large-files-empty", "no large file left by the age filter",
         [] {
             // The only file whose path contains qcow2 is 215 days old, so the one-year filter
             // leaves no row at all.
             return mainWindow([](OstrelStore& store) {
                 largeFilesShown(store);
                 store.ageFilter.set(AgeFilter::oneYear);
                 store.searchText.set("qcow2");
             });
         },
         mainSize},
        {"temporary", "the cleanable locations, the safe ones ticked", [] { return mainWindow(temporaryShown); },
         mainSize},
        {"temporary-filtered", "the cleanable locations narrowed by a search",
         [] {
             // The word cache appears in the names or paths of most of the seven locations, so
             // only some rows drop out.
             return mainWindow([](OstrelStore& store) {
                 temporaryShown(store);
                 store.searchText.set("cache");
             });
         },
         mainSize},
        {"temporary-dark", "the cleanable locations, in the dark palette",
         [] { return mainWindow(temporaryShown, ColorScheme::dark); }, mainSize},
        {"temporary-empty", "a search that finds no cleanable location",
         [] {
             // None of the seven names or paths contains the search text, so the list is left
             // empty.
             return mainWindow([](OstrelStore& store) {
                 temporaryShown(store);
                 store.searchText.set("xcode");
             });
         },
         mainSize},
        {"apps", "the unused applications with two ticked, and the login items",
         [] { return mainWindow(withApps); }, mainSize},
        {"apps-dark", "the unused applications in the dark palette", dark(withApps), mainSize},
        {"duplicates-running", "a duplicate search running over the groups of an earlier one",
         [] { return mainWindow(searchingDuplicates); }, mainSize},
        {"duplicates", "duplicate groups, one of them closed", [] { return mainWindow(withDuplicates); }, mainSize},
        {"duplicates-empty", "no duplicate search yet", [] { return mainWindow(noDuplicates); }, mainSize},
        {"duplicates-dark", "duplicate groups in the dark palette", dark(withDuplicates), mainSize},
        {"report-empty", "the performance report without any sample", [] { return mainWindow(report(0)); },
         mainSize},
        {"report-empty-one", "the performance report with one sample", [] { return mainWindow(report(1)); },
         mainSize},
        {"report", "the performance report over 30 days of hourly samples",
         [] { return mainWindow(report(30 * 24)); }, mainSize},
        {"report-dark", "the performance report, in the dark palette",
         [] { return mainWindow(inDark(report(30 * 24)), ColorScheme::dark); }, mainSize},
        {"report-empty-dark", "the performance report without samples, in the dark palette",
         [] { return mainWindow(inDark(report(0)), ColorScheme::dark); }, mainSize},
        {"health", "the storage health screen with room to spare",
         [] { return mainWindow(health(141'300'000'000)); }, mainSize},
        {"health-nearly-full", "the storage health screen of a nearly full volume",
         [] { return mainWindow(health(31'700'000'000)); }, mainSize},
        {"health-narrow", "the storage health screen in a narrow window, nearly full",
         [] { return mainWindow(health(31'700'000'000)); }, QSize(1020, 840)},
        {"health-dark", "the storage health screen of a nearly full volume, in the dark palette",
         [] { return mainWindow(inDark(health(31'700'000'000)), ColorScheme::dark); }, mainSize},
        {"snapshots-volumes", "the snapshots and volumes screen: no snapshots, several volumes, one nearly full",
         [] { return mainWindow(snapshotsAndVolumes); }, mainSize},
        {"snapshots-volumes-dark", "the snapshots and volumes screen, in the dark palette",
         [] { return mainWindow(inDark(snapshotsAndVolumes), ColorScheme::dark); }, mainSize},
        {"components", "every shared component, in the light and the dark palette", components, {}},
        {"panel-empty", "the tray panel before any scan, light and dark",
         [] { return panels([](ShotFixture&) {}); }, {}},
        {"panel-scanned", "the tray panel over a scan, light and dark",
         [] {
             // The first two plan items, in the plan's order, are chosen. The loop runs to the end
             // but adds no more, and a plan with fewer items gets all of them.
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
             // A running scan is laid over a store that already holds a full scan.
             return panels([](ShotFixture& fixture) {
                 scanned(fixture.store());
                 fixture.store().scanState.set(ScanState::running(walking(0.42)));
             });
         },
         {}},
        {"panel-nearly-full", "the tray panel with under 10 % free, memory hidden, light and dark",
         [] {
             // 31.2 GB free of 511.9 GB is 6.1 %, under the 10 % in the description, and the
             // panel's memory figure is turned off through its setting.
             return panels([](ShotFixture& fixture) {
                 ScanResult full = ShotFixture::scannedComputer();
                 full.volume.free = 31'200'000'000;
                 fixture.store().applyScan(std::move(full), false);
                 fixture.context().settings.put(setting::menuBarMemory, false);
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
        {"menu-light", "the main window with its Scan menu open", [] { return openScanMenu(ColorScheme::light); }, {}},
        {"menu-dark", "the main window with its Scan menu open, in the dark palette",
         [] { return openScanMenu(ColorScheme::dark); }, {}},
        {"focus-header-light", "the keyboard on the header's Rescan", [] { return mainFocused(ColorScheme::light, true); },
         mainSize},
        {"focus-header-dark", "the keyboard on the header's Rescan, in the dark palette",
         [] { return mainFocused(ColorScheme::dark, true); }, mainSize},
        {"focus-sidebar-light", "the keyboard on the sidebar's screens",
         [] { return mainFocused(ColorScheme::light, false); }, mainSize},
        {"focus-sidebar-dark", "the keyboard on the sidebar's screens, in the dark palette",
         [] { return mainFocused(ColorScheme::dark, false); }, mainSize},
        {"focus-settings-light", "the keyboard on a theme choice of the settings",
         [] { return settingsFocused(ColorScheme::light); }, {}},
        {"focus-settings-dark", "the keyboard on a theme choice of the settings, in the dark palette",
         [] { return settingsFocused(ColorScheme::dark); }, {}},
    };
}

}  // namespace

// The list is built once, on the first call, through a function-local static whose initialisation
// C++ makes thread-safe. The shell states come first and the browse states are moved in after
// them. The factories are only stored here and run when a state is pictured.
const std::vector<ShotState>& shotStates() {
    static const std::vector<ShotState> states = [] {
        std::vector<ShotState> all = shellStates();
        for (ShotState& state : browseShotStates()) all.push_back(std::move(state));
        return all;
    }();
    return states;
}

}  // namespace spanwell::shots
