#pragma once

#include <QDBusConnection>
#include <chrono>
#include <optional>

#include "platform/IdleTime.h"

namespace spanwell {

// How long the person has not touched the keyboard or mouse: the scheduler's
// idle source. Zero when the desktop does not say (never idle, so nothing
// waits for idleness by mistake).
using IdleMonitor = IdleTimeSource;

// The session's idle monitor over D-Bus: GNOME's (org.gnome.Mutter.IdleMonitor),
// else the freedesktop screen saver's GetSessionIdleTime, else not idle. A
// source that is missing or fails is not asked again. Each question waits
// at most a short while for its answer.
class SessionIdleMonitor final : public IdleMonitor {
public:
    explicit SessionIdleMonitor(QDBusConnection bus);

    std::chrono::milliseconds idleTime() override;

private:
    enum class Source { mutter, screenSaver, none };
    // Nothing when the source cannot answer at all.
    std::optional<std::chrono::milliseconds> ask(Source source);

    QDBusConnection bus_;
    Source source_ = Source::mutter;  // the first one to try
};

}  // namespace spanwell
