// Times what a list view does per row and per repaint: the date texts of the
// records, the home-abbreviated path, a settings read, and one live disk
// reading. Prints microseconds per call.
//
//   display_texts_bench [CALLS]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "model/DirectoryNode.h"
#include "model/Formatters.h"
#include "model/ScanRecords.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "services/SystemMetrics.h"

using namespace spanwell;

namespace {

volatile size_t sink = 0;  // keeps the calls from being optimised away

void report(const char* name, int calls, const std::function<size_t()>& call) {
    call();  // the first call builds what later calls reuse
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) sink = sink + call();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-34s %9.3f us per call\n", name, seconds / calls * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20'000;
    const Date now = Date::now();

    DirectoryNode today;
    today.modified = now.adding(-60);
    DirectoryNode earlier;
    earlier.modified = now.adding(-40 * 86400);
    InstalledApp app;
    app.lastOpened = now.adding(-90 * 86400);
    Snapshot snapshot{"snapshot", now.adding(-3600)};
    const FileURL inHome(homeDirectory() + "/Documents/project/report.pdf");

    report("DirectoryNode.modifiedText today", calls, [&] { return today.modifiedText(now).size(); });
    report("DirectoryNode.modifiedText earlier", calls, [&] { return earlier.modifiedText(now).size(); });
    report("InstalledApp.lastOpenedText", calls, [&] { return app.lastOpenedText().size(); });
    report("Snapshot.dateText", calls, [&] { return snapshot.dateText().size(); });
    report("displayPath", calls, [&] { return displayPath(inHome).size(); });

    // Settings in a folder of the benchmark's own.
    char folder[] = "/tmp/spanwell-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string settingsPath = std::string(folder) + "/settings.json";
    {
        Settings settings(settingsPath);
        settings.set("useTrash", true);
        settings.set("excludedPaths", std::vector<std::string>{"/home/u/VMs", "/home/u/.cache"});
        sleep(3);  // past the time in which a just-written file is read again at each read
        report("Settings.read, file unchanged", calls, [&] { return settings.read<bool>("useTrash").value ? 1 : 0; });
    }
    for (const char* name : {"/settings.json", "/.settings.json.lock"}) unlink((std::string(folder) + name).c_str());
    rmdir(folder);

    SystemMetricsReader reader;
    report("SystemMetricsReader.readDiskIO", calls / 20, [&] {
        SystemSample sample;
        reader.readDiskIO(sample);
        return static_cast<size_t>(sample.bytesReadSinceBoot);
    });
    return 0;
}
