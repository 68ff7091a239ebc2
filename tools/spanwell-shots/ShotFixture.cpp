/*
 * Sets up the picture fixture: a store over a temporary folder, fixed kernel figures and
 * hand-driven executors, plus static sample data that the picture states pour into that store. The
 * constructor writes the /proc figures and pumps the executors and the manual clock, so the live
 * monitor takes two readings one second apart. Only after that does it create the store over that
 * monitor, then the bridge, the view context and the actions. The static builders share node,
 * todayAt1042 and inHome, so sample dates fall at 10:42 today and sample paths lie under the
 * fixture's home.
 */
#include "ShotFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

#include "entry/AllScreens.h"
#include "platform/Layout.h"
#include "scan/RootAccess.h"
#include "services/SystemMetrics.h"

namespace spanwell::shots {

namespace {

// This home is passed to the Layout, and every path built by inHome, as well as the ids of the
// home nodes in both trees, starts with it.
constexpr const char* home = "/home/robin";

// The id, name, bytes and file count are stored as given. Children are set only when some are
// passed, so a leaf is left without any. Sizes are not checked against the children's sizes; the
// callers pick figures that add up.
NodePtr node(std::string id, std::string name, int64_t bytes, int64_t files, std::vector<NodePtr> children = {}) {
    auto made = std::make_shared<DirectoryNode>();
    made->id = std::move(id);
    made->name = std::move(name);
    made->bytes = bytes;
    made->fileCount = files;
    if (!children.empty()) made->children.emplace(children.begin(), children.end());
    return made;
}

// Today at 10:42 in the pictures' time zone.
Date todayAt1042() {
    // Takes today's date in the local time zone, sets the time to 10:42:00 and converts back with
    // mktime. Every sample date built from it is therefore the same minute of the day, whenever
    // the run starts. When run before 10:42, the result lies later than now.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 10;
    local.tm_min = 42;
    local.tm_sec = 0;
    return Date::fromUnix(static_cast<double>(std::mktime(&local)));
}

// For example, inHome("Videos/a.mkv") gives the home, then a slash, then "Videos/a.mkv". A rest
// that starts with a slash would double it.
std::string inHome(const std::string& rest) { return std::string(home) + "/" + rest; }

void writeText(const QString& path, const std::string& text) {
    // Parent folders are created first, because the figures go into folders such as machine/proc
    // that do not yet exist in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A file that cannot be opened is left unwritten, and nothing reports it.
    if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
}

// The kernel's figures of a machine up 2 d 5 h 13 min: 16 GB of memory, 64 % of
// it in use, 800 MB of swap, 412 GB written since boot; `second` is the
// reading one second later (30 % busy, 90 MB/s read, 46 MB/s written).
void writeProcFigures(const QString& root, bool second) {
    // The boot time is now minus 191,580 seconds (2 × 86,400 + 5 × 3,600 + 13 × 60), and it is
    // written as btime in /proc/stat.
    const auto boot = static_cast<long long>(Date::now().unixSeconds()) - (2 * 86'400 + 5 * 3'600 + 13 * 60);
    // Between the two readings, busy grows by 30 ticks and idle by 70 ticks, and 30 / (30 + 70)
    // gives the 30 % busy.
    const long long busy = second ? 1'030 : 1'000, idle = second ? 5'070 : 5'000;
    writeText(root + "/proc/stat", "cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) +
                                       " 0 0 0\nbtime " + std::to_string(boot) + "\n");
    // MemAvailable of 5,760,000 out of 16,000,000 kB leaves 10,240,000 kB in use, which is 64 %.
    // Swap is 4,000,000 − 3,200,000 = 800,000 kB in use.
    writeText(root + "/proc/meminfo",
              "MemTotal: 16000000 kB\nMemAvailable: 5760000 kB\nSwapTotal: 4000000 kB\nSwapFree: 3200000 kB\n");
    // These are sector counts at 512 bytes each. 804,687,500 × 512 gives 412 GB written and
    // 2,148,437,500 × 512 gives 1.1 TB read. The second reading adds 175,781 × 512 ≈ 90 MB read
    // and 89,844 × 512 ≈ 46 MB written, over the one-second step.
    const long long read = 2'148'437'500 + (second ? 175'781 : 0), written = 804'687'500 + (second ? 89'844 : 0);
    // The device is named nvme0n1, the same name the disk-name callback in the constructor
    // returns.
    writeText(root + "/proc/diskstats",
              "259 0 nvme0n1 1 0 " + std::to_string(read) + " 0 1 0 " + std::to_string(written) + " 0 0 0 0\n");
}

}  // namespace

ShotFixture::ShotFixture() {
    // The settings file lives in the temporary folder, which QTemporaryDir removes with the
    // fixture, so pictures start from default settings.
    settings_ = std::make_unique<Settings>((folder_.path() + QStringLiteral("/settings.json")).toStdString());
    StorePorts ports;
    // The layout takes the fixture's home and a root folder inside the temporary folder.
    ports.layout = Layout::linux(home, (folder_.path() + QStringLiteral("/root")).toStdString());
    ports.settings = settings_.get();
    // Readability of the scan roots is still checked for real, through everyScanRootReadable.
    ports.rootsReadable = [](const std::vector<std::string>& roots) { return everyScanRootReadable(roots); };
    const QString proc = folder_.path() + QStringLiteral("/machine");
    writeProcFigures(proc, false);
    // The reader reads the figures under the machine folder and takes its time from the main
    // executor's manual clock. Its disk-name callback ignores the root it is asked about and
    // always answers with the one device in diskstats.
    auto reader = std::make_shared<SystemMetricsReader>(proc.toStdString(), main_.clock(),
                                                        [](const std::string&) { return DiskNames{"nvme0n1"}; });
    monitor_ = LiveMonitor::create(main_, workers_, reader);
    // This first pass runs what the monitor queued when it was created: main jobs, then the
    // worker's read of the first figures, then the answers back on main.
    main_.runPending();
    workers_.runAll();
    main_.runPending();
    // The second figures are written only after the first reading has been taken. The clock then
    // advances exactly one second, so the rates come out as the per-second differences: 30 % busy,
    // about 90 MB/s read and about 46 MB/s written.
    writeProcFigures(proc, true);
    main_.advance(std::chrono::seconds(1));
    workers_.runAll();
    main_.runPending();
    // The store comes last, over a monitor that already holds both readings.
    store_ = OstrelStore::create(main_, workers_, std::move(ports), monitor_);
    bridge_ = std::make_unique<StoreBridge>(store_);
    // The context holds the bridge, the default-built desktop services and the settings by
    // reference.
    context_ = std::make_unique<ViewContext>(ViewContext{*bridge_, desktop_, *settings_});
    actions_ = attachActions(*context_);
    screens_ = allScreens();
}

void ShotFixture::runWaitingJobs() {
    main_.runPending();
    workers_.runAll();
    main_.runPending();
}

// Actions and then the bridge are released in this order. After that, the remaining members are
// destroyed in reverse declaration order: screens, context, desktop services, store, monitor,
// executors, settings and folder.
ShotFixture::~ShotFixture() {
    actions_.reset();
    bridge_.reset();
}

// The root's 96.4 GB and 412,300 files are exactly the sums of its two children (71.2 + 25.2 GB,
// and 301,000 + 111,300 files), with no deeper levels yet.
NodePtr ShotFixture::partialTree() {
    return node("/", "/", 96'400'000'000, 412'300,
                {node(home, "robin", 71'200'000'000, 301'000), node("/usr", "usr", 25'200'000'000, 111'300)});
}

ScanResult ShotFixture::scannedComputer() {
    ScanResult scan = ScanResult::empty();
    scan.volume.url = FileURL("/");
    scan.volume.name = "File System";
    scan.volume.total = 511'900'000'000;
    scan.volume.free = 141'300'000'000;
    scan.volume.format = "ext4";
    scan.volume.isInternal = true;
    scan.volume.isBoot = true;
    scan.volumes = {scan.volume};
    // used = 511.9 − 141.3 = 370.6 GB. The four top folders (212.4 + 61.9 + 58.1 + 38.2) add up to
    // exactly this, and so do the five categories (58.2 + 74.9 + 83.6 + 61.3 + 92.6). It is also
    // the measured bytes and the volume root's two figures.
    const int64_t used = scan.volume.total - scan.volume.free;
    scan.tree = node("/", "/", used, 1'284'512,
                     {node(home, "robin", 212'400'000'000, 803'112), node("/usr", "usr", 61'900'000'000, 402'871),
                      node("/var", "var", 58'100'000'000, 61'240), node("/opt", "opt", 38'200'000'000, 17'289)});
    scan.measuredBytes = used;
    scan.volumeRoots = {{"/", scan.volume.name, used, used}};
    scan.categories = {
        {"Documents", 58'200'000'000, CategoryColor::blue},   {"Developer", 74'900'000'000, CategoryColor::purple},
        {"Applications", 83'600'000'000, CategoryColor::indigo}, {"System Data", 61'300'000'000, CategoryColor::gray},
        {"Other", 92'600'000'000, CategoryColor::teal},
    };
    const Date scannedAt = todayAt1042();
    // Builds 23 clips, each 31 MB smaller and nine days older than the one before. Clip 0 is 1.2
    // GB and 200 days old; clip 22 is 518 MB and 398 days old.
    for (int i = 0; i < 23; ++i)
        scan.largeFiles.push_back({FileURL(inHome("Videos/clip-" + std::to_string(i) + ".mkv")),
                                   1'200'000'000 - i * 31'000'000, scannedAt.adding(-86'400.0 * (200 + 9 * i)),
                                   "Video"});
    scan.temporaryItems = {
        {"npm, yarn and pnpm caches", {FileURL(inHome(".npm/_cacache"))}, 3'410'000'000, "Safe"},
        {"Application caches", {FileURL(inHome(".cache"))}, 2'870'000'000, "Safe"},
        {"Gradle and Maven caches", {FileURL(inHome(".gradle/caches"))}, 1'130'000'000, "Re-downloads on next build"},
    };
    // 400 days before the scan. Every app but the one singled out in the condition below gets this
    // as its last opening; that one was opened three days before the scan.
    const Date longAgo = scannedAt.adding(-86'400.0 * 400);
    for (const char* name : {"Inkscape", "Krita", "Blender", "Audacity", "Darktable"}) {
        InstalledApp app;
        app.url = FileURL(inHome("Applications/") + name + ".AppImage");
        app.name = name;
        app.bytes = 180'000'000;
        app.supportBytes = 42'000'000;
        app.lastOpened = std::string(name) == "Blender" ? scannedAt.adding(-86'400.0 * 3) : longAgo;
        scan.apps.push_back(app);
    }
    scan.trashBytes = 1'240'000'000;
    scan.scannedAt = scannedAt;
    scan.fullScannedAt = scannedAt;
    scan.fsEventsSinceId = 4'100;
    return scan;
}

std::vector<HistorySample> ShotFixture::history(int64_t score) {
    std::vector<HistorySample> samples;
    const Date end = todayAt1042();
    // Covers 15 days, oldest first: day 14 is two weeks before today at 10:42, and day 0 is today.
    for (int day = 14; day >= 0; --day) {
        HistorySample sample;
        sample.date = end.adding(-86'400.0 * day);
        // The arithmetic is integer and truncates. For a score of 82, day 7 gives 68 + 14 × 7 / 14
        // = 75, and day 0 gives exactly 82. A score below 68 makes the line fall instead of rise.
        sample.healthScore = static_cast<int>(68 + (score - 68) * (14 - day) / 14);
        samples.push_back(sample);
    }
    return samples;
}

SystemSample ShotFixture::liveSample() {
    // The zero sample is dated 2 days and 5 hours before the current time, not relative to
    // todayAt1042. The figures set below overwrite its zeros.
    SystemSample sample = SystemSample::zero(Date::now().adding(-(2 * 86'400.0 + 5 * 3600)));
    sample.cpuUsage = 18.4;
    sample.memoryPressure = 46.2;
    sample.physicalMemory = 16e9;
    sample.swapUsed = 1.1e9;
    sample.bytesWrittenSinceBoot = 38.4e9;
    sample.bytesReadSinceBoot = 71.2e9;
    return sample;
}

std::vector<HistorySample> ShotFixture::hourlyHistory(int days) {
    // A seeded walk, so every picture shows the same month: free space
    // shrinks as junk builds up, and two cleanups give some of it back.
    std::mt19937 random(20'240'305);
    // The seed is fixed. The draws happen in the same order every hour (free, reclaimable, swap,
    // memory, CPU), so adding or moving a draw changes every later hour of the walk.
    std::normal_distribution<double> noise(0, 1);
    // Now is floored to a whole hour. The last sample lands on that hour, and each earlier sample
    // lands one hour before the next.
    const double lastHour = std::floor(Date::now().unixSeconds() / 3600) * 3600;
    const int count = days * 24;
    std::vector<HistorySample> history;
    double free = 168e9, reclaimable = 6e9, swap = 0.8e9;
    for (int i = 0; i < count; ++i) {
        const double hourOfDay = std::fmod(i, 24.0);
        // busy follows a sine with a period of 24 samples: index hour 9 gives 0.5, hour 15 gives
        // 1, and hour 3 gives 0. The hours are counted from the first sample, not from the clock.
        const double busy = 0.5 + 0.5 * std::sin((hourOfDay - 9) / 24 * 2 * M_PI);
        // Two cleanups happen, at one third and at four fifths of the run; for 30 days (720
        // samples) that is samples 240 and 576. Each cleanup moves 80 % of reclaimable into free
        // and keeps the other 20 %.
        if (i == count / 3 || i == count * 4 / 5) {
            free += reclaimable * 0.8;
            reclaimable *= 0.2;
        }
        // Free space drops about 28 MB an hour, plus up to 20 MB more when busy, so about 38 MB on
        // average. That comes to roughly 27 GB over 720 hours before the cleanups give some back.
        free -= 0.028e9 + 0.01e9 * noise(random) + 0.02e9 * busy;
        reclaimable += 0.009e9 + 0.003e9 * std::abs(noise(random));
        // Swap wanders and is kept between 0.2 GB and 3 GB.
        swap = std::clamp(swap + 0.02e9 * noise(random) + (busy - 0.5) * 0.01e9, 0.2e9, 3e9);
        HistorySample sample;
        sample.date = Date::fromUnix(lastHour - 3600.0 * (count - 1 - i));
        sample.freeBytes = static_cast<int64_t>(free);
        sample.memoryPressure = std::clamp(40 + 12 * busy + 1.5 * noise(random), 5.0, 95.0);
        sample.swapBytes = static_cast<int64_t>(swap);
        // The health score is 58 + free / 8 GB, rounded and clamped to 0..100; for example, 168 GB
        // free gives 79.
        sample.healthScore = static_cast<int>(std::lround(std::clamp(58 + free / 8e9, 0.0, 100.0)));
        sample.cpuUsage = std::clamp(6 + 30 * busy + 5 * noise(random), 1.0, 100.0);
        sample.reclaimableBytes = static_cast<int64_t>(reclaimable);
        history.push_back(sample);
    }
    return history;
}

// Builds 12 groups, each of two 4 MB copies of the same file name, one under Pictures/0 and one
// under Pictures/1.
std::vector<DuplicateGroup> ShotFixture::duplicateGroups() {
    std::vector<DuplicateGroup> groups;
    for (int i = 0; i < 12; ++i) {
        DuplicateGroup group;
        group.id = "group-" + std::to_string(i);
        group.name = "photo-" + std::to_string(i) + ".jpg";
        group.eachBytes = 4'000'000;
        // Only the first copy carries the true flag, and every copy keeps a default Date.
        for (int copy = 0; copy < 2; ++copy)
            group.copies.push_back({FileURL(inHome("Pictures/" + std::to_string(copy) + "/" + group.name)), Date{},
                                    copy == 0});
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace spanwell::shots
