// The desktop application's two timing goals, offscreen:
//
//   shell_bench first-paint WORK BARE [RUNS]
//     From the start of the process to the first painted main window with the
//     saved scan of WORK/data/Ostrel/snapshot.plist on show ("scanOnLaunch"
//     off in WORK/config), against the bare restore of the same file in a
//     process of its own (BARE = store_launch_bench, run with --bare). Each
//     figure is the best of RUNS. Goal: 1.5 x the bare restore at most.
//
//   shell_bench stall
//     The longest stall of the Qt event loop during the first full scan of
//     this machine's scan roots, started by the launch as at a first start:
//     a timer asks to run every 10 ms and each interval beyond that is a
//     stall. Goal: none above 50 ms. Set XDG_DATA_HOME and XDG_CONFIG_HOME to
//     a scratch folder first (bench/shell.sh does).
//
//   shell_bench --paint   (the measured process of first-paint)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildTiming.h"
#include "app/MainWindow.h"
#include "app/OstrelApp.h"
#include "entry/AllScreens.h"

using namespace spanwell;

namespace {

// The application as the program makes it, offscreen.
std::unique_ptr<OstrelApp> makeApplication(QApplication& app) {
    const QPalette platformPalette = setUpApplication(app);
    return std::make_unique<OstrelApp>(AppEnvironment::ofThisSession(allScreens(), platformPalette));
}

// Says "painted" once the main window's first paint has been delivered, then ends.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

int paint(int argc, char** argv) {
    QApplication app(argc, argv);
    auto shell = makeApplication(app);
    shell->launch();
    FirstPaint watcher;
    shell->mainWindow().installEventFilter(&watcher);
    shell->mainWindow().show();
    return QApplication::exec();
}

int firstPaint(const std::string& work, const std::string& bare, int runs) {
    const std::vector<std::string> environment{"HOME=" + work + "/home", "XDG_DATA_HOME=" + work + "/data",
                                               "XDG_CONFIG_HOME=" + work + "/config",
                                               "SPANWELL_ROOT=" + work + "/root", "QT_QPA_PLATFORM=offscreen"};
    const std::string self = bench::selfPath();
    std::vector<bench::Run> restores, paints;
    for (int i = 0; i < runs; ++i) {
        restores.push_back(bench::measure({bare, "--bare", work + "/data/Ostrel/snapshot.plist"}, environment));
        paints.push_back(bench::measure({self, "--paint"}, environment));
    }
    const bench::Run r = bench::best(restores);
    const bench::Run p = bench::best(paints);
    std::printf("bare restore, own process        %.3f s   peak %.1f MB   (best of %d)\n", r.seconds, r.peakMB, runs);
    std::printf("first painted main window        %.3f s   peak %.1f MB\n", p.seconds, p.peakMB);
    std::printf("ratio                            %.2f x time   (goal: 1.5 x at most)\n", p.seconds / r.seconds);
    return 0;
}

int stall(int argc, char** argv) {
    QApplication app(argc, argv);
    auto shell = makeApplication(app);
    using Clock = std::chrono::steady_clock;
    std::vector<double> intervals;
    Clock::time_point last = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    shell->mainWindow().show();
    QElapsedTimer scan;
    scan.start();
    ticker.start(10);
    last = Clock::now();
    // No saved scan: the launch starts the first full scan, with its growing tree.
    shell->launch();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!shell->store().scanState->isRunning()) QApplication::quit();
    });
    poll.start(50);
    QApplication::exec();
    const double seconds = scan.elapsed() / 1000.0;
    const auto& tree = shell->store().scan->tree;
    std::sort(intervals.begin(), intervals.end());
    const auto stallOf = [](double interval) { return std::max(0.0, interval - 10.0); };
    const double longest = intervals.empty() ? 0 : stallOf(intervals.back());
    const double p99 = intervals.empty() ? 0 : stallOf(intervals[intervals.size() * 99 / 100]);
    std::printf("full scan                        %.1f s, %lld files, %zu timer ticks\n", seconds,
                static_cast<long long>(tree ? tree->fileCount : 0), intervals.size());
    std::printf("event-loop stall, 99th percentile %.1f ms\n", p99);
    std::printf("event-loop stall, longest        %.1f ms   (goal: 50 ms at most)\n", longest);
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--paint") return paint(argc, argv);
    if (args.size() == 1 && args[0] == "stall") return stall(argc, argv);
    if (args.size() >= 3 && args[0] == "first-paint")
        return firstPaint(args[1], args[2], args.size() > 3 ? std::max(1, std::atoi(args[3].c_str())) : 3);
    std::fprintf(stderr, "usage: shell_bench first-paint WORK BARE [RUNS] | shell_bench stall\n");
    return 2;
}
