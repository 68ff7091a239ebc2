/*
 * Builds screenshot states of the main window on the browse screen, using a made-up disk tree. The
 * file and folder helpers create DirectoryNode trees in which every folder's bytes and file count
 * are summed from its children plus its own. browseTree assembles the whole disk, and browseWindow
 * loads it into a fixture store with applyScan, then sets the screen, the selection and the
 * appearance. A callback can then adjust the store before MainWindow is built from the fixture.
 * browseShotStates lists the named states, each with a factory that builds a new window.
 */
#include "BrowseShots.h"

#include <cmath>

#include "ShotFixture.h"
#include "app/style/Appearance.h"
#include "app/MainWindow.h"

namespace spanwell::shots {

namespace {

// Root of the fixture's home folder. in() builds every path under it.
constexpr const char* home = "/home/robin";
constexpr int64_t gb = 1'000'000'000;
constexpr int64_t mb = 1'000'000;

// Days before today at 10:42 (when the fixture's scan was made).
Date daysAgo(int days) {
    static const Date scannedAt = ShotFixture::scannedComputer().scannedAt;
    return scannedAt.adding(-86'400.0 * days);
}

// Takes the text after the last '/', e.g. "/usr/lib" gives "lib". "/" stays "/", and an id with no
// slash is returned whole because npos + 1 wraps to 0.
std::string nameOf(const std::string& id) { return id == "/" ? id : id.substr(id.rfind('/') + 1); }

// A leaf node counted as exactly one file.
NodePtr file(const std::string& id, int64_t bytes, int days) {
    auto node = std::make_shared<DirectoryNode>();
    node->id = id;
    node->name = nameOf(id);
    node->bytes = bytes;
    node->fileCount = 1;
    node->modified = daysAgo(days);
    return node;
}

// A folder whose bytes and files are its children's plus its own.
NodePtr folder(const std::string& id, std::vector<NodePtr> children, int days, int64_t ownBytes = 0,
               int64_t ownFiles = 0, std::string name = {}) {
    auto node = std::make_shared<DirectoryNode>();
    node->id = id;
    node->name = name.empty() ? nameOf(id) : std::move(name);
    node->bytes = ownBytes;
    node->fileCount = ownFiles;
    for (const NodePtr& child : children) {
        node->bytes += child->bytes;
        node->fileCount += child->fileCount;
    }
    node->modified = daysAgo(days);
    // Children are inserted only after their sizes have been added, and the vector is already
    // empty of nothing it needs, because emplace copies the pointers.
    node->children.emplace(children.begin(), children.end());
    return node;
}

// For example, in("Music") gives the home path followed by "/Music".
std::string in(const std::string& rest) { return std::string(home) + "/" + rest; }

// A thousand photos of a camera folder, of sizes that fall off gently.
NodePtr camera() {
    std::vector<NodePtr> photos;
    for (int i = 0; i < 1'000; ++i) {
        // Size falls with index: i = 0 gives 42,000,000 + 900,000 = 42,900,000 bytes, and i = 999
        // gives about 1,840,000. The ages run from 30 to 79 days, and the names run from
        // IMG_2400.jpg to IMG_3399.jpg.
        const int64_t bytes = static_cast<int64_t>(42.0 * mb / std::pow(1.0 + i, 0.55)) + 900'000;
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", 2400 + i);
        photos.push_back(file(in("Pictures/Camera/") + name, bytes, 30 + i / 20));
    }
    return folder(in("Pictures/Camera"), std::move(photos), 3);
}

// The sizes roll up through the folder() sums. For example, app is 2,100 + 780 + 120 = 3,000 MB,
// src is 3,000 + 2,600 + 1,900 + 1,400 = 8,900 MB, and build is 8,900 + 2,300 + 1,700 + 12 =
// 12,912 MB.
NodePtr projects() {
    NodePtr app = folder(in("Projects/spanwell/build/src/app"),
                         {file(in("Projects/spanwell/build/src/app/libspanwell_ui.a"), 2'100 * mb, 0),
                          folder(in("Projects/spanwell/build/src/app/CMakeFiles"), {}, 0, 780 * mb, 412),
                          file(in("Projects/spanwell/build/src/app/moc_predefs.h"), 120 * mb, 0)},
                         0);
    NodePtr src = folder(in("Projects/spanwell/build/src"),
                         {app, folder(in("Projects/spanwell/build/src/scan"), {}, 0, 2'600 * mb, 388),
                          folder(in("Projects/spanwell/build/src/store"), {}, 0, 1'900 * mb, 240),
                          folder(in("Projects/spanwell/build/src/model"), {}, 1, 1'400 * mb, 156)},
                         0);
    NodePtr build = folder(in("Projects/spanwell/build"),
                           {src, file(in("Projects/spanwell/build/spanwell_tests"), 2'300 * mb, 0),
                            folder(in("Projects/spanwell/build/bench"), {}, 2, 1'700 * mb, 64),
                            file(in("Projects/spanwell/build/compile_commands.json"), 12 * mb, 0)},
                           0);
    NodePtr spanwell = folder(in("Projects/spanwell"),
                              {build, folder(in("Projects/spanwell/.git"), {}, 0, 4'100 * mb, 9'812),
                               folder(in("Projects/spanwell/third_party"), {}, 40, 3'400 * mb, 21'004),
                               folder(in("Projects/spanwell/src"), {}, 0, 61 * mb, 612)},
                              0);
    return folder(in("Projects"),
                  {folder(in("Projects/website"), {}, 12, 12'800 * mb, 48'211), spanwell,
                   folder(in("Projects/notes"), {}, 5, 210 * mb, 1'402)},
                  0);
}

// The home folder's small entries, folded into one row as a scan folds them.
NodePtr smallerItems() {
    // The display name is given explicitly. Its count matches the eight children listed. The same
    // id is used as the selection in the two fold shots.
    return folder(in("\u200Bsmaller"),
                  {folder(in("Documents"), {}, 4, 1'100 * mb, 1'840), folder(in(".local"), {}, 0, 640 * mb, 920),
                   folder(in(".mozilla"), {}, 0, 410 * mb, 311), folder(in("Desktop"), {}, 9, 260 * mb, 38),
                   folder(in(".ssh"), {}, 120, 0, 6), folder(in("Templates"), {}, 400, 0, 0),
                   file(in(".bash_history"), 2 * mb, 0), file(in(".bashrc"), 4'000, 300)},
                  1, 0, 0, "8 smaller items");
}

// The root's own bytes are what the volume uses beyond the four top-level folders, so the root's
// total equals `used`. For example, 300 GB used and 250 GB of folders gives 50 GB of own bytes.
// The max() keeps this from going negative, in which case the root holds just the folder sum.
NodePtr browseTree(int64_t used) {
    NodePtr robin = folder(
        home,
        {folder(in("Videos"), {file(in("Videos/holiday-2023.mkv"), 31 * gb, 320), file(in("Videos/wedding.mp4"), 24 * gb, 610),
                               folder(in("Videos/Screencasts"), {}, 44, 33'100 * mb, 96)},
                90),
         projects(), folder(in(".cache"), {}, 0, 31'200 * mb, 120'431),
         folder(in("Downloads"),
                {file(in("Downloads/dataset.tar.zst"), 6'100 * mb, 20),
                 file(in("Downloads/debian-12.4.0-amd64-DVD-1.iso"), 3'900 * mb, 48), file(in("Downloads/talk.pdf"), 42 * mb, 2)},
                2),
         folder(in("Pictures"), {camera(), folder(in("Pictures/Scans"), {}, 200, 2'400 * mb, 310)}, 3),
         folder(in("Music"), {}, 150, 5'200 * mb, 2'311),
         smallerItems()},
        0);
    // /opt has a single child and /usr has five. These are the folders selected in the treemap-one
    // and treemap-few shots.
    NodePtr opt = folder("/opt", {folder("/opt/android-studio", {}, 60, 38'200 * mb, 17'289)}, 60);
    NodePtr usr = folder("/usr",
                         {folder("/usr/lib", {}, 9, 31'000 * mb, 180'220), folder("/usr/share", {}, 9, 18'300 * mb, 160'311),
                          folder("/usr/bin", {}, 9, 6'100 * mb, 3'102), folder("/usr/local", {}, 70, 4'200 * mb, 9'870),
                          folder("/usr/include", {}, 9, 2'300 * mb, 49'368)},
                         9);
    NodePtr var = folder("/var",
                         {folder("/var/lib", {}, 0, 41'000 * mb, 40'122), folder("/var/log", {}, 0, 9'100 * mb, 1'204),
                          folder("/var/cache", {}, 1, 8'000 * mb, 19'914)},
                         0);
    NodePtr home_ = folder("/home", {robin}, 30);
    std::vector<NodePtr> top{home_, usr, var, opt};
    int64_t sum = 0;
    for (const NodePtr& node : top) sum += node->bytes;
    return folder("/", std::move(top), 30, std::max<int64_t>(0, used - sum));
}

// The main window on the browse screen with `selection`.
template <class Prepare>
std::unique_ptr<QWidget> browseWindow(std::string selection, ColorScheme scheme, Prepare prepare) {
    // The fixture is parented to the window below, so its lifetime follows the window's and it is
    // not deleted here.
    auto* fixture = new ShotFixture;
    OstrelStore& store = fixture->store();
    ScanResult scan = ShotFixture::scannedComputer();
    // The fixture's tree is replaced, and the measured bytes and the single volume root are set
    // from the new tree's total, so they agree with it.
    scan.tree = browseTree(scan.volume.total - scan.volume.free);
    scan.measuredBytes = scan.tree->bytes;
    scan.volumeRoots = {{"/", scan.volume.name, scan.measuredBytes, scan.measuredBytes}};
    store.applyScan(std::move(scan), false);
    store.screen.set(Screen::browse);
    store.browseSelection.set(std::move(selection));
    // Only the dark scheme changes the store's appearance. The light scheme leaves the store as it
    // is.
    if (scheme == ColorScheme::dark) store.appearance.set(AppearancePreference::dark);
    // prepare runs after every other store change and before MainWindow is constructed, so the
    // window is built from the adjusted store.
    prepare(store);
    auto window = std::make_unique<MainWindow>(fixture->context(), fixture->screens());
    fixture->setParent(window.get());
    applyScheme(*window, scheme);
    return window;
}

// The overload used when no store changes are needed: it passes a prepare that does nothing.
std::unique_ptr<QWidget> browseWindow(std::string selection, ColorScheme scheme = ColorScheme::light) {
    return browseWindow(std::move(selection), scheme, [](OstrelStore&) {});
}

}  // namespace

// Each entry gives a name, a description, a factory that builds a new window on each call, and
// mainSize.
std::vector<ShotState> browseShotStates() {
    return {
        {"browse", "browse by size, the home folder selected", [] { return browseWindow(home); }, mainSize},
        {"browse-deep-selection", "browse by size, a folder five levels down selected",
         [] { return browseWindow(in("Projects/spanwell/build/src/app")); }, mainSize},
        {"browse-no-inspector", "browse by size with the inspector hidden",
         [] {
             return browseWindow(in("Projects"), ColorScheme::light,
                                 [](OstrelStore& store) { store.inspectorPresented.set(false); });
         },
         mainSize},
        {"browse-dark", "browse by size in the dark palette", [] { return browseWindow(in("Pictures"), ColorScheme::dark); },
         mainSize},
        {"browse-fold", "browse by size, the home folder's smaller items selected: their folder's path",
         [] { return browseWindow(in("\u200Bsmaller")); }, mainSize},
        {"browse-fold-dark", "browse by size, the smaller items selected, in the dark palette",
         [] { return browseWindow(in("\u200Bsmaller"), ColorScheme::dark); }, mainSize},
        {"treemap-one", "the inspector's treemap of a folder with one child", [] { return browseWindow("/opt"); },
         mainSize},
        {"treemap-few", "the inspector's treemap of a folder with a few children",
         [] { return browseWindow("/usr"); }, mainSize},
        {"treemap-thousand", "the inspector's treemap of a folder with a thousand children",
         [] { return browseWindow(in("Pictures/Camera")); }, mainSize},
        {"treemap-file", "the inspector of a file: no child folders",
         [] { return browseWindow(in("Downloads/talk.pdf")); }, mainSize},
    };
}

}  // namespace spanwell::shots
