/*
 * Test doubles for the desktop service interfaces. Each one records in public fields what the code
 * under test asks of it, and answers with a value the test sets beforehand. FakeDesktop builds one
 * of each and hands ownership to a DesktopServices bundle. It keeps typed raw pointers to the same
 * objects, so a test can pass the bundle to the code and then script or inspect the doubles
 * through those handles while the FakeDesktop lives.
 */
#pragma once

#include <QList>
#include <QUrl>
#include <string>
#include <vector>

#include "app/desktop/DesktopServices.h"

namespace spanwell::testing {

// Stand-ins for the desktop services: they record what was asked and answer
// what the test sets.

class RecordingNotifications final : public Notifications {
public:
    struct Posted {
        QString title, body;
    };
    void post(const QString& title, const QString& body) override { posted.append({title, body}); }
    void requestPermission() override { ++permissionRequests; }
    QList<Posted> posted;
    int permissionRequests = 0;
};

class RecordingRevealer final : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return answer;
    }
    QList<QUrl> opened;
    // Returned from every open call; set it to false to act as a desktop that refuses the URL.
    bool answer = true;
};

class ScriptedFolderPicker final : public FolderPicker {
public:
    std::vector<std::string> pickFolders(QWidget*, const QString& title) override {
        titles.append(title);
        return choice;
    }
    std::vector<std::string> choice;  // empty: the person cancelled
    QStringList titles;
};

class FixedIdleMonitor final : public IdleMonitor {
public:
    std::chrono::milliseconds idleTime() override { return idle; }
    std::chrono::milliseconds idle{0};
};

class FixedColorScheme final : public SystemColorScheme {
public:
    std::optional<ColorScheme> preference() const override { return value; }
    // The value is stored before changed is emitted, so a slot that reads preference sees the new
    // value.
    void set(std::optional<ColorScheme> preference) {
        value = preference;
        emit changed();
    }
    std::optional<ColorScheme> value;
};

// Desktop services made of the fakes above, with typed handles to each.
struct FakeDesktop {
    RecordingNotifications* notifications;
    RecordingRevealer* revealer;
    RecordingUrlOpener* urls;
    ScriptedFolderPicker* folderPicker;
    FixedIdleMonitor* idle;
    FixedColorScheme* colorScheme;
    DesktopServices services;

    FakeDesktop() {
        // The assignment inside reset keeps a typed handle to the same object the bundle now owns,
        // so the handles must never be deleted by the test.
        services.notifications.reset(notifications = new RecordingNotifications);
        services.revealer.reset(revealer = new RecordingRevealer);
        services.urls.reset(urls = new RecordingUrlOpener);
        services.folderPicker.reset(folderPicker = new ScriptedFolderPicker);
        services.idle.reset(idle = new FixedIdleMonitor);
        services.colorScheme.reset(colorScheme = new FixedColorScheme);
    }
};

}  // namespace spanwell::testing
