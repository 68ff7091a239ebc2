// spanwell-drive sample [--count N]: live figures read by the monitor, one line a second
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "Drive.h"
#include "services/LiveMonitor.h"
#include "kit/RunLoopExecutor.h"

namespace drive {

namespace {

int countArgument(const Arguments& args) {
    if (args.words.empty()) return 5;
    int count = 0;
    std::string_view text = args.words.size() == 2 && args.words[0] == "--count" ? args.words[1] : "";
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count < 1) {
        const std::string_view wrong =
            args.words[0] != "--count" ? args.words[0] : args.words[std::min<size_t>(args.words.size() - 1, 2)];
        throw std::invalid_argument(notUnderstood("sample", wrong) + "\nusage: spanwell-drive sample [--count N] [--json]");
    }
    return count;
}

Json sampleJson(const spanwell::SystemSample& s) {
    return Json{{"memoryPressure", s.memoryPressure},
                {"swapUsed", s.swapUsed},
                {"swapTotal", s.swapTotal},
                {"physicalMemory", s.physicalMemory},
                {"cpuUsage", s.cpuUsage},
                {"readRate", s.readRate},
                {"writeRate", s.writeRate},
                {"bytesReadSinceBoot", s.bytesReadSinceBoot},
                {"bytesWrittenSinceBoot", s.bytesWrittenSinceBoot},
                {"bootDate", s.bootDate.seconds},
                {"uptime", s.uptimeText()}};
}

}  // namespace

int sample(const Arguments& args) {
    const int count = countArgument(args);
    spanwell::RunLoopExecutor main;
    spanwell::ThreadWorkers workers;
    std::mutex mutex;
    std::condition_variable done;
    int taken = 0;
    Json list = Json::array();
    std::shared_ptr<spanwell::LiveMonitor> monitor;
    std::optional<spanwell::TaskHandle> loop;
    bool finished = false;
    std::function<void()> tick, finish;  // called on the main loop only
    // Everything below runs on the main loop, where the monitor lives.
    tick = [&] {
        const auto& s = monitor->sample().get();
        if (args.json) {
            list.push_back(sampleJson(s));
        } else {
            std::printf("memory %.1f%%  swap %.0f of %.0f bytes  cpu %.1f%%  read %.0f B/s  write %.0f B/s  "
                        "read %.0f B and written %.0f B since boot  up %s\n",
                        s.memoryPressure, s.swapUsed, s.swapTotal, s.cpuUsage, s.readRate, s.writeRate,
                        s.bytesReadSinceBoot, s.bytesWrittenSinceBoot, s.uptimeText().c_str());
            std::fflush(stdout);
        }
        if (++taken < count) {
            // A changed reading prints at once; an unchanged one notifies no
            // one, so it is printed when the next second has surely passed.
            main.postAfter(std::chrono::milliseconds(1500), [&, printed = taken] {
                if (taken == printed) tick();
            });
            return;
        }
        // A reading in flight posts back to the main loop, so the loop must
        // outlive it: stop sampling and wait for the task to end.
        loop = *monitor->task().get();
        monitor->setSampling(false);
        finish();
    };
    finish = [&] {
        if (!loop->isFinished()) {
            main.postAfter(std::chrono::milliseconds(10), finish);
            return;
        }
        monitor.reset();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    };
    main.post([&] {
        monitor = spanwell::LiveMonitor::create(main, workers, std::make_shared<spanwell::SystemMetricsReader>());
        monitor->sample().observe([&] {
            if (taken < count) tick();
        });
    });
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    if (args.json) printJson(list);
    return 0;
}

}  // namespace drive
