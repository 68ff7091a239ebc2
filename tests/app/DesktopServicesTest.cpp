/*
 * Exercises the D-Bus-backed desktop services against two kinds of connection. One never reached a
 * bus; the other is the session bus with fake services that BusFake registers under the
 * freedesktop names. Each test first checks the offline path, which needs no bus. It then skips
 * the rest when there is no session bus, or when a real desktop service already owns the name the
 * fake needs. Offline answers come back synchronously and are compared at once; answers over the
 * bus are awaited with QTRY_COMPARE.
 */
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "app/BusFakes.h"
#include "app/TestRegistry.h"
#include "app/desktop/FileRevealer.h"
#include "app/desktop/IdleMonitor.h"
#include "app/desktop/Notifications.h"
#include "app/desktop/SystemColorScheme.h"

using namespace spanwell;
using namespace spanwell::testing;
using namespace std::chrono_literals;

namespace {

// A connection that never reached a bus: what the services see without a session.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("spanwell-test-no-bus")); }

// Expands to an unbraced if whose QSKIP returns from the test function, so every line after it
// runs only with a connected session bus; offline checks must come before it.
#define REQUIRE_SESSION_BUS()                                                                   \
    if (!QDBusConnection::sessionBus().isConnected())                                          \
    QSKIP("no session bus (CTest runs this under dbus-run-session where it is installed)")

}  // namespace

class DesktopServicesTest : public QObject {
    Q_OBJECT
private slots:
    void aNotificationReachesTheServiceOnce() {
        REQUIRE_SESSION_BUS();
        auto* server = new FakeNotificationServer;
        BusFake fake(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                     server);
        // ok() is false when the name could not be taken, as when a real notification daemon runs,
        // and the fake would then never see the call.
        if (!fake.ok()) QSKIP("the desktop's own notification service holds the name");
        DBusNotifications notifications(QDBusConnection::sessionBus());
        QSignalSpy delivered(&notifications, &DBusNotifications::delivered);
        notifications.post(QStringLiteral("1.5 MB freed"), QStringLiteral("3 items removed."));
        // delivered comes with the service's reply, so waiting for it makes the fake's call list
        // complete before it is read.
        QTRY_COMPARE(delivered.count(), 1);
        auto calls = server->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].app, QStringLiteral("Spanwell"));
        QCOMPARE(calls[0].icon, QStringLiteral("spanwell"));
        QCOMPARE(calls[0].summary, QStringLiteral("1.5 MB freed"));
        QCOMPARE(calls[0].body, QStringLiteral("3 items removed."));
        QCOMPARE(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral(SPANWELL_APP_ID));
        // An expire timeout of -1 lets the server choose its default duration, as the desktop
        // notification specification defines.
        QCOMPARE(calls[0].timeout, -1);
    }

    void notificationsWithoutAServiceOrBusAreDroppedQuietly() {
        DBusNotifications offline(noBus());
        QSignalSpy offlineFailed(&offline, &DBusNotifications::failed);
        offline.post(QStringLiteral("t"), QStringLiteral("b"));
        // Without a bus the failure is reported during post itself, so the count is checked with
        // no wait.
        QCOMPARE(offlineFailed.count(), 1);
        REQUIRE_SESSION_BUS();
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")))
            QSKIP("a notification service runs on this bus");
        DBusNotifications unanswered(QDBusConnection::sessionBus());
        QSignalSpy failed(&unanswered, &DBusNotifications::failed);
        unanswered.post(QStringLiteral("t"), QStringLiteral("b"));
        // Here the call goes out on a live bus that nobody answers for that name, so failed
        // arrives only with the error reply.
        QTRY_COMPARE(failed.count(), 1);
    }

    void thePermissionQuestionTellsOnlyWhenNoServiceAnswers() {
        DBusNotifications offline(noBus());
        QSignalSpy offlineUnavailable(&offline, &DBusNotifications::unavailable);
        offline.requestPermission();
        QCOMPARE(offlineUnavailable.count(), 1);
        REQUIRE_SESSION_BUS();
        auto* server = new FakeNotificationServer;
        {
            BusFake fake(QStringLiteral("org.freedesktop.Notifications"),
                         QStringLiteral("/org/freedesktop/Notifications"), server);
            if (!fake.ok()) QSKIP("the desktop's own notification service holds the name");
            DBusNotifications answered(QDBusConnection::sessionBus());
            QSignalSpy unavailable(&answered, &DBusNotifications::unavailable);
            answered.requestPermission();
            // The absence of a signal cannot be polled with QTRY, so a fixed wait gives any stray
            // reply time to arrive before counting.
            QTest::qWait(300);
            QCOMPARE(unavailable.count(), 0);
            QCOMPARE(server->calls().size(), 0);  // asking posts nothing
        }
        DBusNotifications unanswered(QDBusConnection::sessionBus());
        QSignalSpy unavailable(&unanswered, &DBusNotifications::unavailable);
        // ignoreMessage also fails the test if this warning is never logged, so the unanswered
        // path must keep warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no notification service answers")));
        unanswered.requestPermission();
        QTRY_COMPARE(unavailable.count(), 1);
    }

    void revealingAskesTheFileManagerElseOpensTheFolder() {
        // A raw path with a space and a byte that is not UTF-8: the URL keeps every byte.
        const std::string path = std::string("/tmp/some folder/caf\xE9.txt");
        QList<QUrl> opened;
        auto openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        {
            DesktopFileRevealer offline(noBus(), openUrl);
            offline.reveal(path);
            // Offline, the revealer opens the file's parent folder through the callback straight
            // away, with no signal and no wait.
            QCOMPARE(opened, QList<QUrl>{fileUrl("/tmp/some folder")});
        }
        REQUIRE_SESSION_BUS();
        opened.clear();
        // The fallback over a live bus is checked only when no file manager owns the name; the
        // call must fail before openedFolder is emitted.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) {
            DesktopFileRevealer noService(QDBusConnection::sessionBus(), openUrl);
            QSignalSpy folder(&noService, &DesktopFileRevealer::openedFolder);
            noService.reveal(path);
            QTRY_COMPARE(folder.count(), 1);
            QCOMPARE(opened, QList<QUrl>{fileUrl("/tmp/some folder")});
        }
        auto* manager = new FakeFileManager;
        BusFake fake(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                     manager);
        if (!fake.ok()) QSKIP("the desktop's own file manager holds the name");
        opened.clear();
        DesktopFileRevealer revealer(QDBusConnection::sessionBus(), openUrl);
        QSignalSpy shown(&revealer, &DesktopFileRevealer::shownInFileManager);
        revealer.reveal(path);
        QTRY_COMPARE(shown.count(), 1);
        // The file manager receives the file itself as a URL, with the space encoded as %20, and
        // the folder callback is not used at all.
        QCOMPARE(manager->shown(), QStringList{QStringLiteral("file:///tmp/some%20folder/caf%E9.txt")});
        QVERIFY(opened.isEmpty());
    }

    void idleTimeComesFromTheSessionElseZero() {
        QCOMPARE(SessionIdleMonitor(noBus()).idleTime(), 0ms);
        REQUIRE_SESSION_BUS();
        auto registered = [](const char* name) {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name)).value();
        };
        if (registered("org.gnome.Mutter.IdleMonitor") || registered("org.freedesktop.ScreenSaver"))
            QSKIP("the desktop's own idle monitor runs on this bus");
        // With a session bus but neither idle service present, the answer is zero as well.
        QCOMPARE(SessionIdleMonitor(QDBusConnection::sessionBus()).idleTime(), 0ms);
        {
            BusFake screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                new FakeScreenSaver);
            QVERIFY(screenSaver.ok());
            SessionIdleMonitor monitor(QDBusConnection::sessionBus());
            // The value there is in seconds, so 42000 ms here stands for 42 s; asking twice shows
            // a repeated query gives the same answer.
            QCOMPARE(monitor.idleTime(), 42000ms);  // seconds there
            QCOMPARE(monitor.idleTime(), 42000ms);
        }
        // The screen-saver service left with its scope, so this check sees only the second
        // service, whose figure is already in milliseconds and passes through unchanged.
        BusFake mutter(QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                       new FakeMutterIdleMonitor);
        QVERIFY(mutter.ok());
        QCOMPARE(SessionIdleMonitor(QDBusConnection::sessionBus()).idleTime(), 1234ms);  // milliseconds there
    }

    void theColourSchemeFollowsThePortal() {
        QCOMPARE(PortalColorScheme(noBus()).preference(), std::optional<ColorScheme>());
        REQUIRE_SESSION_BUS();
        auto* settings = new FakePortalSettings;
        BusFake portal(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                       settings);
        if (!portal.ok()) QSKIP("the desktop's own portal holds the name");
        PortalColorScheme scheme(QDBusConnection::sessionBus());
        // The fake portal starts out reporting dark, which the scheme reports right after
        // construction.
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>(ColorScheme::dark));
        QSignalSpy changed(&scheme, &SystemColorScheme::changed);
        // Queued, so announce runs from the event loop and its change signal travels over the bus
        // to the scheme before changed is counted.
        QMetaObject::invokeMethod(settings, "announce", Qt::QueuedConnection, Q_ARG(uint, 2));
        QTRY_COMPARE(changed.count(), 1);
        // 2 maps to light here, and 0 below maps to no preference, which comes back as an empty
        // optional rather than a default scheme.
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>(ColorScheme::light));
        QMetaObject::invokeMethod(settings, "announce", Qt::QueuedConnection, Q_ARG(uint, 0));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>());
    }
};

SPANWELL_UI_TEST(DesktopServicesTest)
#include "DesktopServicesTest.moc"
