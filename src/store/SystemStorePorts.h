#pragma once

#include <memory>

#include "platform/Layout.h"
#include "platform/Settings.h"
#include "services/LiveMonitor.h"
#include "store/Automation.h"
#include "store/StorePorts.h"

namespace spanwell {

// The store's ports wired to this machine: the scan drivers, the change
// history, the duplicate finder, the saved scan's save queue, the history
// file, the Cleaner, the Trash, local snapshots, applications' leftovers and
// login items over `layout` and `settings`; samples from `monitor` (the zero
// sample without one); events, breadcrumbs and error reports through the
// analytics wrapper; console lines to standard error. Revealing an item is
// left to the desktop application.
StorePorts systemStorePorts(std::shared_ptr<LiveMonitor> monitor, Layout layout = Layout::current(),
                            Settings& settings = Settings::shared());

// The scheduler's ports: `settings`, the wall clock, the power supplies below
// `layout`'s root, events through the analytics wrapper, and `idle` (from the
// desktop; none: the user never counts as idle).
AutomationPorts systemAutomationPorts(std::shared_ptr<IdleTimeSource> idle, const Layout& layout = Layout::current(),
                                      Settings& settings = Settings::shared());

// The analytics wrapper's form of ordered properties.
AnalyticsProperties analyticsProperties(const EventProperties& properties);

}  // namespace spanwell
