/*
 * Tests how stored settings are read and shown. Values of the wrong type and text that is not
 * exact fall back to defaults. The auto-clean threshold is mapped between stored gigabytes, slider
 * positions in steps of 5 from 5 to 100, and the whole number on the label. The version text falls
 * back one piece at a time, and scan access needs every existing root to be listable. Settings
 * cases write a file into a temporary folder and read it through Settings.
 */
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

#include "app/TestRegistry.h"
#include "app/settings/SettingsLook.h"
#include "model/RawValueEnum.h"
#include "platform/Settings.h"
#include "scan/ExcludedPaths.h"
#include "scan/RootAccess.h"

using namespace spanwell;

namespace {

// A settings file written by hand, as another program (or damage) left it.
std::unique_ptr<Settings> settingsFile(const QTemporaryDir& folder, const std::string& json) {
    const std::string path = (folder.path() + QStringLiteral("/settings.json")).toStdString();
    // The unnamed stream is flushed and closed at the end of this statement, so Settings reads the
    // whole text.
    std::ofstream(path) << json;
    return std::make_unique<Settings>(path);
}

}  // namespace

class SettingsLookTest : public QObject {
    Q_OBJECT
private slots:
    void storedValuesOfTheWrongTypeGiveTheDefaults() {
        QTemporaryDir folder;
        auto settings = settingsFile(folder, R"({"scanOnLaunch": "no", "useTrash": 0, "autoClean": "true",
            "scanSchedule": 7, "excludedPaths": ["/a", 3], "autoCleanThresholdGB": "20", "liveSampling": false})");
        // Every key except liveSampling holds a value of another type, so each reads its default:
        // the string "true" does not count as a bool, and the string "20" does not count as a
        // number.
        QCOMPARE(settings->get(setting::scanOnLaunch), true);
        QCOMPARE(settings->get(setting::useTrash), true);
        QCOMPARE(settings->get(setting::autoClean), false);
        QCOMPARE(settings->get(setting::liveSampling), false);
        // A key that is missing from the file gives the default the setting itself carries.
        QCOMPARE(settings->get(BoolSetting{"absent", true}), true);
        QCOMPARE(settings->get(setting::scanSchedule), ScanSchedule::daily);
        // A list with one entry that is not a string is dropped as a whole, not filtered down to
        // "/a".
        QVERIFY(storedExcludedPaths(*settings).empty());
        QCOMPARE(settings->get(setting::autoCleanThresholdGB), 15.0);
    }

    void theScheduleIsReadByItsStoredText() {
        const std::pair<const char*, ScanSchedule> cases[] = {
            {R"({"scanSchedule": "Weekly"})", ScanSchedule::weekly},
            {R"({"scanSchedule": "Manual"})", ScanSchedule::manual},
            {R"({"scanSchedule": "Daily"})", ScanSchedule::daily},
            // Only the exact text names a case.
            {R"({"scanSchedule": "weekly"})", ScanSchedule::daily},
            {R"({})", ScanSchedule::daily},
        };
        // Each case gets its own folder, so no case reads a file left by an earlier one.
        for (const auto& [json, expected] : cases) {
            QTemporaryDir folder;
            QCOMPARE(settingsFile(folder, json)->get(setting::scanSchedule), expected);
        }
    }

    void eventsNameTheCases() {
        QCOMPARE(caseName(ScanSchedule::daily), std::string("daily"));
        QCOMPARE(caseName(ScanSchedule::weekly), std::string("weekly"));
        QCOMPARE(caseName(ScanSchedule::manual), std::string("manual"));
        QCOMPARE(caseName(AppearancePreference::system), std::string("system"));
        QCOMPARE(caseName(AppearancePreference::light), std::string("light"));
        QCOMPARE(caseName(AppearancePreference::dark), std::string("dark"));
    }

    void theSliderStandsWhereTheStoredThresholdIs() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        const std::pair<double, int> cases[] = {
            {15, 15}, {5, 5}, {100, 100}, {12.7, 13}, {12.4, 12},
            // Beyond the range: at the nearer end.
            {0, 5}, {-3, 5}, {1e300, 100}, {-infinity, 5}, {infinity, 100},
            {nan, 15},
        };
        // A stored value rounds to the nearest position (12.7 gives 13, 12.4 gives 12) and is
        // clamped to 5..100, while NaN gives the default 15.
        for (const auto& [threshold, position] : cases) QCOMPARE(thresholdSliderPosition(threshold), position);
    }

    void movingTheSliderGivesOnlyTheSteps() {
        const std::pair<int, double> cases[] = {
            {5, 5}, {6, 5}, {7, 5}, {8, 10}, {13, 15}, {12, 10}, {97, 95}, {98, 100}, {100, 100},
            // Positions the slider cannot take still give a step.
            {0, 5}, {-40, 5}, {400, 100},
        };
        for (const auto& [position, threshold] : cases) {
            // Positions round to the nearest multiple of 5 within 5..100: 7 is 2 from 5 and 3 from
            // 10, so it gives 5, while 8 gives 10.
            QCOMPARE(thresholdForSliderPosition(position), threshold);
            QCOMPARE(std::fmod(thresholdForSliderPosition(position), 5.0), 0.0);
        }
        // Every step maps onto itself.
        for (int step = thresholdMinimum; step <= thresholdMaximum; step += thresholdStep)
            QCOMPARE(thresholdForSliderPosition(step), double(step));
    }

    void theLabelShowsTheWholeGigabytes() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::pair<double, long long> cases[] = {
            {15, 15}, {12.7, 12}, {99.99, 99}, {0, 0}, {-3, -3}, {-3.7, -3},
            // Beyond whole numbers: the nearer end of the slider; not a number: the default.
            {1e300, 100}, {-1e300, 5}, {std::numeric_limits<double>::infinity(), 100}, {nan, 15},
            {9.2e18, 9'200'000'000'000'000'000LL},
        };
        // The label truncates toward zero (12.7 gives 12, -3.7 gives -3) and is not clamped to the
        // slider's range. 9.2e18 still fits in a long long, so only values beyond that type fall
        // back to 5 or 100.
        for (const auto& [threshold, number] : cases) QCOMPARE(thresholdLabelNumber(threshold), number);
    }

    void theVersionFallsBackPieceByPiece() {
        // Each missing piece falls back on its own, the version to 1.4 and the build number to
        // 312.
        QCOMPARE(versionText("0.1", "57"), std::string("0.1 (57)"));
        QCOMPARE(versionText(std::nullopt, std::nullopt), std::string("1.4 (312)"));
        QCOMPARE(versionText("2.0", std::nullopt), std::string("2.0 (312)"));
        QCOMPARE(versionText(std::nullopt, "9"), std::string("1.4 (9)"));
        // This build names its own version.
        QVERIFY(QString::fromStdString(buildVersionText()).startsWith(QStringLiteral(SPANWELL_PROJECT_VERSION " (")));
    }

    void accessNeedsEveryExistingRootReadable() {
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString();
        ::mkdir((base + "/home").c_str(), 0755);
        ::mkdir((base + "/usr").c_str(), 0755);
        std::ofstream(base + "/file") << "not a folder";
        // The roots are real folders made inside the temporary folder, alongside a plain file and,
        // further down, a symbolic link.
        QVERIFY(everyScanRootReadable({base + "/home", base + "/usr"}));
        // A root that is not there is not scanned either.
        QVERIFY(everyScanRootReadable({base + "/home", base + "/missing"}));
        QVERIFY(everyScanRootReadable({}));
        // One that cannot be listed is enough to say no.
        QVERIFY(!everyScanRootReadable({base + "/home", base + "/file"}));
        ::symlink((base + "/usr").c_str(), (base + "/link").c_str());
        // A link to the readable usr folder still gives no.
        QVERIFY(!everyScanRootReadable({base + "/link"}));
    }
};

SPANWELL_UI_TEST(SettingsLookTest)
#include "SettingsLookTest.moc"
