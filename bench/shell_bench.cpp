// The desktop application's timing goals, offscreen:
//
//   shell_bench save NODES FILE
//     Writes a saved scan of about NODES folders to FILE: the home of a
//     person who is not on this machine, ten folders to a folder, so that a
//     scan of this machine finds a tree of another shape.
//
//   shell_bench first-paint WORK BARE [RUNS]
//     From the start of the program (paint_launch: the program's own start,
//     which begins reading the saved scan and then loads the window's code,
//     here shell_paint.cpp's, which ends at the first paint) to the first
//     painted main window with the saved scan of
//     WORK/data/Ostrel/snapshot.plist on show ("scanOnLaunch" off in
//     WORK/config), against the bare restore of the same file in a
//     process of its own (BARE = store_launch_bench, run with --bare), the
//     two in turns which first, five pairs for each of RUNS after one pair
//     not counted (a pair takes about a second, and a shared machine spreads
//     single ratios widely). Each time is the median of its runs; the ratio
//     is the median of the pairs' own ratios, printed with the middle half
//     of them. Goal: 1.2 x the bare restore at most.
//
//   shell_bench stall WORK [RUNS]
//     The longest stalls of the Qt event loop, each phase in fresh processes
//     with HOME = WORK/home and XDG folders of their own below WORK:
//     - the first full scan of the scan roots (this machine's, unless
//       SPANWELL_ROOT says otherwise), started by the launch as at a first
//       start, from the window's first paint until the scan ends (the
//       launch and that paint come before anything a person can do in the
//       window, and are printed on their own);
//     - a rescan over the saved scan of WORK/data/Ostrel (restored by the
//       launch first, not timed, then rescanned as the launch does), with the browse screen open deep inside the saved
//       tree, until the new tree is applied, the screens have been redrawn
//       and the restored tree is freed (and a quarter second more, for what
//       they left for later).
//     A timer asks to run every 10 ms; each interval beyond that is a stall.
//     Prints the median over RUNS of each figure. Goal: no stall above one
//     frame, 16 ms.
//
//     With SPANWELL_STALL_TRACE set, each measured process names on
//     standard error the events that filled its stalls.
//
//   shell_bench --stall first|rescan   (one measured process of stall)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildTiming.h"
#include "ShellApplication.h"
#include "app/MainWindow.h"
#include "app/OstrelApp.h"
#include "app/bridge/StoreBridge.h"
#include "entry/AllScreens.h"
#include "model/NodeBlocks.h"
#include "scan/SnapshotStore.h"

using namespace spanwell;
using bench::medianOf;

namespace {

// ---- save ----

// A home of breadth-first layers: each folder holds ten folders and a file,
// about `target` nodes in all, sizes summed upwards as a scan makes them.
int save(size_t target, const std::string& file) {
    struct Open {
        std::shared_ptr<DirectoryNode> node;
        std::vector<std::shared_ptr<DirectoryNode>> folders;
    };
    auto root = std::make_shared<DirectoryNode>();
    root->id = "/";
    root->name = "/";
    auto home = std::make_shared<DirectoryNode>();
    home->id = "/home/former-owner";
    home->name = "former-owner";
    root->children = NodeList{home};
    std::vector<std::shared_ptr<DirectoryNode>> layer{home}, all{root, home};
    unsigned seed = 2024;
    while (all.size() < target && !layer.empty()) {
        std::vector<std::shared_ptr<DirectoryNode>> next;
        for (const auto& parent : layer) {
            parent->children.emplace();
            for (int i = 0; i < 11 && all.size() < target; ++i) {
                seed = seed * 1664525 + 1013904223;
                auto node = std::make_shared<DirectoryNode>();
                node->name = (i == 10 ? "notes-" : "album-") + std::to_string(seed % 100'000);
                node->id = std::string(parent->id) + "/" + std::string(node->name);
                node->modified = Date{7e8 + static_cast<double>(seed % 90'000'000)};
                if (i == 10) {
                    node->bytes = 512 * (1 + seed % 20'000);
                    node->fileCount = 1;
                } else {
                    next.push_back(node);
                }
                parent->children->push_back(node);
                all.push_back(node);
            }
        }
        layer = std::move(next);
    }
    // Children before parents: each folder adds itself to its parent.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        DirectoryNode& node = **it;
        if (!node.children) continue;
        for (const NodePtr& child : *node.children) {
            node.bytes += child->bytes;
            node.fileCount += child->fileCount;
        }
        sortNodesBySize(*node.children);
    }
    ScanResult scan = ScanResult::empty();
    scan.tree = root;
    scan.measuredBytes = root->bytes;
    scan.volume.total = root->bytes * 4;
    scan.volume.free = root->bytes * 2;
    scan.sizeIndex = {{"/", root->bytes}};
    scan.scannedAt = Date::now();
    scan.fullScannedAt = scan.scannedAt;
    if (!SnapshotStore::saveTo(file, scan)) {
        std::fprintf(stderr, "cannot save %s\n", file.c_str());
        return 1;
    }
    std::printf("%zu nodes\n", all.size());
    return 0;
}

// ---- first paint ----

int firstPaint(const std::string& work, const std::string& bare, int runs) {
    const std::vector<std::string> environment{"HOME=" + work + "/home", "XDG_DATA_HOME=" + work + "/data",
                                               "XDG_CONFIG_HOME=" + work + "/config",
                                               "XDG_CACHE_HOME=" + work + "/cache",
                                               "XDG_STATE_HOME=" + work + "/state",
                                               "SPANWELL_ROOT=" + work + "/root", "QT_QPA_PLATFORM=offscreen"};
    // The program's own start, with a window module that ends at the first paint (shell_paint.cpp).
    const std::string self = bench::selfPath();
    const std::string launch = self.substr(0, self.rfind('/') + 1) + "paint_launch";
    const int pairs = 5 * runs;
    const auto restore = [&] {
        return bench::measure({bare, "--bare", work + "/data/Ostrel/snapshot.plist"}, environment);
    };
    const auto window = [&] { return bench::measure({launch}, environment); };
    // Not counted: the first of each meets the file and the libraries where
    // whatever ran before left them.
    bench::inTurns(1, restore, window);
    const bench::Paired paired = bench::inTurns(pairs, restore, window);
    const bench::Run r = bench::median(paired.base);
    const bench::Run p = bench::median(paired.side);
    std::printf("bare restore, own process        %.3f s   peak %.1f MB   (median of %d)\n", r.seconds, r.peakMB, pairs);
    std::printf("first painted main window        %.3f s   peak %.1f MB   (%.2f x memory)\n", p.seconds, p.peakMB,
                p.peakMB / r.peakMB);
    std::printf("ratio                            %.2f x time   (goal: 1.2 x at most; median of the pairs' own "
                "ratios; middle half %.2f–%.2f, all %.2f–%.2f)\n",
                paired.ratio(), paired.lowerQuartile(), paired.upperQuartile(), paired.lowest(), paired.highest());
    return 0;
}

// ---- stall, the measured process ----

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes the first paint of a widget of `window`, and the first once `since` is set.
class PaintWatch : public QObject {
public:
    PaintWatch(const QWidget& window, const std::optional<Clock::time_point>& since)
        : window_(window), since_(since) {}
    bool painted = false;
    std::optional<Clock::time_point> paintedSince;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_) {
            painted = true;
            if (since_ && !paintedSince) paintedSince = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& window_;
    const std::optional<Clock::time_point>& since_;
};

// The deepest folder along the largest children of `root`.
std::string deepestFolder(const NodePtr& root) {
    NodePtr node = root;
    while (node->children && !node->children->empty() && node->children->front()->children)
        node = node->children->front();
    return std::string(node->id);
}

// With SPANWELL_STALL_TRACE set, names what fills the stalls: each event
// that the event loop took over 2 ms to deliver (its start in ms after the
// clock's start, how long, the receiver's class, the event's type) and each
// stall over a frame, on standard error. Paint events within a delivery are
// named too, so that a long window paint points at the widget.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::optional<Clock::time_point> clockStart;

    bool notify(QObject* receiver, QEvent* event) override {
        const bool paint = event->type() == QEvent::Paint;
        if (!tracing_ || (depth_ > 0 && !paint)) return QApplication::notify(receiver, event);
        // The receiver may be gone once the event is delivered.
        const char* receiverClass = receiver->metaObject()->className();
        const int type = event->type();
        const Clock::time_point begin = Clock::now();
        ++depth_;
        const bool accepted = QApplication::notify(receiver, event);
        --depth_;
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (took <= (depth_ > 0 ? 1.0 : 2.0)) return accepted;
        char at[48] = "before the start";
        if (clockStart)
            std::snprintf(at, sizeof at, "%.1f ms after the start",
                          std::chrono::duration<double, std::milli>(begin - *clockStart).count());
        std::fprintf(stderr, "%s%s: %.2f ms, %s, event %d\n", depth_ > 0 ? "  paint " : "event ", at, took, receiverClass,
                     type);
        return accepted;
    }

private:
    const bool tracing_ = std::getenv("SPANWELL_STALL_TRACE") != nullptr;
    int depth_ = 0;
};

// Prints "SCAN_SECONDS STALL_DURING_SCAN STALL_AFTER_SCAN END_TO_REDRAW_MS END_TO_FREED_MS LAUNCH_TO_PAINT_MS".
int stallRun(int argc, char** argv, bool rescan) {
    TracingApplication app(argc, argv);
    auto shell = bench::makeApplication(app);
    OstrelStore& store = shell->store();
    MainWindow& window = shell->mainWindow();
    std::optional<Clock::time_point> scanEnded, scanShown;
    PaintWatch paints(window, scanShown);
    app.installEventFilter(&paints);
    std::vector<std::pair<Clock::time_point, double>> intervals;  // end of each interval, its length
    std::optional<Clock::time_point> treeFreed;
    bool failed = false;
    // Watched from the start: a small rescan may end while the browse screen opens.
    store.scanState.observe([&] {
        if (scanEnded || store.scanState->isRunning()) return;
        scanEnded = Clock::now();
        failed = !store.scanState->isIdle();
    });
    QObject::connect(&shell->bridge(), &StoreBridge::scanChanged, [&] {
        if (scanEnded && !scanShown) scanShown = Clock::now();
    });
    window.show();

    // The blocks of the restored tree: every block made before the rescan starts.
    size_t restoredBlocks = 0;
    if (rescan) {
        // The restore is the first paint's figure; the clock starts once the
        // saved scan is on show in the browse screen, deep inside its tree.
        // "scanOnLaunch" is off in this phase, so the launch only restores;
        // the rescan is then started as the launch starts it, once the
        // restored tree's blocks are counted.
        shell->launch();
        if (!store.isShowingSnapshot.get() || store.scanState->isRunning()) {
            std::fprintf(stderr, "the launch did not restore the saved scan\n");
            return 1;
        }
        restoredBlocks = NodeBlocks::blocksMade();
        store.screen.set(Screen::browse);
        store.browseSelection.set(deepestFolder(store.scan->tree));
        for (int i = 0; i < 100 && !paints.painted; ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        store.startFullScan();
    }
    // Without a saved scan the launch starts the first full scan, with its
    // growing tree; the clock starts at the window's first paint.
    double launchToPaint = 0;
    if (!rescan) {
        const Clock::time_point launched = Clock::now();
        shell->launch();
        while (!paints.painted && millisecondsBetween(launched, Clock::now()) < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        launchToPaint = millisecondsBetween(launched, Clock::now());
    }

    const Clock::time_point start = Clock::now();
    app.clockStart = start;
    const bool tracing = std::getenv("SPANWELL_STALL_TRACE") != nullptr;
    Clock::time_point last = start;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        intervals.emplace_back(now, millisecondsBetween(last, now));
        if (tracing && intervals.back().second > 26)
            std::fprintf(stderr, "stall %.1f ms, ending %.1f ms after the start\n", intervals.back().second - 10,
                         millisecondsBetween(start, now));
        last = now;
        if (failed) QApplication::exit(1);
        if (!scanShown) return;
        // The restored tree's nodes live in blocks of their own, returned once the last node in
        // each is freed; the new tree's blocks are those made since.
        if (rescan && !treeFreed && NodeBlocks::blocksInUse() <= NodeBlocks::blocksMade() - restoredBlocks)
            treeFreed = now;
        if (millisecondsBetween(*scanShown, now) > 60'000) {
            std::fprintf(stderr, "the screens were not redrawn, or the restored tree not freed, within a minute\n");
            QApplication::exit(1);
        }
        // Done a quarter second after the first paint that follows the new
        // scan on show, and after the restored tree is freed.
        const std::optional<Clock::time_point> done = rescan ? treeFreed : paints.paintedSince;
        if (paints.paintedSince && done && millisecondsBetween(std::max(*paints.paintedSince, *done), now) > 250)
            QApplication::quit();
    });
    ticker.start(10);
    if (QApplication::exec() != 0 || failed) {
        std::fprintf(stderr, "the scan failed\n");
        std::fflush(stderr);
        std::_Exit(1);
    }

    double duringScan = 0, afterScan = 0;
    for (const auto& [end, interval] : intervals) {
        const double stall = std::max(0.0, interval - 10.0);
        if (end <= *scanEnded) duringScan = std::max(duringScan, stall);
        else afterScan = std::max(afterScan, stall);
    }
    // The first paint after the new scan was announced: the screens are redrawn.
    const double redrawn = millisecondsBetween(*scanEnded, *paints.paintedSince);
    const double freed = treeFreed ? millisecondsBetween(*scanEnded, *treeFreed) : 0;
    std::printf("%.3f %.1f %.1f %.1f %.1f %.1f\n", std::chrono::duration<double>(*scanEnded - start).count(),
                duringScan, afterScan, redrawn, freed, launchToPaint);
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- stall, the driving process ----

struct StallFigures {
    std::vector<double> seconds, duringScan, afterScan, redrawn, freed, launchToPaint;
};

// One phase in a fresh process whose data and config folders are `folder`'s own.
bool stallPhase(const std::string& work, const std::string& phase, StallFigures& figures) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(work) / ("stall-" + phase);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder / "data" / "Ostrel");
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "cache");
    fs::create_directories(folder / "state");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    // The scan saves itself over the saved scan: each run restores the same one.
    if (phase == "rescan") {
        fs::copy_file(fs::path(work) / "data" / "Ostrel" / "snapshot.plist", folder / "data" / "Ostrel" / "snapshot.plist");
        fs::create_directories(folder / "config" / "Ostrel");
        std::ofstream(folder / "config" / "Ostrel" / "settings.json") << "{\"scanOnLaunch\": false}\n";
    }
    const std::vector<std::string> environment{
        "HOME=" + work + "/home",
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_CACHE_HOME=" + (folder / "cache").string(),
        "XDG_STATE_HOME=" + (folder / "state").string(),
        "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
        "QT_QPA_PLATFORM=offscreen",
    };
    const bench::Finished out = bench::run({bench::selfPath(), "--stall", phase}, environment);
    double seconds = 0, during = 0, after = 0, redrawn = 0, freed = 0, launchToPaint = 0;
    if (!out.succeeded || std::sscanf(out.output.c_str(), "%lf %lf %lf %lf %lf %lf", &seconds, &during, &after, &redrawn,
                                      &freed, &launchToPaint) != 6) {
        std::fprintf(stderr, "the %s run failed\n", phase.c_str());
        return false;
    }
    figures.seconds.push_back(seconds);
    figures.duringScan.push_back(during);
    figures.afterScan.push_back(after);
    figures.redrawn.push_back(redrawn);
    figures.freed.push_back(freed);
    figures.launchToPaint.push_back(launchToPaint);
    return true;
}

int stall(const std::string& work, int runs) {
    StallFigures first, rescan;
    // Interleaved, so that a change of the machine's load touches both phases.
    for (int i = 0; i < runs; ++i)
        if (!stallPhase(work, "first", first) || !stallPhase(work, "rescan", rescan)) return 1;
    const auto print = [&](const char* title, const StallFigures& f) {
        std::printf("%s (median of %d)\n", title, runs);
        if (&f == &first)
            std::printf("  launch to the window's first paint    %.1f ms   (before the clock starts)\n",
                        medianOf(f.launchToPaint));
        std::printf("  scan                                  %.1f s\n", medianOf(f.seconds));
        std::printf("  longest stall while scanning          %.1f ms   (goal: 16 ms at most)\n", medianOf(f.duringScan));
        std::printf("  longest stall from the scan's end on  %.1f ms   (goal: 16 ms at most)\n", medianOf(f.afterScan));
        std::printf("  scan's end to the screens redrawn     %.1f ms\n", medianOf(f.redrawn));
        if (&f == &rescan) std::printf("  scan's end to the restored tree freed %.1f ms\n", medianOf(f.freed));
    };
    print("first full scan of the scan roots", first);
    print("rescan over the restored saved scan, browse screen open", rescan);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto runsAt = [&](size_t i) { return args.size() > i ? std::max(1, std::atoi(args[i].c_str())) : 3; };
    if (args.size() == 2 && args[0] == "--stall" && (args[1] == "first" || args[1] == "rescan"))
        return stallRun(argc, argv, args[1] == "rescan");
    if (args.size() == 3 && args[0] == "save") return save(std::strtoull(args[1].c_str(), nullptr, 10), args[2]);
    if (args.size() >= 3 && args[0] == "first-paint") return firstPaint(args[1], args[2], runsAt(3));
    if (args.size() >= 2 && args[0] == "stall") return stall(args[1], runsAt(2));
    std::fprintf(stderr,
                 "usage: shell_bench save NODES FILE | shell_bench first-paint WORK BARE [RUNS] | "
                 "shell_bench stall WORK [RUNS]\n");
    return 2;
}
