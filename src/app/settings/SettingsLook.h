#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/AppearancePreference.h"
#include "model/ScanSchedule.h"
#include "model/UserSettings.h"
#include "platform/Settings.h"

namespace spanwell {

// What the settings window shows and writes, as plain values: the controls
// only paint these and forward the person's choices.

// The case name an event reports for a choice: "daily", "weekly", "manual";
// "system", "light", "dark".
std::string caseName(ScanSchedule schedule);
std::string caseName(AppearancePreference appearance);

// The threshold slider of automatic cleaning: 5 to 100 GB in steps of 5.
inline constexpr int thresholdMinimum = 5;
inline constexpr int thresholdMaximum = 100;
inline constexpr int thresholdStep = 5;

// Where the slider stands for a stored threshold: the nearest whole number
// within the range, so a value between steps (12.7) stands between them and
// is not rewritten; 15 for a value that is not a number.
int thresholdSliderPosition(double threshold);
// The threshold a slider position gives once the person moves it: the
// nearest step within the range.
double thresholdForSliderPosition(int position);
// The number the "<n> GB" label shows: the threshold truncated toward zero;
// beyond the range of whole numbers the nearer end of the slider, and 15 for
// a value that is not a number.
long long thresholdLabelNumber(double threshold);

// "1.4 (312)": the version, then the build number in brackets; the Part's
// fall-backs where either is missing.
std::string versionText(const std::optional<std::string>& version, const std::optional<std::string>& build);
// This build's version text.
std::string buildVersionText();


}  // namespace spanwell
