/*
 * Checks two queries of ScanResult. unusedApps keeps, in their given order, the apps never opened
 * and the apps last opened at least six whole calendar months before a given date, leaving out
 * apps whose last use is unknown or later than that date. enabledLoginItemCount counts only the
 * enabled login items.
 */
#include <gtest/gtest.h>

#include "scan/ScanResult.h"
#include "support/LocalDates.h"

using namespace spanwell;
using spanwell::testing::localDate;

namespace {

InstalledApp app(std::string name, std::optional<Date> lastOpened) {
    InstalledApp a;
    // The URL is built before the name is moved on the next line, which would leave the name
    // empty.
    a.url = FileURL("/Applications/" + name + ".app");
    a.name = std::move(name);
    a.lastOpened = lastOpened;
    return a;
}

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

}  // namespace

TEST(ScanResultDerived, UnusedAppsCountWholeCalendarMonths) {
    Date now = localDate(2024, 9, 15);
    ScanResult scan;
    scan.apps = {
        app("SixMonths", localDate(2024, 3, 15)),      // exactly six calendar months
        app("FiveMonths30Days", localDate(2024, 3, 16)),  // one day short of six months
        app("Never", std::nullopt),
        app("Recent", localDate(2024, 9, 1)),
        app("Future", localDate(2025, 1, 1)),
        app("Old", localDate(2020, 1, 1)),
        app("UnknownUse", std::nullopt),
    };
    // Unlike "Never", this app has no date because the date could not be read, so it is not
    // counted as unused.
    scan.apps.back().lastOpenedUnknown = true;  // on a file system without access times
    // Six months before September 15 is March 15, so March 16 falls one day short and "Future"
    // lies past now.
    EXPECT_EQ(names(scan.unusedApps(now)), (std::vector<std::string>{"SixMonths", "Never", "Old"}));
}

TEST(ScanResultDerived, EnabledLoginItemCount) {
    ScanResult scan;
    EXPECT_EQ(scan.enabledLoginItemCount(), 0);
    LoginItem on, off;
    on.isEnabled = true;
    // The test passes only if a default LoginItem is disabled: two copies of "on" give 2.
    scan.loginItems = {on, off, on};
    EXPECT_EQ(scan.enabledLoginItemCount(), 2);
}
